// Fuzzes the font-face unit with arbitrary bytes, read both as TrueType/OpenType data and as the
// contents of an @font-face block. It defends against reads outside the font data (every offset in
// it is attacker-controlled), arithmetic overflow of offsets, names that come out as ill-formed
// UTF-8, and leaks; exact results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "Tovik.FontFace.h"
#include "Tovik.Utf8.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so that AddressSanitizer sees any read past the end.
    const std::vector<uint8_t> bytes(data, data + size);
    const std::string family = TovikGetTTFFamilyName(bytes.data(), bytes.size());
    Check(TovikSanitizeUtf8(family) == family);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto entry = TovikParseFontFaceRule(TovikCssTokenize(text), "https://example.com/")) {
        Check(!entry->Family.empty() && !entry->Sources.empty());
        Check(entry->Weight >= 1 && entry->Weight <= 1000);
    }
    return 0;
}
