// The engine's factory of canvases: every view gets its own canvas from TovikNewCanvas. The
// per-thread shared-canvas slot is never filled in this system; TovikFreeSharedCanvas empties it at
// shut-down all the same.
#pragma once

#include "Tovik.Canvas.h"

#include <memory>

// A new canvas that draws with cairo; the caller owns it.
std::unique_ptr<TTovikCanvas> TovikNewCanvas();

// Frees the canvas in the calling thread's shared-canvas slot, if any, and clears the slot.
void TovikFreeSharedCanvas();
