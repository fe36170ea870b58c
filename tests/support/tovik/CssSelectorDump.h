// Selectors as text close to CSS, for assertions on parsed selectors: compounds left to right with
// their combinators (" > ", " + ", " ~ ", a space for descendants), "*" only for a compound without
// simple selectors, attribute values in double quotes with " i" for a case-insensitive compare, the
// nth pseudo-classes with (A,B) and their "of" list, and :where() shown as such although it is
// stored under the name is. A list joins its selectors with ", ".
#pragma once

#include "Tovik.CssSelector.h"

#include <string>

std::string TovikSelectorDump(const TTovikCssSelector& selector);
std::string TovikSelectorListDump(const TTovikCssSelectorList& list);
