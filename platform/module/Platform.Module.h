// Shared modules that a program loads on first use. The parts that need large libraries (text on
// Pango, HarfBuzz and GLib; the raster formats that gdk-pixbuf reads; WebP on libwebp) are built as
// modules, so that a program that draws no text and reads no such image never maps those libraries
// at start: a process that draws one icon would otherwise spend most of its life loading them.
//
// A module is looked for beside the running program first, where a package puts it next to the
// programs, then at the path where the build made it. The first of the two that exists is the one
// loaded: a module found beside the program that cannot be loaded is an error, not a reason to
// take another build's.
#pragma once

// The address of the module's entry symbol, loading the module on the first call; null when the
// module cannot be loaded or lacks the symbol, after writing why to standard error (once for each
// module). fileName is the module's file name, builtPath where the build made it. A loaded module
// stays loaded until the process ends. Safe to call from several threads.
void* PlatformModuleEntry(const char* fileName, const char* builtPath, const char* symbol);

// Whether some module asked for could not be loaded, so that a program can say in its exit status
// that what it made lacks what the module would have done.
bool PlatformModuleFailed();
