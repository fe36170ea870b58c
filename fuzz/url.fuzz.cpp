// Fuzzes URL splitting, resolution and percent-decoding. The input is a base URL and a reference
// separated by the first line feed (a whole input without one is the reference against a fixed
// base). Defends against reads out of range in the splitter and the dot-segment removal, and checks
// two properties the host relies on: splitting keeps the text, and removing dot segments from an
// absolute path gives an absolute path without "." or ".." segments. Does not compare against
// another URL parser.
#include "FuzzSupport.h"
#include "Tovik.Url.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool HasDotSegment(std::string_view path) {
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view baseText =
        newline == std::string_view::npos ? "http://a/b/c/d;p?q" : input.substr(0, newline);
    const std::string_view referenceText = newline == std::string_view::npos ? input : input.substr(newline + 1);

    const TTovikUrl base = TTovikUrl::Create(baseText);
    const TTovikUrl reference = TTovikUrl::Create(referenceText);
    Check(reference.Url == referenceText);
    const TTovikUrl resolved = TovikResolveUrl(base, reference);
    (void)TTovikUrl::Decode(resolved.Url);

    if (TovikIsUrlPathAbsolute(reference.Path)) {
        const std::string clean = RemoveDotSegments(reference.Path);
        Check(TovikIsUrlPathAbsolute(clean) && !HasDotSegment(clean) && clean.size() <= reference.Path.size() + 1);
    }
    return 0;
}
