// Owning handles for cairo's contexts, surfaces and patterns, which the canvas draws with. Each is
// a std::unique_ptr whose deleter is cairo's release function, so a handle is owned from the line
// that acquires it, moves with the record that holds it, and is released by reset() or when its
// holder goes, also when an exception passes. (Tovik.Handles.h adds the handles of Pango and GLib.)
#pragma once

#include <cairo.h>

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
