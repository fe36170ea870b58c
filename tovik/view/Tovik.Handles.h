// Owning handles for the C libraries the view draws and lays out text with: cairo contexts,
// surfaces and patterns, Pango font descriptions, GLib strings and references to GObjects (Pango's
// font maps, contexts, layouts and fonts, GTK's input-method context). Each is a std::unique_ptr
// whose deleter is the library's release function, so a handle is owned from the line that acquires
// it, moves with the record that holds it, and is released by reset() or when its holder goes, also
// when an exception passes.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango-font.h>

#include <memory>

// A deleter that hands the pointer to the library's release function. unique_ptr never calls it
// with null.
template <auto Release>
struct TReleaseWith {
    template <typename T>
    void operator()(T* handle) const {
        Release(handle);
    }
};

using TCairo = std::unique_ptr<cairo_t, TReleaseWith<&cairo_destroy>>;
using TCairoSurface = std::unique_ptr<cairo_surface_t, TReleaseWith<&cairo_surface_destroy>>;
using TCairoPattern = std::unique_ptr<cairo_pattern_t, TReleaseWith<&cairo_pattern_destroy>>;
using TPangoFontDescription = std::unique_ptr<PangoFontDescription, TReleaseWith<&pango_font_description_free>>;
// A string that GLib allocated.
using TGChars = std::unique_ptr<gchar, TReleaseWith<&g_free>>;
// One reference to a GObject of type T.
template <typename T>
using TGObject = std::unique_ptr<T, TReleaseWith<&g_object_unref>>;
