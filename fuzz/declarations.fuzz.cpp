// Fuzzes declaration blocks with arbitrary bytes: the text is added as a declaration list (as a
// style attribute is), once as it is and once with the sizes behind relative units known, and the
// block is merged into an empty one. It defends against reads past the end of token lists, overflow
// of the cascade orders and of integer values, unbounded track lists and leaks; it checks that every
// stored value carries an order the block handed out and that a merge into an empty block copies the
// block exactly. Exact values are pinned by the unit tests.
#include "FuzzSupport.h"
#include "StyleDump.h"
#include "Tovik.Style.h"

namespace {

void CheckBlock(const TTovikStyle& style) {
    style.ForEachProperty([&style](int32_t id, const TTovikPropertyValue& value) {
        Check(value.Kind != pkInvalid);
        Check(style.OrderOf(id) >= 1 && style.OrderOf(id) <= style.OrderCounter);
        Check(value.LengthVec().size() <= 10000);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TTovikStyle style;
    style.Add(text, "base/");
    CheckBlock(style);

    TTovikStyle merged;
    merged.Combine(style);
    Check(TovikStyleDump(merged) == TovikStyleDump(style));

    TTovikStyle evaluated;
    {
        const TCalcContextScope scope({16, 10, 8, 8, 800, 600});
        evaluated.Add(text, "");
    }
    CheckBlock(evaluated);
    Check(!evaluated.HasDeferredCalcs);
    return 0;
}
