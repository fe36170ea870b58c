#include "CssValueDump.h"

#include "StyleDump.h"

// The notation is the one the declaration dumps use, so that length assertions read alike everywhere.
std::string TovikCssDump(const TTovikCssLength& length) {
    return TovikStyleDumpLength(length);
}
