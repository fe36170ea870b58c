// The windowed program's start-up: GTK, the locale's number conventions, the program's resources,
// the translator, the engine and the shared style are set up once; the command-line option
// --language=<name> may pick another language; then the main window runs until it is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a run of the program ended.
enum TRunResult : uint8_t {
    rrClosed,   // the main window was closed
    rrNoCaches, // no cache was found (the user was told)
};

// Sets up everything the windows need, once per process (later calls do nothing). Raises when GTK
// cannot open the display or the language resource cannot be read.
void InitializeVantrel(int& argc, char**& argv);

// Applies --language=<name> from args (the program's arguments without its name): option and value
// are matched without regard to case; a name the translations lack is reported with the list of
// languages, and the language chosen from the system stays.
void ApplyLanguageSwitch(const std::vector<std::string>& args);

// The program: start-up, language switch, main window, main loop. Raises when start-up fails.
TRunResult RunVantrel(int argc, char** argv);
