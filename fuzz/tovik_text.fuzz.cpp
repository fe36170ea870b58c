// Fuzzes the engine's text helpers with arbitrary bytes: UTF-8 decoding and repair, the cluster,
// code-unit and step-back walkers, splitting with quoted sections, and colour texts. It defends
// against reads past the end, walkers that stop moving (hangs) and repairs that leave ill-formed
// UTF-8 behind; it checks invariants, not exact results, which the unit tests pin.
#include "FuzzSupport.h"
#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"
#include "Tovik.WebColor.h"

#include <string>
#include <vector>

namespace {

// Whether text decodes without U+FFFD other than literal EF BF BD, and re-encodes to itself.
bool IsWellFormed(std::string_view text) {
    std::string encoded;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        const uint32_t code = ReadUtf8Char(text, position);
        if (position <= start)
            return false;
        AppendUtf8Char(encoded, code);
    }
    return encoded == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string repaired = TovikSanitizeUtf8(text);
    Check(IsWellFormed(repaired));
    Check(TovikSanitizeUtf8(repaired) == repaired);
    Check(IsWellFormed(text) == (repaired == text));

    for (std::size_t position = 0; position < size;) {
        const std::size_t next = TovikNextCluster(text, position);
        Check(next > position && next <= size);
        position = next;
    }
    for (std::size_t position = size; position > 0;) {
        const std::size_t before = position;
        PrevUtf8Char(text, position);
        Check(position < before);
    }
    Check(TovikSkipUtf16(text, 0, size * 2) == size);

    std::vector<std::string> pieces;
    TovikSplitString(text, pieces, " ,", ";", "\"([{");
    std::size_t total = 0;
    for (const std::string& piece : pieces)
        total += piece.size();
    Check(total <= size);

    TTovikWebColor color{};
    TovikParseColorString(text, color);
    TovikLegacyColor(text);
    return 0;
}
