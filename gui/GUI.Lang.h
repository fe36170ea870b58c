// The windowed program's one translator. The start-up code creates it before any window exists, so
// that the resource is read and the user's language chosen before the first text is shown.
#pragma once

#include "General.Lang.h"

// Creates the translator from the "LANGUAGES" resource, in the system's language. Raises
// ELanguageError when the resource holds a section or key twice.
void InitializeLang();
// Frees the translator.
void FinalizeLang();

// The translator; raises std::logic_error before InitializeLang.
TLanguage& Lang();
