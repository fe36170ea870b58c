// Start-up and shut-down of the Tovik engine: builds the engine's process-wide tables (named
// colours, known names, media features, property tables, character references, registrations)
// in the one order their dependencies allow, and frees them in reverse. Programs and test mains
// call TovikInitialize once before using the engine and TovikFinalize once at the end.
#pragma once

void TovikInitialize();
void TovikFinalize();
