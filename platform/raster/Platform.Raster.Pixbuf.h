// The raster formats other than PNG, read with gdk-pixbuf in a module of their own
// (pixbuf/, libplatform_raster_pixbuf.so), which the reader loads on the first such image: gdk-pixbuf brings
// GLib, GObject and GIO, which a program that reads only PNG pictures then never loads.
#pragma once

#include "Platform.Raster.h"

// The module's entry: decodes the first picture of data, whose header told format (not rfPng or
// rfUnknown) and a size within kRasterMaxPixels, as RasterReadImage describes.
using TRasterPixbufRead = bool (*)(TRasterFormat format, const uint8_t* data, std::size_t size, TRasterImage& image,
                                   TRasterRowHook hook);
constexpr const char* kRasterPixbufEntry = "PlatformRasterPixbufRead";
