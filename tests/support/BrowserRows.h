// The browser table's rows by key, for the tests that check one browser's entry or use it to set up
// a browser's folders.
#pragma once

#include "Core.Browsers.Table.h"

#include <stdexcept>
#include <string>

// The row whose Key is key; throws std::out_of_range when there is none, so that a test naming a
// browser the table lacks fails with the key.
inline const TBrowserSpec& Row(const std::string& key) {
    for (const TBrowserSpec& spec : BrowserSpecs())
        if (spec.Key == key)
            return spec;
    throw std::out_of_range("no row " + key);
}
