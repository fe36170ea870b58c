// CSS tokens as short readable text, for assertions that compare token lists: one item per token,
// separated by single spaces. ws (whitespace), id(name), at(name), hash(name) or hash(name,id),
// fname(name) (the flat "name(" token), str(text), badstr, url(text), badurl, num(value,i|n),
// pct(value), dim(value,i|n,unit), CDO, CDC; a single-character token is its character in single
// quotes; a function is name{ children } and a block (children), [children] or {children}.
#pragma once

#include "Tovik.CssTokenizer.h"

#include <string>

std::string TovikCssDump(const TTovikCssToken& token);
std::string TovikCssDump(TTovikCssTokenSpan tokens);
