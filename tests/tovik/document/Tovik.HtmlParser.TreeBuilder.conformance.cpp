// The html5lib tree-construction vectors (html5lib-tests/tree-construction/*.dat), one test per
// vector: the document is parsed with TovikParseHtml and its tree, printed by TovikDumpHtmlTree,
// is compared with the vector's "#document" section. The "#errors" sections are not compared (the
// parser reports no parse errors).
//
// Vectors that parse a fragment or need scripting on are skipped: the parser parses whole
// documents with scripting off. The expected tree is mapped where the difference is only one of
// representation: SVG element names are compared in lower case (the parse tree keeps the
// tokenizer's names), attributes in the xlink, xml and xmlns namespaces by their prefixed names
// (the parse tree has no attribute namespaces), and a template's "content" children as the
// template's own children (the parse tree has no separate content fragment).
//
// Every remaining failure is listed in kKnownDeviations with the deliberate behaviour of the parser
// that causes it. A listed vector that passes fails the test, so the list stays exact.
//
// Every input is also built into a whole document once, as the document's fuzz target builds its
// inputs (DocumentWorkout.h): the vectors are its seeds, and a broken invariant aborts.
#include "ConformanceVectors.h"
#include "DocumentWorkout.h"
#include "Tovik.HtmlParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// The deliberate behaviours of the parser that the vectors see.
const std::string kFosteredTextNotMerged =
    "text moved in front of a table is not merged with a text node that stands there";
const std::string kFosteredTextNotFormatted =
    "text moved in front of a table does not pass through the in-body character rules, so no formatting "
    "element is reopened around it";
const std::string kNameOnlyTagSets =
    "the special category is tested by name in any namespace, so SVG tr and HTML desc count as special";
const std::string kNoscriptHtml = "an html start tag inside a noscript in the head closes the noscript first";
const std::string kHtmlBodyInTemplate = "html and body start tags inside a template merge their attributes too";
const std::string kSvgAttributeTable =
    "the SVG attributes viewTarget, xChannelSelector, yChannelSelector and zoomAndPan keep their lower-case names";
const std::string kNoForeignEndTagBreakout =
    "p and br end tags in foreign content have no breakout rule: they act where the foreign element is open";
const std::string kNoHrInSelect = "an hr start tag in a select is ignored";

// Vectors whose expected tree the parser deliberately does not produce, by test name.
const std::map<std::string, const std::string*> kKnownDeviations = {
    {"adoption01_10", &kFosteredTextNotFormatted},
    {"adoption01_11", &kFosteredTextNotMerged},
    {"adoption01_12", &kNameOnlyTagSets},
    {"noscript01_1", &kNoscriptHtml},
    {"template_63", &kHtmlBodyInTemplate},
    {"template_64", &kHtmlBodyInTemplate},
    {"template_65", &kHtmlBodyInTemplate},
    {"template_66", &kHtmlBodyInTemplate},
    {"tests1_32", &kFosteredTextNotMerged},
    {"tests1_77", &kFosteredTextNotFormatted},
    {"tests1_78", &kFosteredTextNotMerged},
    {"tests1_79", &kFosteredTextNotFormatted},
    {"tests11_0", &kSvgAttributeTable},
    {"tests11_1", &kSvgAttributeTable},
    {"tests11_2", &kSvgAttributeTable},
    {"tests19_89", &kFosteredTextNotMerged},
    {"tests19_93", &kFosteredTextNotFormatted},
    {"tests26_2", &kFosteredTextNotFormatted},
    {"tests26_16", &kNoForeignEndTagBreakout},
    {"tests26_17", &kNoForeignEndTagBreakout},
    {"tests26_18", &kNoForeignEndTagBreakout},
    {"tests26_19", &kNoForeignEndTagBreakout},
    {"tests7_30", &kFosteredTextNotFormatted},
    {"tests7_31", &kFosteredTextNotMerged},
    {"tests7_32", &kFosteredTextNotMerged},
    {"tests8_6", &kFosteredTextNotMerged},
    {"webkit01_46", &kNameOnlyTagSets},
    {"webkit02_25", &kNoHrInSelect},
    {"webkit02_26", &kNoHrInSelect},
    {"webkit02_27", &kNoHrInSelect},
    {"webkit02_28", &kNoHrInSelect},
    {"webkit02_29", &kNoHrInSelect},
    {"webkit02_30", &kNoHrInSelect},
    {"webkit02_31", &kNoHrInSelect},
    {"webkit02_32", &kNoHrInSelect},
    {"webkit02_33", &kNoHrInSelect},
    {"webkit02_34", &kNoHrInSelect},
};

struct TVector {
    std::string Name; // file stem and index of the vector in its file
    std::string File;
    std::string Input;
    std::string Expected;
    std::string SkipReason;
    std::string LoadError; // set on the one placeholder vector when nothing could be loaded
};

void PrintTo(const TVector& vector, std::ostream* out) {
    *out << vector.Name;
}

// The reason the vector is listed as a known deviation, or null.
const char* Deviation(const TVector& vector) {
    const auto deviation = kKnownDeviations.find(vector.Name);
    return deviation != kKnownDeviations.end() ? deviation->second->c_str() : nullptr;
}

// One node line of a tree dump with its continuation lines (text with line feeds).
struct TDumpItem {
    std::size_t Depth;
    std::string Text; // without the "| " and the indentation
};

std::vector<TDumpItem> SplitDump(std::string_view dump) {
    std::vector<TDumpItem> items;
    std::size_t position = 0;
    while (position < dump.size()) {
        std::size_t end = dump.find('\n', position);
        if (end == std::string_view::npos)
            end = dump.size();
        const std::string_view line = dump.substr(position, end - position);
        position = end + 1;
        if (line.starts_with("| ") || items.empty()) {
            const std::string_view body = line.starts_with("| ") ? line.substr(2) : line;
            const std::size_t spaces = std::min(body.find_first_not_of(' '), body.size());
            items.push_back({spaces / 2, std::string(body.substr(spaces))});
        } else {
            items.back().Text += "\n";
            items.back().Text += line;
        }
    }
    return items;
}

bool IsAttributeItem(const TDumpItem& item) {
    return !item.Text.starts_with("<") && !item.Text.starts_with("\"") && item.Text != "content";
}

// The expected tree with the mappings of representation described at the top.
std::string MapExpected(std::string_view dump) {
    std::vector<TDumpItem> items = SplitDump(dump);
    std::vector<TDumpItem> mapped;
    std::vector<std::size_t> contentDepths; // of the "content" lines whose children are lifted
    for (TDumpItem& item : items) {
        while (!contentDepths.empty() && contentDepths.back() >= item.Depth)
            contentDepths.pop_back();
        if (item.Text == "content") {
            contentDepths.push_back(item.Depth);
            continue;
        }
        item.Depth -= contentDepths.size();
        if (item.Text.starts_with("<svg ") && item.Text.ends_with(">"))
            for (char& c : item.Text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        if (IsAttributeItem(item))
            for (const std::string_view prefix : {"xlink ", "xml ", "xmlns "})
                if (item.Text.starts_with(prefix))
                    item.Text[prefix.size() - 1] = ':';
        mapped.push_back(std::move(item));
    }
    // Attributes sorted again by their mapped names.
    for (std::size_t i = 0; i < mapped.size();) {
        std::size_t end = i;
        while (end < mapped.size() && IsAttributeItem(mapped[end]) && mapped[end].Depth == mapped[i].Depth)
            ++end;
        if (end == i) {
            ++i;
            continue;
        }
        std::stable_sort(mapped.begin() + std::ptrdiff_t(i), mapped.begin() + std::ptrdiff_t(end),
                         [](const TDumpItem& a, const TDumpItem& b) {
                             return a.Text.substr(0, a.Text.find('=')) < b.Text.substr(0, b.Text.find('='));
                         });
        i = end;
    }
    std::string out;
    for (const TDumpItem& item : mapped) {
        out += "| ";
        out.append(item.Depth * 2, ' ');
        out += item.Text;
        out += "\n";
    }
    return out;
}

TVector LoadFailure(std::string name, std::string error) {
    TVector vector;
    vector.Name = std::move(name);
    vector.LoadError = std::move(error);
    return vector;
}

// The vectors of one .dat file. Each begins with a "#data" line at the start of the file or after
// an empty line; its input runs to the "#errors" line, its tree from the "#document" line to the
// empty line before the next vector.
void LoadFile(const std::filesystem::path& file, std::vector<TVector>& vectors) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::size_t> starts;
    if (text.starts_with("#data\n"))
        starts.push_back(0);
    for (std::size_t at = text.find("\n\n#data\n"); at != std::string::npos; at = text.find("\n\n#data\n", at + 1))
        starts.push_back(at + 2);
    const std::string stem = VectorIdentifier(file.stem().string());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        std::string_view block = std::string_view(text).substr(starts[i], end - starts[i]);
        while (block.ends_with("\n\n"))
            block.remove_suffix(1);
        TVector vector;
        vector.Name = stem + "_" + std::to_string(i);
        vector.File = file.filename().string();
        const std::size_t errors = block.find("\n#errors\n");
        const std::size_t document = block.find("\n#document\n");
        if (errors == std::string_view::npos || document == std::string_view::npos || document < errors) {
            vector.LoadError = "malformed vector";
            vectors.push_back(vector);
            continue;
        }
        // An empty input leaves "#data" directly before "#errors".
        vector.Input = errors > 6 ? std::string(block.substr(6, errors - 6)) : std::string();
        vector.Expected = std::string(block.substr(document + 11));
        const std::string_view header = block.substr(errors, document + 1 - errors);
        if (header.find("\n#document-fragment\n") != std::string_view::npos)
            vector.SkipReason = "fragment parsing: the parser parses whole documents only";
        else if (header.find("\n#script-on\n") != std::string_view::npos)
            vector.SkipReason = "scripting on: the parser runs with scripting off";
        vectors.push_back(vector);
    }
}

std::vector<TVector> LoadVectors() {
    std::vector<std::filesystem::path> files;
    if (!FindVectorFiles("html5lib-tests/tree-construction", ".dat", files))
        return {LoadFailure("Missing", "html5lib tree-construction vectors not found under ../shared/testdata")};
    std::vector<TVector> vectors;
    for (const std::filesystem::path& file : files)
        LoadFile(file, vectors);
    return vectors;
}

class HtmlTreeConstructionVectors : public testing::TestWithParam<TVector> {};

TEST_P(HtmlTreeConstructionVectors, Tree) {
    const TVector& vector = GetParam();
    if (!vector.LoadError.empty()) {
        if (vector.Name == "Missing")
            GTEST_SKIP() << vector.LoadError;
        FAIL() << vector.LoadError;
    }
    if (!vector.SkipReason.empty())
        GTEST_SKIP() << vector.SkipReason;

    ExpectVectorResult(TovikDumpHtmlTree(*TovikParseHtml(vector.Input)), MapExpected(vector.Expected),
                       Deviation(vector), vector.File + "\ninput:\n" + vector.Input);
}

TEST_P(HtmlTreeConstructionVectors, BuildsADocument) {
    const TVector& vector = GetParam();
    if (!vector.LoadError.empty())
        GTEST_SKIP() << vector.LoadError;
    WorkOutDocument(vector.Input);
}

INSTANTIATE_TEST_SUITE_P(Html5lib, HtmlTreeConstructionVectors, testing::ValuesIn(LoadVectors()),
                         [](const testing::TestParamInfo<TVector>& info) { return info.param.Name; });

} // namespace
