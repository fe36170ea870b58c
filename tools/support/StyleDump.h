// The stored values of a declaration block as canonical text, one "name: value" entry per property
// in the order the block stored them (cascade order, then id). Shared by the developer tool
// tovik-style-dump and the declaration tests, so that both show a block alike.
//
// Values: inherit; an integer; a length as 10px, 50%, 3 (a plain number), kw(2) (keyword 2),
// calc(10px + 50%) or min(...)/max(...)/clamp(...) with one "Ppx + Q%" per argument; a float in its
// shortest form; a colour as #rrggbbaa or currentcolor; a string in double quotes; lists in
// brackets, sizes as "width height"; a token list as tokens(...) with the tokens re-serialised (as
// written when the list keeps whitespace, as a custom property does, otherwise one space apart),
// followed by " var" or " calc" when it waits for substitution or a calc context and by " @url" when
// it carries a base URL. An important value ends in " !important".
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.Style.h"
#include "Tovik.WebColor.h"

#include <string>
#include <string_view>

// A length and a colour as the values show them.
std::string TovikStyleDumpLength(const TTovikCssLength& length);
std::string TovikStyleDumpColor(const TTovikWebColor& color);

// One stored value as text.
std::string TovikStyleDumpValue(const TTovikPropertyValue& value);

// Every stored value of the block as "name: value", in the order the block stored them, joined by
// separator.
std::string TovikStyleDump(const TTovikStyle& style, std::string_view separator = "; ");
