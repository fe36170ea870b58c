#include "Tovik.CssTokenizer.h"

#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Byte classes of the tokenizer's hot loops.
enum : uint8_t {
    kNameStart = 1, // a letter, "_" or a byte of 0x80 or above
    kName = 2,      // a name start, a digit or "-"
    kDigit = 4,
    kHexDigit = 8,
    kSpace = 16, // tab, line feed, space (form feeds and carriage returns are gone by now)
};

struct TByteClasses {
    uint8_t Table[256] = {};
    constexpr TByteClasses() {
        for (int b = 0; b < 256; ++b) {
            const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
            const bool digit = b >= '0' && b <= '9';
            if (letter || b == '_' || b >= 0x80)
                Table[b] |= kNameStart | kName;
            if (digit || b == '-')
                Table[b] |= kName;
            if (digit)
                Table[b] |= kDigit | kHexDigit;
            if ((b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'))
                Table[b] |= kHexDigit;
            if (b == '\t' || b == '\n' || b == ' ')
                Table[b] |= kSpace;
        }
    }
};
constexpr TByteClasses kByteClasses;

inline bool Is(char c, uint8_t classes) {
    return (kByteClasses.Table[static_cast<uint8_t>(c)] & classes) != 0;
}

// The position after the run of bytes of classes that starts at position. Scanning loops keep the
// position in a local: bytes are read through a char pointer, which may alias the tokenizer's
// members, so a position kept in a member would be stored back for every byte.
std::size_t SkipClass(const char* input, std::size_t position, uint8_t classes) {
    while (Is(input[position], classes))
        ++position;
    return position;
}

// Code points that make a url token bad: U+0000-U+0008, U+000B, U+000E-U+001F and U+007F.
bool IsNonPrintable(uint8_t b) {
    return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1F) || b == 0x7F;
}

// Decimal powers as the nearest doubles; 10^0 to 10^22 are exact. Exponents run from -60 (as 10^22
// times 10^38) to 30.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
                                   1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25,
                                   1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38};

constexpr int kMaxSignificantDigits = 18;
constexpr int32_t kExponentDigitLimit = 1000;
constexpr double kNumberLimit = 1e30;

// mantissa x 10^exponent by the tokenizer's rules, in single precision.
float DecimalToFloat(bool negative, uint64_t mantissa, int32_t exponent) {
    double value;
    if (mantissa == 0 || exponent < -60)
        return 0;
    if (exponent > 30) {
        value = kNumberLimit;
    } else {
        value = static_cast<double>(mantissa);
        if (exponent >= 0)
            value *= kPowersOfTen[exponent];
        else if (exponent >= -22)
            value /= kPowersOfTen[-exponent];
        else
            value = value / kPowersOfTen[22] / kPowersOfTen[-exponent - 22];
        if (value > kNumberLimit)
            value = kNumberLimit;
    }
    return static_cast<float>(negative ? -value : value);
}

void AppendReprs(std::string& out, TTovikCssTokenSpan list, bool withSpaces) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (withSpaces && i > 0)
            out += ' ';
        list[i].AppendRepr(out, withSpaces);
    }
}

} // namespace

// ---- Token storage ----

namespace {

// A large block carries its size in a header in front of what the list gets, since the cached block
// that serves a request may be larger than the request.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

struct TLargeBlockCache {
    void* Block = nullptr; // the header's address
    std::size_t Size = 0;  // the bytes after the header
    ~TLargeBlockCache() { ::operator delete(Block); }
};

thread_local TLargeBlockCache g_largeBlock;

} // namespace

void* TovikCssAllocateTokens(std::size_t bytes) {
    if (bytes < kTovikCssLargeTokenBlock)
        return ::operator new(bytes);
    void* block = nullptr;
    if (g_largeBlock.Block != nullptr && g_largeBlock.Size >= bytes) {
        block = std::exchange(g_largeBlock.Block, nullptr);
        bytes = g_largeBlock.Size;
    } else {
        ::operator delete(std::exchange(g_largeBlock.Block, nullptr));
        block = ::operator new(kBlockHeader + bytes);
    }
    std::memcpy(block, &bytes, sizeof bytes);
    return static_cast<char*>(block) + kBlockHeader;
}

void TovikCssFreeTokens(void* block, std::size_t bytes) noexcept {
    if (bytes < kTovikCssLargeTokenBlock) {
        ::operator delete(block);
        return;
    }
    void* const start = static_cast<char*>(block) - kBlockHeader;
    std::size_t size;
    std::memcpy(&size, start, sizeof size);
    // The larger block stays, so that the largest lists keep being served.
    if (g_largeBlock.Block != nullptr && g_largeBlock.Size >= size) {
        ::operator delete(start);
        return;
    }
    ::operator delete(g_largeBlock.Block);
    g_largeBlock.Block = start;
    g_largeBlock.Size = size;
}

// ---- Tokens ----

static_assert(sizeof(TTovikCssToken) <= 40, "tokens are moved in bulk: keep them small");

TTovikCssToken::TTovikCssToken(int32_t kind, std::string_view text) : TTovikCssToken(kind) {
    SetText(text);
}

TTovikCssToken::TTovikCssToken(int32_t kind, TTovikCssNumberType numberType, std::string_view text, float value)
    : TTovikCssToken(kind, text) {
    Value = value;
    NumberType = numberType;
}

void TTovikCssToken::SetText(std::string_view text) {
    StoreTexts(text, Repr());
}

void TTovikCssToken::SetRepr(std::string_view repr) {
    StoreTexts(Text(), repr);
}

// Both texts go into one new store, so that a token always holds a single store. They may view the
// token's current store, which stays alive until the new one is bound.
void TTovikCssToken::StoreTexts(std::string_view text, std::string_view repr) {
    if (text.empty() && repr.empty()) {
        Bind(nullptr, {}, {});
        return;
    }
    std::string both;
    both.reserve(text.size() + repr.size() + TTovikCssTextStore::kSpanSize);
    both.append(text).append(repr);
    auto* store = new TTovikCssTextStore(std::move(both));
    const std::string_view all = store->Text();
    Bind(store, all.substr(0, text.size()), all.substr(text.size()));
    store->Release(); // the token holds the only reference now
}

void TTovikCssToken::BindLongText(uint32_t offset, std::size_t size) {
    m_textOffset = m_store->KeepSpan(offset, static_cast<uint32_t>(size));
    m_textSize = kLongText;
}

std::string_view TTovikCssToken::LongText() const {
    return m_store->Span(m_textOffset);
}

uint32_t TTovikCssTextStore::KeepSpan(uint32_t offset, uint32_t size) {
    char span[kSpanSize];
    std::memcpy(span, &offset, sizeof offset);
    std::memcpy(span + sizeof offset, &size, sizeof size);
    const auto at = static_cast<uint32_t>(m_text.size());
    m_text.append(span, kSpanSize);
    return at;
}

std::string_view TTovikCssTextStore::Span(uint32_t at) const {
    uint32_t offset;
    uint32_t size;
    std::memcpy(&offset, m_text.data() + at, sizeof offset);
    std::memcpy(&size, m_text.data() + at + sizeof offset, sizeof size);
    return std::string_view(m_text.data() + offset, size);
}

std::string TTovikCssToken::Ident() const {
    if (Kind != kTovikCssIdent)
        return {};
    const std::string_view text = Text();
    if (text.starts_with("--"))
        return std::string(text);
    return TovikLowerCase(text);
}

std::string TTovikCssToken::GetRepr(bool withSpaces) const {
    std::string out;
    AppendRepr(out, withSpaces);
    return out;
}

void TTovikCssToken::AppendRepr(std::string& out, bool withSpaces) const {
    if (!IsComponentValue()) {
        out += Repr();
        return;
    }
    uint32_t closer = ')';
    if (Kind == kTovikCssFunction) {
        out += Text();
        out += '(';
    } else {
        const auto opener = static_cast<uint32_t>(-Kind - 100);
        AppendUtf8Char(out, opener);
        closer = MirrorBracket(opener);
    }
    if (Children)
        AppendReprs(out, *Children, withSpaces);
    AppendUtf8Char(out, closer);
}

TTovikCssToken TTovikCssToken::Clone() const {
    TTovikCssToken copy(kTovikCssEof);
    CopyTo(copy);
    return copy;
}

void TTovikCssToken::CopyChildrenTo(TTovikCssToken& copy) const {
    auto children = std::make_unique<TTovikCssTokenList>();
    children->reserve(Children->size());
    for (const TTovikCssToken& child : *Children)
        child.CloneTo(*children);
    copy.Children = std::move(children);
}

std::string TovikCssGetRepr(TTovikCssTokenSpan list, std::size_t start, std::ptrdiff_t count, bool withSpaces) {
    std::string out;
    if (start >= list.size())
        return out;
    std::size_t end = list.size();
    if (count >= 0 && static_cast<std::size_t>(count) < end - start)
        end = start + static_cast<std::size_t>(count);
    AppendReprs(out, list.subspan(start, end - start), withSpaces);
    return out;
}

// ---- Preprocessing ----

namespace {

// PreprocessCssInput into a string with room for slack more bytes. Runs of other bytes are copied
// in one piece.
std::string Preprocess(std::string_view text, std::size_t slack) {
    std::string out;
    out.reserve(text.size() + slack);
    // An empty view may carry a null pointer, which memchr must not be given.
    const auto has = [text](char c) { return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr; };
    if (!has('\0') && !has('\f') && !has('\r'))
        return out.append(text);
    const auto special = [](char c) { return c == '\0' || c == '\f' || c == '\r'; };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = i;
        while (run < text.size() && !special(text[run]))
            ++run;
        out.append(text.data() + i, run - i);
        if (run == text.size())
            break;
        const char c = text[run];
        i = run + 1;
        if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += '\n';
            if (c == '\r' && i < text.size() && text[i] == '\n')
                ++i;
        }
    }
    return out;
}

} // namespace

std::string PreprocessCssInput(std::string_view text) {
    return Preprocess(text, 0);
}

// ---- Tokenizer ----

TTovikCssTokenizer::TTovikCssTokenizer(std::string_view text, std::size_t maxInput) {
    maxInput = std::min(maxInput, kTovikCssMaxInput);
    if (text.size() > maxInput)
        text = {};
    // The storage holds the input, three NULs, the decoded texts of tokens, which only escapes
    // make, and the spans of long texts. A decoded text is at most one and a half times as long as
    // its source, plus three bytes for an escape cut off by the end (U+FFFD); so a long text has a
    // source of more than 32 KiB, and with this room the storage never moves.
    const auto room = [](std::size_t length, bool escapes) {
        return length + 3 + (escapes ? length + length / 2 + 4 : 0) +
               TTovikCssTextStore::kSpanSize * (length / 32768 + 1);
    };
    const bool escapes = text.find('\\') != std::string_view::npos;
    std::string input = TovikSanitizeUtf8(Preprocess(text, room(text.size(), escapes) - text.size()));
    // Preprocessing and repairs may lengthen the text past the limit.
    if (input.size() > maxInput)
        input = std::string();
    Length = input.size();
    input.reserve(room(Length, escapes)); // only grows after NULs or repairs lengthened the text
    input.append(3, '\0');
    m_store = new TTovikCssTextStore(std::move(input));
    Input = m_store->Data();
    Position = 0;
}

TTovikCssTokenizer::~TTovikCssTokenizer() {
    m_store->Release();
}

uint32_t TTovikCssTokenizer::ConsumeChar() {
    m_lastStart = Position;
    const auto b = static_cast<uint8_t>(Input[Position]);
    if (b >= 0x80)
        return ReadUtf8Char(std::string_view(Input, Length), Position);
    // A NUL byte only stands at the end (preprocessing replaced every other one).
    if (b != 0)
        ++Position;
    return b;
}

// Restores the position from before the last read. Stepping back by looking at the bytes before
// the position would go wrong after a byte that decoded alone (a lone continuation byte) and could
// then send the tokenizer round the same character for ever.
void TTovikCssTokenizer::UnconsumeChar() {
    Position = m_lastStart;
}

// CSS Syntax Level 3, "check if three code points would start an ident sequence".
bool TTovikCssTokenizer::StartsIdentAt(std::size_t position) const {
    const char first = Input[position];
    if (Is(first, kNameStart))
        return true;
    if (first == '-') {
        const char second = Input[position + 1];
        return Is(second, kNameStart) || second == '-' || StartsEscapeAt(position + 1);
    }
    return StartsEscapeAt(position);
}

// CSS Syntax Level 3, "check if three code points would start a number".
bool TTovikCssTokenizer::StartsNumberAt(std::size_t position) const {
    char c = Input[position];
    if (c == '+' || c == '-')
        c = Input[++position];
    if (c == '.')
        return Is(Input[position + 1], kDigit);
    return Is(c, kDigit);
}

// CSS Syntax Level 3, "check if two code points are a valid escape": a backslash not followed by a
// line feed (the end of the input counts as a valid escape and decodes to U+FFFD).
bool TTovikCssTokenizer::StartsEscapeAt(std::size_t position) const {
    return Input[position] == '\\' && Input[position + 1] != '\n';
}

// CSS Syntax Level 3, "consume an ident-like token".
[[gnu::always_inline]] inline void TTovikCssTokenizer::ConsumeIdentLike(TTovikCssToken& token) {
    const std::size_t start = Position;
    const std::string_view name = ConsumeIdentSequence();
    if (Input[Position] != '(') {
        token.Kind = kTovikCssIdent;
    } else if (!TovikEqualI(name, "url")) {
        ++Position;
        token.Kind = kTovikCssFunctionName;
    } else {
        ++Position;
        std::size_t next = Position;
        while (Is(Input[next], kSpace))
            ++next;
        if (Input[next] != '"' && Input[next] != '\'') {
            Position = next;
            const std::string_view url = ConsumeUrl(token);
            token.Bind(m_store, url, std::string_view(Input + start, Position - start));
            return;
        }
        // A quoted url is a function; one whitespace before the quote stays a token of its own.
        Position = next > Position ? next - 1 : next;
        token.Kind = kTovikCssFunctionName;
    }
    token.Bind(m_store, name, std::string_view(Input + start, Position - start));
}

// CSS Syntax Level 3, "consume a token", with the differences listed in the header.
[[gnu::always_inline]] inline bool TTovikCssTokenizer::ConsumeTokenInto(TTovikCssToken& token) {
    // Comments; an unterminated one runs to the end.
    while (Input[Position] == '/' && Input[Position + 1] == '*') {
        const std::size_t end = std::string_view(Input, Length).find("*/", Position + 2);
        Position = end == std::string_view::npos ? Length : end + 2;
    }
    const std::size_t start = Position;
    std::string_view text;
    const uint32_t c = ConsumeChar();
    switch (c) {
    case 0:
        return false;
    case '\t':
    case '\n':
    case ' ':
        Position = SkipClass(Input, Position, kSpace);
        token.Kind = kTovikCssWhitespace;
        break;
    case '"':
    case '\'':
        ConsumeString(token, static_cast<char>(c));
        return true;
    case '#':
        if (Is(Input[Position], kName) || StartsEscapeAt(Position)) {
            token.Kind = kTovikCssHash;
            token.IsId = StartsIdentAt(Position);
            text = ConsumeIdentSequence();
        } else {
            token.Kind = '#';
        }
        break;
    case '+':
    case '.':
        if (StartsNumberAt(start)) {
            UnconsumeChar();
            ConsumeNumeric(token);
            return true;
        }
        token.Kind = static_cast<int32_t>(c);
        break;
    case '-':
        if (StartsNumberAt(start)) {
            UnconsumeChar();
            ConsumeNumeric(token);
            return true;
        }
        if (Input[Position] == '-' && Input[Position + 1] == '>') {
            Position += 2;
            token.Kind = kTovikCssCdc;
        } else if (StartsIdentAt(start)) {
            UnconsumeChar();
            ConsumeIdentLike(token);
            return true;
        } else {
            token.Kind = '-';
        }
        break;
    case '<':
        if (std::memcmp(Input + Position, "!--", 3) == 0) {
            Position += 3;
            token.Kind = kTovikCssCdo;
        } else {
            token.Kind = '<';
        }
        break;
    case '@':
        if (StartsIdentAt(Position)) {
            token.Kind = kTovikCssAtKeyword;
            text = ConsumeIdentSequence();
        } else {
            token.Kind = '@';
        }
        break;
    case '\\':
        if (Input[Position] == '\n') {
            token.Kind = '\\';
            break;
        }
        UnconsumeChar();
        ConsumeIdentLike(token);
        return true;
    default:
        if (c < 0x80 && Is(static_cast<char>(c), kDigit)) {
            UnconsumeChar();
            ConsumeNumeric(token);
            return true;
        }
        if (c >= 0x80 || Is(static_cast<char>(c), kNameStart)) {
            UnconsumeChar();
            ConsumeIdentLike(token);
            return true;
        }
        token.Kind = static_cast<int32_t>(c);
        break;
    }
    token.Bind(m_store, text, std::string_view(Input + start, Position - start));
    return true;
}

TTovikCssTokenList TTovikCssTokenizer::Tokenize() {
    TTovikCssTokenList tokens;
    // Real style sheets average about three bytes a token, and pages of the reserve that are never
    // written cost nothing, so the list is reserved for two bytes a token and does not grow.
    tokens.reserve(Length / 2 + 1);
    for (;;) {
        TTovikCssToken& token = tokens.emplace_back();
        if (!ConsumeTokenInto(token)) {
            tokens.pop_back();
            return tokens;
        }
    }
}

// CSS Syntax Level 3, "consume an ident sequence". A run of name bytes is taken in one piece; only
// a name with escapes is copied and decoded.
inline std::string_view TTovikCssTokenizer::ConsumeIdentSequence() {
    const std::size_t begin = Position;
    Position = SkipClass(Input, Position, kName);
    if (!StartsEscapeAt(Position)) [[likely]]
        return std::string_view(Input + begin, Position - begin);
    return ConsumeEscapedIdentSequence(begin);
}

// The rest of an ident sequence from begin on, whose name bytes up to Position are consumed and an
// escape follows: decoded into a copy.
std::string_view TTovikCssTokenizer::ConsumeEscapedIdentSequence(std::size_t begin) {
    m_decoded.assign(Input + begin, Position - begin);
    for (;;) {
        ++Position;
        ConsumeEscape(&m_decoded);
        const std::size_t run = Position;
        Position = SkipClass(Input, Position, kName);
        m_decoded.append(Input + run, Position - run);
        if (!StartsEscapeAt(Position))
            break;
    }
    return KeepDecoded();
}

std::string_view TTovikCssTokenizer::KeepDecoded() {
    const std::string_view kept = m_store->Keep(m_decoded);
    Input = m_store->Data();
    return kept;
}

// CSS Syntax Level 3, "consume an escaped code point": up to six hexadecimal digits and one
// whitespace after them; 0, surrogates and values above U+10FFFF give U+FFFD, and so does the end of
// the input. Any other code point stands for itself.
void TTovikCssTokenizer::ConsumeEscape(std::string* out) {
    uint32_t codePoint;
    if (Is(Input[Position], kHexDigit)) {
        codePoint = 0;
        for (int digits = 0; digits < 6 && Is(Input[Position], kHexDigit); ++digits)
            codePoint = codePoint * 16 + static_cast<uint32_t>(TovikDigitValue(Input[Position++], 16));
        if (Is(Input[Position], kSpace))
            ++Position;
        if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            codePoint = kTovikReplacementChar;
    } else {
        codePoint = ConsumeChar();
        if (codePoint == 0)
            codePoint = kTovikReplacementChar;
    }
    if (out)
        AppendUtf8Char(*out, codePoint);
}

// CSS Syntax Level 3, "consume a numeric token".
void TTovikCssTokenizer::ConsumeNumeric(TTovikCssToken& token) {
    const std::size_t start = Position;
    token.Value = ConsumeNumber(token.NumberType);
    std::string_view unit;
    if (StartsIdentAt(Position)) {
        token.Kind = kTovikCssDimension;
        unit = ConsumeIdentSequence();
    } else if (Input[Position] == '%') {
        ++Position;
        token.Kind = kTovikCssPercentage;
        token.NumberType = cntInteger;
    } else {
        token.Kind = kTovikCssNumber;
    }
    token.Bind(m_store, unit, std::string_view(Input + start, Position - start));
}

// CSS Syntax Level 3, "consume a number", converting the digits as they are read (see the header).
float TTovikCssTokenizer::ConsumeNumber(TTovikCssNumberType& numberType) {
    const char* input = Input;
    std::size_t position = Position;
    numberType = cntInteger;
    bool negative = false;
    if (input[position] == '+' || input[position] == '-')
        negative = input[position++] == '-';
    uint64_t mantissa = 0;
    int significant = 0;
    int32_t exponent = 0;
    for (; Is(input[position], kDigit); ++position) {
        if (significant < kMaxSignificantDigits) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(input[position] - '0');
            if (mantissa != 0)
                ++significant;
        } else {
            ++exponent;
        }
    }
    if (input[position] == '.' && Is(input[position + 1], kDigit)) {
        numberType = cntNumber;
        for (++position; Is(input[position], kDigit); ++position) {
            if (significant < kMaxSignificantDigits) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(input[position] - '0');
                if (mantissa != 0)
                    ++significant;
                --exponent;
            }
        }
    }
    if ((input[position] | 0x20) == 'e') {
        std::size_t digits = position + 1;
        const bool negativeExponent = input[digits] == '-';
        if (input[digits] == '+' || input[digits] == '-')
            ++digits;
        if (Is(input[digits], kDigit)) {
            numberType = cntNumber;
            int32_t value = 0;
            for (position = digits; Is(input[position], kDigit); ++position)
                if (value < kExponentDigitLimit)
                    value = value * 10 + (input[position] - '0');
            exponent += negativeExponent ? -value : value;
        }
    }
    Position = position;
    return DecimalToFloat(negative, mantissa, exponent);
}

// CSS Syntax Level 3, "consume a string token"; the opening quote is consumed. A line feed is left
// for the next token and makes a bad string; the end of the input ends the string.
void TTovikCssTokenizer::ConsumeString(TTovikCssToken& token, char quote) {
    const std::size_t start = Position - 1;
    const std::size_t begin = Position;
    std::string_view text;
    token.Kind = kTovikCssString;
    for (;;) {
        const char c = Input[Position];
        if (c == quote || c == '\0') {
            text = std::string_view(Input + begin, Position - begin);
            if (c == quote)
                ++Position;
            break;
        }
        if (c == '\n') {
            token.Kind = kTovikCssBadString;
            break;
        }
        if (c == '\\') {
            // From the first escape on the value is decoded into a copy.
            m_decoded.assign(Input + begin, Position - begin);
            for (;;) {
                const char d = Input[Position];
                if (d == quote) {
                    ++Position;
                    break;
                }
                if (d == '\0')
                    break;
                if (d == '\n') {
                    token.Kind = kTovikCssBadString;
                    break;
                }
                ++Position;
                if (d != '\\') {
                    m_decoded += d;
                } else if (Input[Position] == '\n') {
                    ++Position; // an escaped line feed continues the string
                } else if (Input[Position] != '\0') {
                    ConsumeEscape(&m_decoded);
                } // a backslash at the end of the input is dropped
            }
            if (token.Kind == kTovikCssString)
                text = KeepDecoded();
            break;
        }
        ++Position;
    }
    token.Bind(m_store, text, std::string_view(Input + start, Position - start));
}

// CSS Syntax Level 3, "consume a url token"; "url(" and the whitespace after it are consumed. Sets
// Kind and returns the Text.
std::string_view TTovikCssTokenizer::ConsumeUrl(TTovikCssToken& token) {
    const std::size_t begin = Position;
    std::size_t end = begin;
    bool decoded = false; // from the first escape on the value is decoded into m_decoded
    token.Kind = kTovikCssUrl;
    for (;;) {
        const char c = Input[Position];
        if (c == ')' || c == '\0') {
            end = Position;
            if (c == ')')
                ++Position;
            break;
        }
        if (Is(c, kSpace)) {
            end = Position;
            while (Is(Input[Position], kSpace))
                ++Position;
            if (Input[Position] == ')')
                ++Position;
            else if (Input[Position] != '\0')
                token.Kind = kTovikCssBadUrl;
            break;
        }
        if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(static_cast<uint8_t>(c)) ||
            (c == '\\' && Input[Position + 1] == '\n')) {
            token.Kind = kTovikCssBadUrl;
            break;
        }
        if (c == '\\') {
            if (!decoded)
                m_decoded.assign(Input + begin, Position - begin);
            decoded = true;
            ++Position;
            ConsumeEscape(&m_decoded);
            continue;
        }
        if (decoded)
            m_decoded += c;
        ++Position;
    }
    if (token.Kind == kTovikCssBadUrl) {
        ConsumeBadUrlRemnants();
        return {};
    }
    return decoded ? KeepDecoded() : std::string_view(Input + begin, end - begin);
}

// CSS Syntax Level 3, "consume the remnants of a bad url": up to and including the next ")",
// escapes taken as escapes so that an escaped ")" does not end it.
void TTovikCssTokenizer::ConsumeBadUrlRemnants() {
    for (;;) {
        const char c = Input[Position];
        if (c == '\0')
            return;
        ++Position;
        if (c == ')')
            return;
        if (c == '\\' && Input[Position] != '\n')
            ConsumeEscape(nullptr);
    }
}

TTovikCssTokenList TovikCssTokenize(std::string_view text) {
    return TTovikCssTokenizer(text).Tokenize();
}
