/*
 * Checks the text helpers for byte sizes, the product version, message patterns and case folding.
 * Each is a plain call with an expected value, so the tests share no state and can run in any
 * order.
 */
#include "Core.Text.h"

#include "VantrelVersion.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

struct TByteSizeCase {
    uint64_t Size;
    const char* Expected;
};

class CoreTextByteSize : public ::testing::TestWithParam<TByteSizeCase> {};

TEST_P(CoreTextByteSize, FormatsInStepsOf1024) {
    EXPECT_EQ(FormatByteSize(GetParam().Size, SByteUnits), GetParam().Expected);
}

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kTiB = kKiB * kKiB * kKiB * kKiB;

// The number of decimals is chosen before rounding: two below 10, one below 100, otherwise none.
// So 102399 / 1024 = 99.999 prints as "100.0 KB", but 102400 as "100 KB". 1048575 bytes are
// 1023.999 KB, past 1000, and move on to "1.00 MB".
const TByteSizeCase kByteSizeCases[] = {
    {0, "0 bytes"},
    {1023, "1023 bytes"},
    {1024, "1.00 KB"},
    {1152, "1.13 KB"}, // 1.125: a tie rounds away from zero
    {1536, "1.50 KB"},
    {10239, "10.00 KB"}, // 9.999 is below 10: two decimals, rounded up
    {10240, "10.0 KB"},
    {102399, "100.0 KB"},
    {102400, "100 KB"},
    {999 * kKiB, "999 KB"},
    {1000 * kKiB, "0.98 MB"}, // the next unit from 1000 on
    {1048575, "1.00 MB"},
    {5 * kKiB * kKiB * kKiB, "5.00 GB"},
    {5 * kTiB, "5.00 TB"},
    {1024 * kTiB, "1024 TB"}, // no unit above the last
    {std::numeric_limits<uint64_t>::max(), "16777216 TB"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CoreTextByteSize, ::testing::ValuesIn(kByteSizeCases));

TEST(CoreText, ByteSizeNeedsAUnitNameForTheUnitItUses) {
    const std::vector<std::string_view> none;
    const std::vector<std::string_view> bytesOnly = {"B"};
    const std::vector<std::string_view> translated = {"octets", "Ko", "Mo"};
    EXPECT_THROW(FormatByteSize(0, none), std::out_of_range);
    EXPECT_EQ(FormatByteSize(5, bytesOnly), "5 B");
    // From 1024 on a second unit name is needed, which this list lacks. With three names the last
    // one is kept and the number grows: 5 * 1024 = 5120.
    EXPECT_THROW(FormatByteSize(1024, bytesOnly), std::out_of_range);
    EXPECT_EQ(FormatByteSize(5 * kKiB * kKiB * kKiB, translated), "5120 Mo");
}

TEST(CoreText, ByteSizeTakesTheDecimalSeparatorGiven) {
    EXPECT_EQ(FormatByteSize(1536, SByteUnits, ","), "1,50 KB");
    EXPECT_EQ(FormatByteSize(10240, SByteUnits, ","), "10,0 KB");
    EXPECT_EQ(FormatByteSize(102400, SByteUnits, ","), "100 KB");
    EXPECT_EQ(FormatByteSize(1023, SByteUnits, ","), "1023 bytes");
    EXPECT_EQ(FormatByteSize(1536, SByteUnits, "\u066B"), "1\u066B50 KB"); // a separator of more than one byte
}

TEST(CoreText, ProductVersionShowsMajorAndMinor) {
    // Built from the same constants, so a new version number needs no change here.
    EXPECT_EQ(ProductVersion(), std::to_string(kVantrelVersion.Major) + "." + std::to_string(kVantrelVersion.Minor));
}

TEST(CoreText, FormatPatternFillsArgumentsInOrder) {
    EXPECT_EQ(FormatPattern("Cannot delete %s: %s", {"/a", "Permission denied"}),
              "Cannot delete /a: Permission denied");
    EXPECT_EQ(FormatPattern("%s takes %d argument(s)", {"move", "2"}), "move takes 2 argument(s)");
    // Surplus arguments are ignored, and a placeholder without one becomes empty.
    EXPECT_EQ(FormatPattern("100%% of %s", {"x", "extra"}), "100% of x");
    EXPECT_EQ(FormatPattern("%s and %s", {"one"}), "one and ");
    EXPECT_EQ(FormatPattern("trailing %", {}), "trailing %");
}

TEST(CoreTextFolding, GeneratedTableHoldsKnownEntries) {
    EXPECT_EQ(FoldCase(U'A'), U'a');
    EXPECT_EQ(FoldCase(U'a'), U'a');
    EXPECT_EQ(FoldCase(U'/'), U'/');
    EXPECT_EQ(FoldCase(0xC9), 0xE9u);
    EXPECT_EQ(FoldCase(0x1E9E), 0xDFu);
    EXPECT_EQ(FoldCase(0x10400), 0x10428u);
    EXPECT_EQ(FoldCase(0x1E921), 0x1E943u); // the last entry
    // Lies above the last Unicode code point, 0x10FFFF, and comes back unchanged. Its low 16 bits
    // are those of 'A', so a lookup that cut the value down would fold it.
    EXPECT_EQ(FoldCase(0x110041), 0x110041u);
}

} // namespace
