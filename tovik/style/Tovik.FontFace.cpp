#include "Tovik.FontFace.h"

#include "Tovik.CssParser.h"
#include "Tovik.Types.h"
#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <charconv>
#include <cstdlib>

namespace {

// The first child of a function that is not whitespace; null when there is none.
const TTovikCssToken* FirstArgument(const TTovikCssToken& function) {
    for (const TTovikCssToken& child : *function.Children)
        if (child.Kind != kTovikCssWhitespace)
            return &child;
    return nullptr;
}

// A function named name (without regard to ASCII case) with an argument: its first argument.
const TTovikCssToken* FunctionArgument(const TTovikCssToken& token, std::string_view name) {
    if (token.Kind != kTovikCssFunction || !TovikStrEqualNoCase(token.Text(), name))
        return nullptr;
    return FirstArgument(token);
}

// font-weight: normal, bold, or a number from 1 to 1000 rounded to a whole number; false for
// anything else.
bool ParseWeight(const TTovikCssToken& token, int32_t& weight) {
    const std::string text = TovikLowerCase(token.Text());
    int32_t value = 0;
    if (text == "normal") {
        value = 400;
    } else if (text == "bold") {
        value = 700;
    } else {
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            value = 0;
        if (token.Kind == kTovikCssNumber && token.Value >= 1 && token.Value <= 1000)
            value = static_cast<int32_t>(TovikRound(token.Value));
    }
    if (value < 1 || value > 1000)
        return false;
    weight = value;
    return true;
}

// font-family: the first token's text; an unquoted name of several words continues over the idents
// that follow it, so that "Open   Sans" gives "Open Sans" and "Foo, Bar" gives "Foo".
std::string ParseFamily(TTovikCssTokenSpan value) {
    std::string family = UnquoteStr(value[0].Text());
    if (value[0].Kind != kTovikCssIdent)
        return family;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i].Kind == kTovikCssWhitespace)
            continue;
        if (value[i].Kind != kTovikCssIdent)
            break;
        family += ' ';
        family += value[i].Text();
    }
    return family;
}

// The characters of the Macintosh Roman encoding from 0x80 on.
constexpr uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

std::string DecodeMacRoman(const uint8_t* bytes, std::size_t length) {
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        if (bytes[i] < 0x80)
            text += static_cast<char>(bytes[i]);
        else
            AppendUtf8Char(text, kMacRoman[bytes[i] - 0x80]);
    return text;
}

// UTF-16 big-endian to UTF-8; a surrogate that is not part of a pair becomes U+FFFD, and an odd
// final byte is ignored.
std::string DecodeUtf16BE(const uint8_t* bytes, std::size_t length) {
    std::string text;
    text.reserve(length);
    const std::size_t units = length / 2;
    const auto unitAt = [&](std::size_t i) { return static_cast<uint32_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]); };
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t codePoint = unitAt(i);
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 &&
            unitAt(i + 1) <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            codePoint = kTovikReplacementChar;
        }
        AppendUtf8Char(text, codePoint);
    }
    return text;
}

uint32_t Read16(const uint8_t* data, uint64_t offset) {
    return static_cast<uint32_t>(data[offset] << 8 | data[offset + 1]);
}

uint32_t Read32(const uint8_t* data, uint64_t offset) {
    return Read16(data, offset) << 16 | Read16(data, offset + 2);
}

} // namespace

std::string UnquoteStr(std::string_view text) {
    if (text.size() > 1 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

void ParseSrcDescriptor(TTovikCssTokenSpan tokens, std::vector<TTovikFontFaceSrc>& sources) {
    std::size_t i = 0;
    while (i < tokens.size()) {
        const TTovikCssToken& token = tokens[i++];
        TTovikFontFaceSrc source;
        if (token.Kind == kTovikCssUrl)
            source.Url = token.Text();
        else if (const TTovikCssToken* argument = FunctionArgument(token, "url"))
            source.Url = UnquoteStr(argument->Text());
        else
            continue;
        TovikCssSkipWhitespace(tokens, i);
        if (i < tokens.size()) {
            if (const TTovikCssToken* format = FunctionArgument(tokens[i], "format")) {
                source.Format = TovikLowerCase(UnquoteStr(format->Text()));
                ++i;
            }
        }
        sources.push_back(std::move(source));
        while (i < tokens.size() && tokens[i].Kind != ',')
            ++i;
        ++i;
    }
}

std::unique_ptr<TTovikFontFaceEntry> TovikParseFontFaceRule(TTovikCssTokenSpan tokens, std::string_view baseUrl) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(tokens, declarations, rules);

    auto entry = std::make_unique<TTovikFontFaceEntry>();
    entry->BaseUrl = baseUrl;
    for (const TTovikCssRawDeclaration& declaration : declarations) {
        const TTovikCssTokenSpan value = declaration.Value;
        if (value.empty())
            continue;
        if (declaration.Name == "font-family")
            entry->Family = ParseFamily(value);
        else if (declaration.Name == "src")
            ParseSrcDescriptor(value, entry->Sources);
        else if (declaration.Name == "font-weight")
            ParseWeight(value[0], entry->Weight);
        else if (declaration.Name == "font-style")
            entry->Italic =
                TovikStrEqualNoCase(value[0].Text(), "italic") || TovikStrEqualNoCase(value[0].Text(), "oblique");
    }
    if (entry->Family.empty() || entry->Sources.empty())
        return nullptr;
    return entry;
}

// The sfnt layout of TrueType and OpenType: a table directory (numTables at 4, 16-byte records from
// 12 on: tag, checksum, offset, length), and in the name table a count at 2, the string storage
// offset at 4 and 12-byte name records from 6 on (platform, encoding, language, name id, length,
// offset). Every number is big-endian; every offset is checked against size in 64 bits before it
// is read.
std::string TovikGetTTFFamilyName(const uint8_t* data, std::size_t size) {
    if (!data || size < 12)
        return {};
    const uint32_t tableCount = Read16(data, 4);
    uint64_t nameTable = 0;
    for (uint32_t i = 0; i < tableCount; ++i) {
        const uint64_t record = 12 + 16 * uint64_t(i);
        if (record + 16 > size)
            return {};
        if (std::string_view(reinterpret_cast<const char*>(data + record), 4) == "name") {
            nameTable = Read32(data, record + 8);
            break;
        }
    }
    if (nameTable == 0 || nameTable + 6 > size)
        return {};

    const uint32_t count = Read16(data, nameTable + 2);
    const uint64_t storage = nameTable + Read16(data, nameTable + 4);
    std::string result;
    bool haveMacName = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = nameTable + 6 + 12 * uint64_t(i);
        if (record + 12 > size)
            break;
        const uint32_t platform = Read16(data, record);
        const uint32_t encoding = Read16(data, record + 2);
        const uint32_t nameId = Read16(data, record + 6);
        const uint32_t length = Read16(data, record + 8);
        const uint64_t string = storage + Read16(data, record + 10);
        if (nameId != 1 || string + length > size)
            continue;
        if (platform == 3 && encoding == 1)
            return DecodeUtf16BE(data + string, length);
        if (platform == 1 && encoding == 0 && !haveMacName) {
            result = DecodeMacRoman(data + string, length);
            haveMacName = true;
        }
    }
    return result;
}

void TTovikFontFaceRegistry::UpdateIndex() {
    if (m_indexed > Items.size() || (m_indexed > 0 && Items[m_indexed - 1].get() != m_lastIndexed)) {
        m_families.clear();
        m_indexed = 0;
    }
    for (; m_indexed < Items.size(); ++m_indexed) {
        TTovikFontFaceEntry* face = Items[m_indexed].get();
        m_lastIndexed = face;
        TFamily& family = m_families[TovikLowerCase(face->Family)];
        const auto [group, added] =
            family.GroupOf.try_emplace(int64_t{face->Weight} * 2 + (face->Italic ? 1 : 0), family.Groups.size());
        if (added)
            family.Groups.push_back(TFaceGroup{face->Weight, face->Italic, {}});
        family.Groups[group->second].Faces.emplace_back(m_indexed, face);
    }
}

TTovikFontFaceEntry* TTovikFontFaceRegistry::FindFace(std::string_view family, int32_t weight, int32_t style) {
    UpdateIndex();
    auto found = m_families.find(TovikLowerCase(family));
    if (found == m_families.end())
        return nullptr;
    TTovikFontFaceEntry* best = nullptr;
    std::size_t bestPosition = 0;
    int64_t bestScore = 0;
    for (TFaceGroup& group : found->second.Groups) {
        // The faces of a group are equally near, so the first one that may still be chosen stands
        // for the group; a face that failed, or was installed without a family name, stays out.
        while (group.First < group.Faces.size()) {
            const TTovikFontFaceEntry& face = *group.Faces[group.First].second;
            if (!face.Failed && !(face.Installed && face.InstalledFamily.empty()))
                break;
            ++group.First;
        }
        if (group.First == group.Faces.size())
            continue;
        int64_t score = std::abs(int64_t{group.Weight} - weight);
        if ((group.Italic ? 1 : 0) != style)
            score += 10000;
        const auto [position, face] = group.Faces[group.First];
        if (best == nullptr || score < bestScore || (score == bestScore && position < bestPosition)) {
            best = face;
            bestScore = score;
            bestPosition = position;
        }
    }
    return best;
}

void TTovikFontFaceRegistry::Clear() {
    Items.clear();
    m_families.clear();
    m_indexed = 0;
}
