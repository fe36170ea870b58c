/*
 * Hands out new cairo canvases and empties one thread-local slot, which nothing here fills.
 */
#include "Tovik.Engine.h"

#include "Tovik.Canvas.CG.h"

namespace {
thread_local std::unique_ptr<TTovikCanvas> g_sharedCanvas;
}

std::unique_ptr<TTovikCanvas> TovikNewCanvas() {
    return std::make_unique<TTovikCGCanvas>();
}

void TovikFreeSharedCanvas() {
    g_sharedCanvas.reset();
}
