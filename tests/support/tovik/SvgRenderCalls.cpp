/*
 * Renders an SVG text through a fresh recording renderer and compares the call lines it yields
 * with expected ones, word by word and with a tolerance for numbers. On a mismatch the assertion
 * message carries both complete lists, so a failing test shows the whole sequence of calls.
 */
#include "SvgRenderCalls.h"

#include <charconv>
#include <cmath>
#include <sstream>

std::vector<std::string> RenderSvgCalls(std::string_view text) {
    TParsedSvgRenderer renderer(text);
    return renderer.Render();
}

namespace {

bool SameCall(const std::string& a, const std::string& b) {
    std::istringstream sa(a);
    std::istringstream sb(b);
    std::string wa;
    std::string wb;
    while (true) {
        const bool ha = static_cast<bool>(sa >> wa);
        const bool hb = static_cast<bool>(sb >> wb);
        // One line ran out of words before the other, so "a 1" does not match "a 1 2".
        if (ha != hb)
            return false;
        if (!ha)
            return true;
        if (wa == wb)
            continue;
        double na = 0;
        double nb = 0;
        const auto ra = std::from_chars(wa.data(), wa.data() + wa.size(), na);
        const auto rb = std::from_chars(wb.data(), wb.data() + wb.size(), nb);
        // Both words must be numbers down to their last character: "0.3333" matches "0.333", but
        // "10px" and "10.0px" differ although their leading numbers agree.
        if (ra.ec != std::errc() || rb.ec != std::errc() || ra.ptr != wa.data() + wa.size() ||
            rb.ptr != wb.data() + wb.size() || std::fabs(na - nb) > 0.001)
            return false;
    }
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls)
        text += "\n  " + call;
    return text;
}

} // namespace

testing::AssertionResult CallsMatch(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // Lists of different length never enter the loop, which keeps expected[i] in range.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        same = SameCall(actual[i], expected[i]);
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "calls:" << Joined(actual) << "\nexpected:" << Joined(expected);
}

std::size_t CountCalls(const std::vector<std::string>& calls, std::string_view prefix) {
    std::size_t count = 0;
    for (const std::string& call : calls)
        if (call.starts_with(prefix))
            ++count;
    return count;
}
