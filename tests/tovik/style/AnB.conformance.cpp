// The public An+B vectors (css-parsing-tests, An+B.json) run through the selector parser: each
// input becomes the argument of :nth-child(), and the A and B of the parsed pseudo-class (or no
// selector at all) are compared with the expected pair (or null). The argument goes through the
// tokenizer, so comments drop out as they would in a style sheet. Every vector matches, so there
// is no list of known deviations.
#include "Tovik.CssParser.h"
#include "Tovik.CssSelector.h"

#include "TestJson.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// "[A, B]" or "null".
std::string ParseNthChildArgument(const std::string& argument) {
    const TTovikCssSelectorList list = TovikParseSelectorList(
        TovikCssNormalizeStr(":nth-child(" + argument + ")", kTovikCssNormalizeComponentize), 0, tdmNoQuirks);
    if (list.empty())
        return "null";
    const TTovikAttrSelector& nth = *list[0]->Compound->Attrs.at(0);
    return "[" + std::to_string(nth.A) + ", " + std::to_string(nth.B) + "]";
}

std::string Expected(const TJsonNode& value) {
    if (value.Kind != TJsonNode::Array || value.Items.size() != 2)
        return "null";
    return "[" + std::to_string(static_cast<int>(value.Items[0].NumberValue)) + ", " +
           std::to_string(static_cast<int>(value.Items[1].NumberValue)) + "]";
}

TEST(AnBVectors, AllMatch) {
    const std::string dir = TestDataDir();
    if (dir.empty())
        GTEST_SKIP() << "the shared conformance vectors are not there";
    TJsonNode cases;
    std::string error;
    ASSERT_TRUE(ReadJsonFile(dir + "/css-parsing-tests/An+B.json", cases, error)) << error;
    ASSERT_EQ(cases.Items.size() % 2, 0u);

    int passed = 0;
    for (std::size_t i = 0; i < cases.Items.size(); i += 2) {
        const int index = static_cast<int>(i / 2);
        const std::string& input = cases.Items[i].StringValue;
        const std::string actual = ParseNthChildArgument(input);
        const std::string expected = Expected(cases.Items[i + 1]);
        EXPECT_EQ(actual, expected) << "case " << index << ": \"" << input << "\"";
        passed += actual == expected;
    }
    std::printf("An+B.json: %d of %zu cases match\n", passed, cases.Items.size() / 2);
}

} // namespace
