// Owning handles for the C libraries the view lays out text with and the GTK control uses, beside
// cairo's (Tovik.CairoHandles.h): Pango font descriptions, GLib strings and references to GObjects
// (Pango's font maps, contexts, layouts and fonts, GTK's input-method context). Each is a
// std::unique_ptr whose deleter is the library's release function, so a handle is owned from the
// line that acquires it, moves with the record that holds it, and is released by reset() or when
// its holder goes, also when an exception passes.
#pragma once

#include "Tovik.CairoHandles.h"

#include <glib-object.h>
#include <pango/pango-font.h>

#include <memory>

using TPangoFontDescription = std::unique_ptr<PangoFontDescription, TReleaseWith<&pango_font_description_free>>;
// A string that GLib allocated.
using TGChars = std::unique_ptr<gchar, TReleaseWith<&g_free>>;
// One reference to a GObject of type T.
template <typename T>
using TGObject = std::unique_ptr<T, TReleaseWith<&g_object_unref>>;
