// The html5lib tokenizer vectors (html5lib-tests/tokenizer/*.test), one test per vector and initial
// state. Each vector's tokens are compared, with adjacent character tokens coalesced, as text: one
// line per token. The vectors' "errors" members are not compared (this tokenizer reports no parse
// errors), and a missing DOCTYPE identifier is compared as the empty one the tokenizer keeps.
#include "ConformanceVectors.h"
#include "TestJson.h"
#include "Tovik.HtmlParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// Vectors whose expected tokens this tokenizer deliberately does not produce, by file and
// description, each with its reason.
const std::map<std::pair<std::string, std::string>, std::string> kKnownDeviations = {
    {{"domjs.test", "leading U+FEFF must pass through"},
     "one leading byte-order mark is dropped, as the HTML Standard's decoding does; the vector feeds the "
     "already decoded stream"},
    {{"xmlViolation.test", "Non-XML character"},
     "expects the XML infoset coercion of the vectors' xmlViolation set, which an HTML tokenizer does not apply"},
    {{"xmlViolation.test", "Non-XML space"},
     "expects the XML infoset coercion of the vectors' xmlViolation set, which an HTML tokenizer does not apply"},
    {{"xmlViolation.test", "Double hyphen in comment"},
     "expects the XML infoset coercion of the vectors' xmlViolation set, which an HTML tokenizer does not apply"},
};

// One test case, made by LoadVectors for each vector and initial state. Expected is rendered
// through the same line functions as the actual tokens, so the test compares two plain strings.
struct TVector {
    std::string Name; // the test's name: file stem, index and, for several states, the state
    std::string File;
    std::string Description;
    std::string Input;
    std::string Expected; // the expected tokens as text
    // Keeps lsData when the vector names no initial states.
    TTovikLexState State = lsData;
    std::string LastStartTag;
    std::string LoadError; // set on the one placeholder vector when nothing could be loaded
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TVector.
void PrintTo(const TVector& vector, std::ostream* out) {
    *out << vector.File << ": " << vector.Description;
}

// The reason the vector is listed as a known deviation, or null.
const char* Deviation(const TVector& vector) {
    // The key has no state in it, so one entry covers a vector in each of its initial states. The
    // returned pointer stays valid because the map is constant and lives as long as the program.
    const auto deviation = kKnownDeviations.find({vector.File, vector.Description});
    return deviation != kKnownDeviations.end() ? deviation->second.c_str() : nullptr;
}

// Control characters and the backslash shown as escapes, so that failures read well.
std::string Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test below
        // 0x20 and give a wrong index into kHex.
        const unsigned char byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a written "\n" of two characters apart from a real line
        // feed, so different texts do not print alike.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            // Also keeps the rule of one line per token, since no raw line feed reaches the
            // output.
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            // High half first: byte 0x1F gives 1 and then 15, printed as "\x1F".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Turns the "\uHHHH" escapes of a doubleEscaped vector into code points (pairs joined).
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 2) == "\\u" && i + 6 <= text.size()) {
            unsigned code = unsigned(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16));
            i += 6;
            if (code >= 0xD800 && code <= 0xDBFF && text.substr(i, 2) == "\\u" && i + 6 <= text.size()) {
                const unsigned low = unsigned(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16));
                // If the second escape is no low surrogate, i still points at it, so the next turn
                // of the loop decodes it on its own.
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
            }
            AppendJsonCodePoint(out, code);
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// Collects tokens as text lines, joining adjacent character tokens.
class TTokenText {
public:
    // Extends the open run or starts a new one; the run becomes a line when Flush is called.
    void Characters(std::string_view data) {
        if (m_lastWasText) {
            m_text += data;
            return;
        }
        Flush();
        m_text = data;
        m_lastWasText = true;
    }
    // The open run is written first, so lines keep the order of the tokens: "a", a comment and "b"
    // give three lines.
    void Line(std::string line) {
        Flush();
        m_lines.push_back(std::move(line));
    }
    std::string Text() {
        // Without this a run at the end of the input would be missing from the result.
        Flush();
        std::string out;
        for (const std::string& line : m_lines)
            out += line + "\n";
        return out;
    }

private:
    void Flush() {
        if (m_lastWasText)
            m_lines.push_back("Character \"" + Escape(m_text) + "\"");
        m_lastWasText = false;
        m_text.clear();
    }
    std::vector<std::string> m_lines;
    std::string m_text;
    // Tells whether a run is open. An empty m_text cannot tell that, because a run may consist of
    // empty data and still counts as a token.
    bool m_lastWasText = false;
};

std::string DoctypeLine(std::string_view name, std::string_view publicId, std::string_view systemId, bool quirks) {
    return "DOCTYPE \"" + Escape(name) + "\" public \"" + Escape(publicId) + "\" system \"" + Escape(systemId) + "\"" +
           (quirks ? " force-quirks" : "");
}

// Attributes are printed in the order held, so the comparison also checks their order.
std::string TagLine(bool start, std::string_view name, const TTovikHtmlAttributes& attributes, bool selfClosing) {
    std::string line = start ? "StartTag " : "EndTag ";
    line += Escape(name);
    for (const TTovikHtmlAttribute& attribute : attributes)
        line += " " + Escape(attribute.Name) + "=\"" + Escape(attribute.Value) + "\"";
    if (selfClosing)
        line += " /";
    return line;
}

// Turns a vector's JSON token list into the format that ActualText produces. Each token is an
// array whose first item names its kind; TTokenText joins neighbouring character tokens here as
// well, so how either side splits its text does not matter.
std::string ExpectedText(const TJsonNode& output, bool doubleEscaped) {
    // Null stands for a missing DOCTYPE name or identifier and becomes the empty string.
    const auto text = [doubleEscaped](const TJsonNode& value) {
        return value.IsNull() ? std::string() : doubleEscaped ? Unescape(value.StringValue) : value.StringValue;
    };
    TTokenText tokens;
    for (const TJsonNode& token : output.Items) {
        const std::string& kind = token.Items.at(0).StringValue;
        if (kind == "Character") {
            tokens.Characters(text(token.Items.at(1)));
        } else if (kind == "Comment") {
            tokens.Line("Comment \"" + Escape(text(token.Items.at(1))) + "\"");
        } else if (kind == "DOCTYPE") {
            // The fifth item says that the DOCTYPE is correct, the reverse of force-quirks, hence
            // the negation.
            tokens.Line(DoctypeLine(text(token.Items.at(1)), text(token.Items.at(2)), text(token.Items.at(3)),
                                    !token.Items.at(4).BoolValue));
        } else if (kind == "StartTag" || kind == "EndTag") {
            // Stays empty for an end tag, whose attributes are not read.
            TTovikHtmlAttributes attributes;
            if (kind == "StartTag")
                for (const auto& [name, value] : token.Items.at(2).Members)
                    attributes.push_back(
                        {TTovikPoolString(doubleEscaped ? Unescape(name) : name), TTovikPoolString(text(value))});
            // The fourth item is optional; without it the tag counts as not self-closing.
            const bool selfClosing = token.Items.size() > 3 && token.Items[3].BoolValue;
            tokens.Line(TagLine(kind == "StartTag", text(token.Items.at(1)), attributes, selfClosing));
        } else {
            // No actual token prints such a line, so an unfamiliar kind shows up as a mismatch
            // instead of being dropped.
            tokens.Line("unknown token kind " + kind);
        }
    }
    return tokens.Text();
}

std::string ActualText(const TVector& vector) {
    // The last start tag is set the way a document sets it: by a start tag read first.
    std::string input = vector.Input;
    if (!vector.LastStartTag.empty())
        input = "<" + vector.LastStartTag + ">" + input;
    TTovikTokenizer tokenizer(input);
    TTovikToken token;
    if (!vector.LastStartTag.empty())
        tokenizer.NextToken(token);
    // Must follow the read of the prefixed start tag. Set earlier, the state would apply to the
    // prefix too: in the PLAINTEXT state it would come out as text and set no last start tag.
    tokenizer.SetState(vector.State);

    TTokenText tokens;
    // Every token consumes at least one byte, except the final end of file.
    for (std::size_t limit = input.size() + 2; limit > 0; --limit) {
        // The return value is not needed, as tkEndOfFile ends the loop.
        tokenizer.NextToken(token);
        switch (token.Kind) {
        case tkCharacter:
            // A NUL of the data state is code point 0 with empty data.
            tokens.Characters(token.Data.empty() ? std::string_view("\0", 1) : std::string_view(token.Data));
            break;
        case tkComment:
            tokens.Line("Comment \"" + Escape(token.Data) + "\"");
            break;
        case tkDoctype:
            tokens.Line(DoctypeLine(token.Name, token.PublicIdentifier, token.SystemIdentifier, token.ForceQuirks));
            break;
        // Attributes and the self-closing flag are left out for end tags, to match what
        // ExpectedText prints for them.
        case tkStartTag:
        case tkEndTag:
            tokens.Line(TagLine(token.Kind == tkStartTag, token.Name,
                                token.Kind == tkStartTag ? token.Attributes : TTovikHtmlAttributes(),
                                token.Kind == tkStartTag && token.SelfClosing));
            break;
        case tkEndOfFile:
            return tokens.Text();
        }
    }
    // Reached when input.size() + 2 calls brought no end of file, for example 5 calls for 3 bytes.
    // The test then fails on this extra line instead of running forever.
    tokens.Line("no end of file after a token per byte");
    return tokens.Text();
}

TTovikLexState StateNamed(const std::string& name) {
    static const std::map<std::string, TTovikLexState> kStates = {
        {"Data state", lsData},       {"PLAINTEXT state", lsPlaintext},    {"RCDATA state", lsRcdata},
        {"RAWTEXT state", lsRawtext}, {"Script data state", lsScriptData}, {"CDATA section state", lsCdataSection},
    };
    // at() throws for a name outside the map, so a vector with a new state is not silently run in
    // the wrong one.
    return kStates.at(name);
}

// Carries a loading problem into the test run as a vector of its own, since no test is running yet
// when the vectors are read. Tokens checks LoadError before it looks at other fields.
TVector LoadFailure(std::string name, std::string error) {
    TVector vector;
    vector.Name = std::move(name);
    vector.LoadError = std::move(error);
    return vector;
}

std::vector<TVector> LoadVectors() {
    std::vector<std::filesystem::path> files;
    // One placeholder is returned instead of an empty list, which would leave no test to report
    // the missing files.
    if (!FindVectorFiles("html5lib-tests/tokenizer", ".test", files))
        return {LoadFailure("Missing", "html5lib tokenizer vectors not found under ../shared/testdata")};

    std::vector<TVector> vectors;
    for (const std::filesystem::path& file : files) {
        TJsonNode document;
        std::string error;
        if (!ReadJsonFile(file.string(), document, error)) {
            // One unreadable file yields one failing test, and the other files are still loaded.
            vectors.push_back(LoadFailure(VectorIdentifier(file.stem().string()) + "_Unreadable", error));
            continue;
        }
        // Files keep their vectors under one of two keys; a file with neither is passed over.
        const TJsonNode* tests = document.Find("tests");
        if (tests == nullptr)
            tests = document.Find("xmlViolationTests");
        if (tests == nullptr)
            continue;
        for (std::size_t index = 0; index < tests->Items.size(); ++index) {
            const TJsonNode& test = tests->Items[index];
            const TJsonNode* doubleEscaped = test.Find("doubleEscaped");
            // The flag governs input and expected output together; when absent, both are taken as
            // the JSON reader gave them.
            const bool unescape = doubleEscaped != nullptr && doubleEscaped->BoolValue;
            TVector vector;
            vector.File = file.filename().string();
            vector.Description = test.Find("description")->StringValue;
            vector.Input = unescape ? Unescape(test.Find("input")->StringValue) : test.Find("input")->StringValue;
            vector.Expected = ExpectedText(*test.Find("output"), unescape);
            if (const TJsonNode* lastStartTag = test.Find("lastStartTag"))
                vector.LastStartTag = lastStartTag->StringValue;
            // The index is the position in the file, so inserting a vector renames the tests after
            // it. Known deviations are keyed by description and are not affected.
            const std::string base = VectorIdentifier(file.stem().string()) + "_" + std::to_string(index);
            const TJsonNode* states = test.Find("initialStates");
            if (states == nullptr) {
                vector.Name = base;
                vectors.push_back(vector);
                continue;
            }
            for (const TJsonNode& state : states->Items) {
                vector.State = StateNamed(state.StringValue);
                // Several states share one base name, so the state is appended to keep names
                // unique, as gtest requires. A single state needs no suffix.
                vector.Name = states->Items.size() > 1 ? base + "_" + VectorIdentifier(state.StringValue) : base;
                vectors.push_back(vector);
            }
        }
    }
    return vectors;
}

class HtmlTokenizerVectors : public testing::TestWithParam<TVector> {};

TEST_P(HtmlTokenizerVectors, Tokens) {
    const TVector& vector = GetParam();
    if (!vector.LoadError.empty()) {
        // Absent test data skips the test, while data that is present but unreadable fails it.
        if (vector.Name == "Missing")
            GTEST_SKIP() << vector.LoadError;
        FAIL() << vector.LoadError;
    }
    // Comes before the comparison, because such an input cannot be handed to the tokenizer as the
    // vector means it.
    if (JsonHasLoneSurrogate(vector.Input))
        GTEST_SKIP() << "the input holds a lone surrogate, which UTF-8 text cannot carry";

    ExpectVectorResult(ActualText(vector), vector.Expected, Deviation(vector),
                       vector.File + ": " + vector.Description + "\ninput: \"" + Escape(vector.Input) + "\"");
}

// The names come from TVector::Name and must be unique and made of letters, digits and underscores
// for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Html5lib, HtmlTokenizerVectors, testing::ValuesIn(LoadVectors()),
                         [](const testing::TestParamInfo<TVector>& info) { return info.param.Name; });

} // namespace
