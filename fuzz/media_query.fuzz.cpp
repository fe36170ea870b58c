// Fuzzes media query parsing and evaluation with arbitrary bytes: the text is parsed as a media
// query list, and the list is evaluated against two sets of media features. It defends against
// reads past the end of token lists, unbounded recursion on nested parentheses, null results and
// leaks; exact results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "Tovik.MediaQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = TTovikMediaQueryList::ParseFromString(text);
    Check(list != nullptr);

    TTovikMediaFeatures features;
    features.Init();
    features.MediaType = kMediaTypeScreen;
    features.Width = 800;
    features.Height = 600;
    TTovikMediaQueryListList lists;
    const bool matches = list->Check(features);
    lists.Add(TTovikMediaQueryList::ParseFromString(text));
    // The same text parses to the same result, and the list-list agrees with its one list.
    lists.ApplyMediaFeatures(features);
    Check(lists.IsUsed() == matches);
    features.Width = 0;
    features.Height = 0;
    features.PrefersDark = true;
    Check(lists.Check(features) == list->Check(features));
    return 0;
}
