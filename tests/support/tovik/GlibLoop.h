// Runs GLib's default main loop for a while, for the tests of what the loop drives.
#pragma once

#include <glib.h>

// Runs the main loop for about ms milliseconds.
inline void RunMainLoopFor(unsigned ms) {
    GMainLoop* loop = g_main_loop_new(nullptr, false);
    g_timeout_add(
        ms,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}
