// CSS values as short readable text, for assertions on parsed values: a length is its number and
// unit ("10px", "50%", "3" for a plain number), kw(index) for a keyword, calc(Ppx + Q%) for a calc
// value and min(...), max(...) or clamp(...) with one "Ppx + Q%" per argument for a math value.
// Numbers are written in their shortest form.
#pragma once

#include "Tovik.CssLength.h"

#include <string>

std::string TovikCssDump(const TTovikCssLength& length);
