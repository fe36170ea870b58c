/*
 * Finds and names vector files for the conformance tests and turns comparisons into passes, skips
 * or failures by the list of known deviations. The CSS fixture loads its file in SetUp, counts
 * cases in ExpectCase and prints the totals in TearDown.
 */
#include "ConformanceVectors.h"

#include "TestPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// Matches are added to what files already holds, and the whole list is sorted because directory
// iteration has no fixed order.
bool FindVectorFiles(std::string_view folder, std::string_view extension, std::vector<std::filesystem::path>& files) {
    const std::string root = TestDataDir();
    const std::filesystem::path path = std::filesystem::path(root) / folder;
    std::error_code ec;
    if (root.empty() || !std::filesystem::is_directory(path, ec))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.path().extension().string() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return true;
}

std::string VectorIdentifier(std::string_view text) {
    std::string out;
    // The cast matters: isalnum is undefined for the negative values that bytes above 0x7F can
    // have as char.
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out.push_back(c);
    return out;
}

void ExpectVectorResult(const std::string& actual, const std::string& expected, const char* deviation,
                        const std::string& context) {
    if (deviation != nullptr) {
        EXPECT_NE(actual, expected) << "listed as a known deviation but passes; take it off the list";
        // The skip returns from this function only, and a failure recorded above still fails the
        // test.
        GTEST_SKIP() << "known deviation: " << deviation;
    }
    EXPECT_EQ(actual, expected) << context;
}

std::string TCssVectorFileTest::Name(const testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

void TCssVectorFileTest::SetUp() {
    const std::string dir = TestDataDir();
    if (dir.empty())
        GTEST_SKIP() << "the shared conformance vectors are not there";
    m_file = GetParam();
    std::string error;
    ASSERT_TRUE(ReadJsonFile(dir + "/css-parsing-tests/" + m_file, m_cases, error)) << m_file << ": " << error;
    ASSERT_EQ(m_cases.Items.size() % 2, 0u);
    // Set last, so that after a skip or a failed ASSERT no totals are printed.
    m_loaded = true;
}

void TCssVectorFileTest::TearDown() {
    if (m_loaded)
        std::printf("%s: %d cases match, %d differ as listed\n", m_file.c_str(), m_passed, m_failed);
}

void TCssVectorFileTest::ExpectCase(bool match, const char* deviation, const std::string& where,
                                    const std::string& detail) {
    (match ? m_passed : m_failed)++;
    if (deviation != nullptr)
        EXPECT_FALSE(match) << where << " passes now: take it off the list of known deviations";
    else
        EXPECT_TRUE(match) << where << detail;
}
