/*
 * Feeds small CSS snippets, quoted strings and hand-built font bytes to the font face code and
 * compares what comes back. CSS text is tokenized or normalized first and then handed to the
 * parser under test, and source lists are flattened to one string so that a whole list is compared
 * at once. Font data comes from a builder whose every byte is known, which lets a test damage a
 * single field or cut the data short. The registry tests fill the item list directly and check
 * which face a lookup picks as faces fail, are added or are replaced.
 */
#include "Tovik.FontFace.h"

#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Takes the bare descriptors without braces, as a flat token list. A null result means that the
// rule was rejected.
std::unique_ptr<TTovikFontFaceEntry> Parse(std::string_view block, std::string_view baseUrl = "") {
    return TovikParseFontFaceRule(TovikCssTokenize(block), baseUrl);
}

// The output vector belongs to the caller, so each call starts with an empty one and the result
// holds the sources of this value alone.
std::vector<TTovikFontFaceSrc> Sources(std::string_view value) {
    std::vector<TTovikFontFaceSrc> sources;
    ParseSrcDescriptor(TovikCssNormalizeStr(value, kTovikCssNormalizeComponentize), sources);
    return sources;
}

// Writes each source as its URL, a bar and its format, with a space between sources. A missing
// format leaves the bar at the end, as in "x.ttf|", so a source with neither part still shows as
// "|" and differs from an empty list.
std::string Describe(const std::vector<TTovikFontFaceSrc>& sources) {
    std::string out;
    for (const TTovikFontFaceSrc& source : sources)
        out += (out.empty() ? "" : " ") + source.Url + "|" + source.Format;
    return out;
}

TEST(TovikParseFontFaceRule, ReadsTheDescriptors) {
    const auto entry = Parse("font-family: My Font; src: url(a.ttf) format(truetype), url(b.woff2) format(WOFF2); "
                             "font-weight: bold; font-style: italic",
                             "https://example.com/css/");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Family, "My Font");
    EXPECT_EQ(entry->Weight, 700);
    EXPECT_TRUE(entry->Italic);
    // WOFF2 comes back in lower case, while the URL stays relative: the base is stored beside it
    // and not joined to it.
    EXPECT_EQ(Describe(entry->Sources), "a.ttf|truetype b.woff2|woff2");
    EXPECT_EQ(entry->BaseUrl, "https://example.com/css/");
    // Parsing only describes the face, so the state flags and the handle still have their unset
    // values.
    EXPECT_FALSE(entry->Installed);
    EXPECT_FALSE(entry->Failed);
    EXPECT_EQ(entry->FontHandle, 0u);
}

TEST(TovikParseFontFaceRule, ReadsABuiltBlock) {
    // Componentizing folds the braces and everything in them into one token, so the descriptors
    // are found in its Children.
    const TTovikCssTokenList rule =
        TovikCssNormalizeStr("{ font-family: 'X Y'; src: url('x.woff') }", kTovikCssNormalizeComponentize);
    ASSERT_EQ(rule.size(), 1u);
    const auto entry = TovikParseFontFaceRule(*rule[0].Children, "");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Family, "X Y");
    EXPECT_EQ(Describe(entry->Sources), "x.woff|");
}

TEST(TovikParseFontFaceRule, Family) {
    // An unquoted name ends at a comma or a quoted string, and runs of whitespace in it shrink to
    // one space. A quoted string is a complete name, so the Bar after 'Foo' is dropped. Of two
    // descriptors the later one wins.
    const std::pair<const char*, const char*> cases[] = {
        {"font-family: Open   Sans", "Open Sans"},
        {"font-family: Foo, Bar", "Foo"},
        {"font-family: \"Foo Bar\", Baz", "Foo Bar"},
        {"font-family: 'Foo' Bar", "Foo"},
        {"font-family: Foo 'Bar'", "Foo"},
        {"font-family: A; font-family: B", "B"},
    };
    for (const auto& [descriptor, family] : cases) {
        SCOPED_TRACE(descriptor);
        // The source is there because a rule without one gives no entry at all.
        const auto entry = Parse(std::string(descriptor) + "; src: url(x.ttf)");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Family, family);
    }
}

TEST(TovikParseFontFaceRule, WeightAndStyle) {
    // A plain number from 1 to 1000 is taken without its fraction, so 450.5 gives 450, and of the
    // pair 100 900 the first is kept. Values out of range, relative keywords and numbers with a
    // unit leave the default of 400. Any oblique angle counts as italic, and a later normal takes
    // italic back.
    const std::tuple<const char*, int32_t, bool> cases[] = {
        {"font-weight: 350", 350, false},
        {"font-weight: normal", 400, false},
        {"font-weight: BOLD", 700, false},
        {"font-weight: 100 900", 100, false},
        {"font-weight: 1", 1, false},
        {"font-weight: 1000", 1000, false},
        {"font-weight: 450.5", 450, false},
        {"font-weight: 1001", 400, false},
        {"font-weight: 0", 400, false},
        {"font-weight: 0.4", 400, false},
        {"font-weight: bolder", 400, false},
        {"font-weight: lighter", 400, false},
        {"font-weight: 500px", 400, false},
        {"font-style: oblique 10deg", 400, true},
        {"font-style: Italic", 400, true},
        {"font-style: normal", 400, false},
        {"font-style: italic; font-style: normal", 400, false},
    };
    for (const auto& [descriptor, weight, italic] : cases) {
        SCOPED_TRACE(descriptor);
        // The case stands last without a semicolon, so its value is ended by the end of the block.
        const auto entry = Parse(std::string("font-family: X; src: url(x.ttf); ") + descriptor);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Weight, weight);
        EXPECT_EQ(entry->Italic, italic);
    }
}

TEST(TovikParseFontFaceRule, NeedsAFamilyAndASource) {
    // A local() source does not count as a source, and an empty quoted family is treated like a
    // missing one.
    EXPECT_FALSE(Parse("src: url(x.ttf)"));
    EXPECT_FALSE(Parse("font-family: X"));
    EXPECT_FALSE(Parse("font-family: X; src: local(X)"));
    EXPECT_FALSE(Parse("font-family: ''; src: url(x.ttf)"));
    EXPECT_FALSE(Parse(""));
    // A second src descriptor adds to the first; nested rules and unknown descriptors are ignored.
    const auto entry = Parse("font-family: X; src: url(a.ttf); unicode-range: U+0-7F; & b { } src: url(b.ttf)");
    ASSERT_TRUE(entry);
    EXPECT_EQ(Describe(entry->Sources), "a.ttf| b.ttf|");
}

TEST(ParseSrcDescriptor, Sources) {
    // Each comma-separated part gives at most one source and has to begin with url(): local(), a
    // leading format() and a bare string add nothing. After the URL only format() matters, so
    // tech() and a second url() in the same part are passed over. An empty url() still adds a
    // source: "url() , url(y.ttf)" is described as "| y.ttf|".
    const std::pair<const char*, const char*> cases[] = {
        {"local(Foo), url(x.ttf)", "x.ttf|"},
        {"url(x.ttf) tech(variations), url(y.ttf)", "x.ttf| y.ttf|"},
        {"url(x.ttf) format('woff') tech(color-COLRv1) , url(y.ttf)", "x.ttf|woff y.ttf|"},
        {"URL(\"x.ttf\") FORMAT(\"OpenType\")", "x.ttf|opentype"},
        {"url('') format(woff)", "|woff"},
        {"url() , url(y.ttf)", "| y.ttf|"},
        {"format(woff), url(x.ttf)", "x.ttf|"},
        {"url(x.ttf) url(y.ttf)", "x.ttf|"},
        {"url(x.ttf) format()", "x.ttf|"},
        {"\"x.ttf\"", ""},
        // Whitespace inside url() and format() comes before the argument.
        {"url( \"a.ttf\" ) format( \"woff2\" )", "a.ttf|woff2"},
        {"url(\n'a b.ttf'\t) format(\n truetype )", "a b.ttf|truetype"},
        {"url( a.ttf ) format( woff2 )", "a.ttf|woff2"},
        {"url(   ) format(   ), url(c.ttf)", "| c.ttf|"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Describe(Sources(value)), expected) << value;
}

TEST(UnquoteStr, RemovesMatchingQuotesOnly) {
    EXPECT_EQ(UnquoteStr("'a'"), "a");
    EXPECT_EQ(UnquoteStr("\"a b\""), "a b");
    EXPECT_EQ(UnquoteStr("''"), "");
    EXPECT_EQ(UnquoteStr("'a\""), "'a\"");
    // A lone quote is both the first and the last character, so comparing the two ends is not
    // enough; the string must also have at least two characters.
    EXPECT_EQ(UnquoteStr("'"), "'");
    EXPECT_EQ(UnquoteStr("a'"), "a'");
}

// Builds sfnt font data with a table directory and a name table.
class TFontBytes {
public:
    // One name record together with the string it points to. Bytes go out unchanged, so the caller
    // encodes them to suit the platform, with Utf16BE for Windows names.
    struct TName {
        uint16_t Platform;
        uint16_t Encoding;
        uint16_t NameId;
        std::string Bytes;
        uint16_t ExtraOffset = 0; // moves the string this far beyond its place
    };

    // Tables in the directory before the name table, each with a tag of its own.
    TFontBytes& Table(const char* tag) {
        m_tables.push_back(tag);
        return *this;
    }
    // Records are written in the order of these calls, which matters to tests where the first of
    // several names wins.
    TFontBytes& Name(TName name) {
        m_names.push_back(std::move(name));
        return *this;
    }
    // Claims count more name records than are written.
    TFontBytes& ExtraRecords(uint16_t count) {
        m_extraRecords = count;
        return *this;
    }
    // Leaves out the directory record as well as the table, so names added to the builder are not
    // written.
    TFontBytes& WithoutNameTable() {
        m_withName = false;
        return *this;
    }

    // Writes a 12-byte header, 16 bytes for each table record, then the name table: its 6-byte
    // header, 12 bytes for each name record, and the strings. Tests that overwrite single bytes
    // rely on these positions.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out;
        const uint16_t tableCount = static_cast<uint16_t>(m_tables.size() + (m_withName ? 1 : 0));
        Put32(out, 0x00010000);
        Put16(out, tableCount);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        // No other table has any contents, so the name table follows the directory directly: with
        // "head" before it, it starts at 12 + 16 * 2 = 44.
        const uint32_t nameOffset = 12 + 16 * tableCount;
        for (const char* tag : m_tables)
            PutRecord(out, tag, 0);
        if (!m_withName)
            return out;
        PutRecord(out, "name", nameOffset);
        const uint16_t count = static_cast<uint16_t>(m_names.size());
        Put16(out, 0);
        // Only the claimed count grows. The string area below is placed by the real count, so the
        // records that do exist still point to their strings.
        Put16(out, static_cast<uint16_t>(count + m_extraRecords));
        Put16(out, static_cast<uint16_t>(6 + 12 * count));
        uint16_t stringOffset = 0;
        for (const TName& name : m_names) {
            Put16(out, name.Platform);
            Put16(out, name.Encoding);
            // The language ID is 0 in every record, so the choice between names rests on platform,
            // encoding, name ID and order.
            Put16(out, 0);
            Put16(out, name.NameId);
            Put16(out, static_cast<uint16_t>(name.Bytes.size()));
            // Offsets count from the start of the string area: "First" and "Second" get 0 and 5.
            // ExtraOffset changes only what the record claims, and the running offset keeps
            // following the bytes really written.
            Put16(out, static_cast<uint16_t>(stringOffset + name.ExtraOffset));
            stringOffset = static_cast<uint16_t>(stringOffset + name.Bytes.size());
        }
        for (const TName& name : m_names)
            out.insert(out.end(), name.Bytes.begin(), name.Bytes.end());
        return out;
    }

private:
    // Big-endian, as sfnt data requires; bits above the low 16 are dropped.
    static void Put16(std::vector<uint8_t>& out, uint32_t value) {
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    }
    static void Put32(std::vector<uint8_t>& out, uint32_t value) {
        Put16(out, value >> 16);
        Put16(out, value & 0xFFFF);
    }
    // The fields are tag, checksum, offset and length. Checksum and length stay 0, so names are
    // found only by a reader that relies on neither. The tag must have at least four readable
    // bytes.
    static void PutRecord(std::vector<uint8_t>& out, const char* tag, uint32_t offset) {
        out.insert(out.end(), tag, tag + 4);
        Put32(out, 0);
        Put32(out, offset);
        Put32(out, 0);
    }

    // Holds pointers and not copies, so the tags must live until Build is called; string literals
    // do.
    std::vector<const char*> m_tables;
    std::vector<TName> m_names;
    uint16_t m_extraRecords = 0;
    bool m_withName = true;
};

// Writes code units one by one without looking at surrogates, so a lone one passes through
// unchanged.
std::string Utf16BE(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

std::string FamilyName(const std::vector<uint8_t>& data) {
    return TovikGetTTFFamilyName(data.data(), data.size());
}

// Announces fewer bytes than the buffer holds, to imitate truncated data. The size must not exceed
// that of the vector.
std::string FamilyName(const std::vector<uint8_t>& data, std::size_t size) {
    return TovikGetTTFFamilyName(data.data(), size);
}

constexpr uint16_t kMac = 1;
constexpr uint16_t kWindows = 3;

TEST(TovikGetTTFFamilyName, PrefersTheWindowsName) {
    // The wanted name comes last, behind a Macintosh family name and a Windows record with name ID
    // 2, so neither position nor platform alone is enough to find it.
    const auto data = TFontBytes()
                          .Table("head")
                          .Name({kMac, 0, 1, "Mac Name"})
                          .Name({kWindows, 1, 2, Utf16BE(u"Regular")})
                          .Name({kWindows, 1, 1, Utf16BE(u"Windows Name")})
                          .Build();
    EXPECT_EQ(FamilyName(data), "Windows Name");
}

TEST(TovikGetTTFFamilyName, TakesTheFirstMacNameWithoutAWindowsOne) {
    const auto data = TFontBytes()
                          .Name({kMac, 0, 1, "First"})
                          .Name({kMac, 0, 1, "Second"})
                          .Name({kWindows, 0, 1, Utf16BE(u"Symbol encoding")})
                          .Name({kMac, 1, 1, "Japanese"})
                          .Build();
    EXPECT_EQ(FamilyName(data), "First");
}

TEST(TovikGetTTFFamilyName, DecodesNonAsciiNamesToUtf8) {
    // U+1F600 is a surrogate pair; a lone surrogate and an odd final byte cannot be decoded.
    EXPECT_EQ(FamilyName(TFontBytes().Name({kWindows, 1, 1, Utf16BE(u"Caf\u00e9 \u65e5\u672c")}).Build()),
              "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(FamilyName(TFontBytes().Name({kWindows, 1, 1, Utf16BE(u"A\U0001F600")}).Build()), "A\xF0\x9F\x98\x80");
    // Seven bytes make three units and one left over: the lone surrogate turns into U+FFFD and the
    // final "C" is dropped. The literals are split before B because a hex escape swallows every
    // hex digit that follows it.
    EXPECT_EQ(FamilyName(TFontBytes()
                             .Name({kWindows, 1, 1,
                                    Utf16BE(u"A\xD800"
                                            u"B") +
                                        "C"})
                             .Build()),
              "A\xEF\xBF\xBD"
              "B");
    // Macintosh Roman: 0x8E is e with an acute accent, 0xDB the euro sign.
    EXPECT_EQ(FamilyName(TFontBytes().Name({kMac, 0, 1, "Caf\x8E \xDB"}).Build()), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(TovikGetTTFFamilyName, StaysInsideTheData) {
    // The string of the only name ends the data, so cutting off even one byte leaves its record
    // pointing past the end.
    const auto good = TFontBytes().Name({kWindows, 1, 1, Utf16BE(u"Name")}).Build();
    // One byte less than the 12-byte header.
    EXPECT_EQ(FamilyName(good, 11), "");
    EXPECT_EQ(FamilyName(good, 0), "");
    EXPECT_EQ(TovikGetTTFFamilyName(nullptr, 100), "");
    // Every shorter prefix of the data either finds nothing or the whole name.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(FamilyName(good, size), "") << size;

    EXPECT_EQ(FamilyName(TFontBytes().Table("head").WithoutNameTable().Build()), "");
    // A table directory that runs past the end.
    auto directory = TFontBytes().Table("head").WithoutNameTable().Build();
    // Byte 5 is the low half of the table count, which now claims 40 records where one is present.
    directory[5] = 40;
    EXPECT_EQ(FamilyName(directory), "");
    // A name table at offset 0, or far beyond the end.
    auto offset = good;
    // The only table record starts at byte 12 and its offset field 8 bytes later, so bytes 20 to
    // 23 hold the position of the name table.
    std::fill(offset.begin() + 20, offset.begin() + 24, 0);
    EXPECT_EQ(FamilyName(offset), "");
    // With the largest 32-bit offset, a bounds check that adds to it in 32 bits would wrap round
    // to a small number.
    std::fill(offset.begin() + 20, offset.begin() + 24, 0xFF);
    EXPECT_EQ(FamilyName(offset), "");
}

TEST(TovikGetTTFFamilyName, SkipsNamesOutsideTheData) {
    // A Windows string that runs past the end is skipped and the search goes on.
    const auto data = TFontBytes().Name({kWindows, 1, 1, Utf16BE(u"Broken"), 200}).Name({kMac, 0, 1, "Mac"}).Build();
    // The data has 28 bytes of directory, 30 of name header and records and 15 of strings, 73 in
    // all, so a string 200 bytes into the string area lies outside.
    EXPECT_EQ(FamilyName(data), "Mac");
    // More records claimed than present: the walk stops with what it found.
    EXPECT_EQ(FamilyName(TFontBytes().Name({kMac, 0, 1, "Mac"}).ExtraRecords(1000).Build()), "Mac");
}

// The registry's choice among the faces of a family: the nearest weight, a face of the other style
// 10,000 further, the earliest of equally near faces; faces that failed or were installed without
// a family name never.
TEST(TTovikFontFaceRegistry, FindsTheNearestFaceOfAFamily) {
    struct TFace {
        const char* family;
        int32_t weight;
        bool italic;
        bool failed;
        bool installedWithoutName;
    };
    // The expected values below are positions in this list, so a face inserted in the middle would
    // shift them.
    const TFace faces[] = {
        {"Body", 400, false, false, false},  // 0
        {"body", 400, false, false, false},  // 1: same family in another case, later
        {"Body", 700, false, false, false},  // 2
        {"Body", 300, true, false, false},   // 3
        {"Body", 500, false, true, false},   // 4: failed
        {"Body", 600, false, false, true},   // 5: installed without a name
        {"Other", 550, false, false, false}, // 6
    };
    TTovikFontFaceRegistry registry;
    for (const TFace& face : faces) {
        auto entry = std::make_unique<TTovikFontFaceEntry>();
        entry->Family = face.family;
        entry->Weight = face.weight;
        entry->Italic = face.italic;
        entry->Failed = face.failed;
        entry->Installed = face.installedWithoutName;
        registry.Items.push_back(std::move(entry));
    }
    // Gives -1 for null. The list is read at the time of the call, so faces appended later are
    // found as well.
    const auto index = [&](const TTovikFontFaceEntry* entry) -> int {
        for (std::size_t i = 0; i < registry.Items.size(); ++i)
            if (registry.Items[i].get() == entry)
                return int(i);
        return -1;
    };
    struct TCase {
        const char* family;
        int32_t weight;
        int32_t style;
        int expected;
    };
    // Weight 551 is 151 from face 0 and 149 from face 2, so face 2 wins. Weight 600 would match
    // face 5 exactly, but that one is passed over. For 900 italic, face 3 is 600 away and still
    // beats face 2 with 200 + 10,000. A different style does not rule a face out, so Other is
    // found for italic too.
    const TCase cases[] = {
        {"BODY", 400, 0, 0}, {"Body", 450, 0, 0}, {"Body", 551, 0, 2},  {"Body", 600, 0, 2},
        {"Body", 400, 1, 3}, {"Body", 900, 1, 3}, {"Other", 100, 1, 6}, {"Missing", 400, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.weight) + " " + std::to_string(c.style));
        EXPECT_EQ(index(registry.FindFace(c.family, c.weight, c.style)), c.expected);
    }
    // A face that fails gives way to the next one of its weight and style, then to the nearest
    // other one; a face appended after a lookup is found too.
    registry.Items[0]->Failed = true;
    EXPECT_EQ(index(registry.FindFace("Body", 400, 0)), 1);
    registry.Items[1]->Failed = true;
    // Face 2 is 300 away; face 3 is only 100 away in weight but has the other style.
    EXPECT_EQ(index(registry.FindFace("Body", 400, 0)), 2);
    auto later = std::make_unique<TTovikFontFaceEntry>();
    later->Family = "Body";
    later->Weight = 450;
    registry.Items.push_back(std::move(later));
    // The new face is 50 away against 300 for face 2.
    EXPECT_EQ(index(registry.FindFace("Body", 400, 0)), 7);
    // Items replaced as a whole are looked up anew, and Clear forgets every face.
    std::vector<std::unique_ptr<TTovikFontFaceEntry>> replaced;
    replaced.push_back(std::make_unique<TTovikFontFaceEntry>());
    replaced.back()->Family = "Body";
    // The assignment destroys the old entries, so any pointer to them kept from an earlier lookup
    // would dangle.
    registry.Items = std::move(replaced);
    EXPECT_EQ(registry.FindFace("Body", 400, 0), registry.Items[0].get());
    registry.Clear();
    EXPECT_EQ(registry.FindFace("Body", 400, 0), nullptr);
}

} // namespace
