// What the conformance harnesses share: finding the public vectors under TestDataDir(), naming
// tests after vector files and descriptions, and holding each harness to its list of known
// deviations. A vector on that list must still differ from what it expects: one that passes fails
// its test, so that the list stays exact.
#pragma once

#include "TestJson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The files of the folder TestDataDir()/<folder> whose extension is extension, in name order;
// false when that folder is not there.
bool FindVectorFiles(std::string_view folder, std::string_view extension, std::vector<std::filesystem::path>& files);

// The letters and digits of text: a test name made from a file name or a vector's description.
std::string VectorIdentifier(std::string_view text);

// Compares the result of a vector that has a test of its own. A vector listed as a known deviation
// (deviation is the reason, null when it is not listed) must still differ, and its test is skipped
// with the reason; any other must match, and context follows its failure.
void ExpectVectorResult(const std::string& actual, const std::string& expected, const char* deviation,
                        const std::string& context);

// A test of one file of the public CSS parsing vectors, css-parsing-tests/<file> (the parameter).
// SetUp reads the file's cases, a JSON array of inputs and expected results in turn, and skips the
// test when the vectors are not there. ExpectCase checks each case, and TearDown prints
// "<file>: N cases match, M differ as listed".
class TCssVectorFileTest : public testing::TestWithParam<const char*> {
public:
    // The test's name: the file's name up to the first ".", with any character but a letter or
    // digit as "_".
    static std::string Name(const testing::TestParamInfo<const char*>& info);

protected:
    void SetUp() override;
    void TearDown() override;

    // Counts one case. A case listed as a known deviation (deviation is the reason, null when it
    // is not listed) must still differ; any other must match, and where and detail then describe
    // its failure.
    void ExpectCase(bool match, const char* deviation, const std::string& where, const std::string& detail);

    // The file's name and its cases.
    const std::string& File() const { return m_file; }
    const TJsonNode& Cases() const { return m_cases; }

private:
    std::string m_file;
    TJsonNode m_cases;
    bool m_loaded = false;
    int m_passed = 0;
    int m_failed = 0;
};
