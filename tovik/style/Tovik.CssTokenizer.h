// The CSS tokenizer: turns CSS text (style sheets, style attributes, media query texts, single
// property values) into a flat list of tokens by the tokenization of CSS Syntax Level 3, and defines
// the token that every CSS reader of the engine uses, including the function and block tokens that
// the parser builds from the flat list, and the re-serialisation of tokens to text.
//
// Differences from CSS Syntax Level 3 that the readers rely on: whitespace is a token of kind 32 and
// the brackets, comma, colon and semicolon are single-character tokens rather than token types of
// their own; numeric values are held in single precision and clamped (see TTovikCssTokenizer); there
// is no unicode-range token and no match tokens ("~=" is "~" followed by "=").
//
// Tokens are small values (40 bytes) held in std::vector lists, so that a list of many tokens is
// one allocation and the tokenizer and parser run at hundreds of megabytes a second. Adding to or
// removing from a list may move its tokens: keep indexes, not pointers, across such changes. A
// token's texts are slices of storage that tokens share: a token made by the tokenizer points into
// one copy of the preprocessed input, which lives as long as any token (or copy of a token) made
// from it, so a token costs no allocation for its texts. The storage is counted without atomic
// operations: a token tree and its copies belong to one thread, as the whole engine does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Token kinds. Token types are negative; a single-character token carries the code point of its
// character as a positive kind (this covers "(", ")", "[", "]", "{", "}", ",", ":", ";" and every
// delimiter). A kind below -99 marks a component value that owns a child list.
inline constexpr int32_t kTovikCssEof = -1; // end of input; never stored in a list
inline constexpr int32_t kTovikCssCdc = -8; // -->
inline constexpr int32_t kTovikCssCdo = -9; // <!--
inline constexpr int32_t kTovikCssDimension = -10;
inline constexpr int32_t kTovikCssPercentage = -11;
inline constexpr int32_t kTovikCssNumber = -12;
inline constexpr int32_t kTovikCssBadUrl = -13;
inline constexpr int32_t kTovikCssUrl = -14;
inline constexpr int32_t kTovikCssBadString = -15;
inline constexpr int32_t kTovikCssString = -16;
inline constexpr int32_t kTovikCssHash = -17;
inline constexpr int32_t kTovikCssAtKeyword = -18;
inline constexpr int32_t kTovikCssFunctionName = -19; // the flat token for "name("
inline constexpr int32_t kTovikCssIdent = -20;
inline constexpr int32_t kTovikCssFunction = -100; // a function with its arguments as children
inline constexpr int32_t kTovikCssWhitespace = 32; // a run of spaces, tabs and line feeds

// The kind of a simple block opened by the character open: -(100 + open).
constexpr int32_t TovikCssBlockKind(char32_t open) {
    return -(100 + static_cast<int32_t>(open));
}
inline constexpr int32_t kTovikCssParenBlock = TovikCssBlockKind('(');   // -140
inline constexpr int32_t kTovikCssBracketBlock = TovikCssBlockKind('['); // -191
inline constexpr int32_t kTovikCssBraceBlock = TovikCssBlockKind('{');   // -223

// The type flag of numeric tokens.
enum TTovikCssNumberType : uint8_t { cntInteger, cntNumber };

class TTovikCssToken;
class TTovikCssTextStore;

// Storage for token lists. Up to kTovikCssLargeTokenBlock bytes it comes from the heap as any
// vector's does. A larger block (the flat token list of a style sheet of a megabyte or more) would
// be mapped afresh by the C library for every list and fault in every page it touches; instead,
// the largest such block that a thread has freed is kept for its next large list, so that
// tokenizing large sheets again costs no page faults and the tokenizer's throughput holds as
// sheets grow. A thread keeps one block at most: a request that the block cannot serve frees it
// first. A list freed on another thread than its own leaves its block to that thread.
inline constexpr std::size_t kTovikCssLargeTokenBlock = std::size_t(16) << 20;
void* TovikCssAllocateTokens(std::size_t bytes);
void TovikCssFreeTokens(void* block, std::size_t bytes) noexcept;

template <typename T>
struct TTovikCssTokenAllocator {
    using value_type = T;
    TTovikCssTokenAllocator() = default;
    template <typename U>
    TTovikCssTokenAllocator(const TTovikCssTokenAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(TovikCssAllocateTokens(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { TovikCssFreeTokens(block, count * sizeof(T)); }
    friend bool operator==(const TTovikCssTokenAllocator&, const TTovikCssTokenAllocator&) { return true; }
};

// An owning token list: the list owns its tokens and each component value owns its children, so a
// token tree has exactly one owner. Read-only routines take a TTovikCssTokenSpan, which an owning
// list converts to and which also serves as a non-owning slice of a list.
using TTovikCssTokenList = std::vector<TTovikCssToken, TTovikCssTokenAllocator<TTovikCssToken>>;
using TTovikCssTokenSpan = std::span<const TTovikCssToken>;

class TTovikCssToken {
public:
    int32_t Kind = kTovikCssEof;
    // The numeric value of number, percentage and dimension tokens (a percentage holds the number
    // before "%", so 50% holds 50).
    float Value = 0;
    // Of number and dimension tokens; a percentage always carries cntInteger.
    TTovikCssNumberType NumberType = cntInteger;
    // For hash tokens: the characters after "#" would start an ident sequence (the "id" type flag of
    // CSS Syntax Level 3).
    bool IsId = false;

private:
    // Text and Repr (see below) as offsets and sizes in m_store, placed around Children so that a
    // token takes 40 bytes. A Text of kLongText bytes or more is kept as an offset and a size in the
    // store, at m_textOffset (see BindLongText).
    static constexpr uint16_t kLongText = 0xFFFF;
    uint16_t m_textSize = 0;
    uint32_t m_textOffset = 0;
    TTovikCssTextStore* m_store = nullptr;

public:
    // The contents of a component value (Kind below -99); null for every other token.
    std::unique_ptr<TTovikCssTokenList> Children;

private:
    uint32_t m_reprOffset = 0;
    uint32_t m_reprSize = 0;

public:
    // A token of kind, without texts; a component value kind gets an empty child list.
    explicit TTovikCssToken(int32_t kind = kTovikCssEof);
    // A token of kind with its Text (copied; Repr stays empty).
    TTovikCssToken(int32_t kind, std::string_view text);
    // A numeric token: number, percentage or dimension (whose unit is text).
    TTovikCssToken(int32_t kind, TTovikCssNumberType numberType, std::string_view text, float value);
    ~TTovikCssToken();

    // Tokens move; copies are explicit (Clone), since a copy of a component value copies its tree.
    TTovikCssToken(TTovikCssToken&& other) noexcept;
    TTovikCssToken& operator=(TTovikCssToken&& other) noexcept;
    TTovikCssToken(const TTovikCssToken&) = delete;
    TTovikCssToken& operator=(const TTovikCssToken&) = delete;

    // The ident, function or at-keyword name, the unit of a dimension, the value of a string or url,
    // the name of a hash; for a function component value its name. Escapes are already decoded.
    // Empty for other tokens.
    std::string_view Text() const { return m_textSize == kLongText ? LongText() : View(m_textOffset, m_textSize); }
    // The exact source text the token was made from (after preprocessing).
    std::string_view Repr() const { return View(m_reprOffset, m_reprSize); }
    // Replace Text or Repr with a copy of text.
    void SetText(std::string_view text);
    void SetRepr(std::string_view repr);

    bool IsComponentValue() const { return Kind < -99; }

    // The storage the token's texts lie in, which it shares with the other tokens of its
    // tokenization and their copies; null when it has no texts. For counting memory.
    const void* TextStorage() const { return m_store; }
    // The bytes that storage holds.
    std::size_t TextStorageBytes() const;

    // For an ident token its Text in ASCII lower case, except that a Text beginning with "--" is
    // returned as it is; the empty text for every other kind.
    std::string Ident() const;

    // A plain token gives its Repr; a function gives its Text, "(", its children's representation
    // and ")"; a block gives its opening character, its children's representation and the matching
    // closing character. With withSpaces the children are joined as by TovikCssGetRepr.
    std::string GetRepr(bool withSpaces = false) const;
    // Appends the same text to out.
    void AppendRepr(std::string& out, bool withSpaces = false) const;

    // A deep copy: kind, texts, value, number type, id flag and, for component values, copies of
    // all children. The copy shares the text storage.
    TTovikCssToken Clone() const;
    // Appends a deep copy to list.
    void CloneTo(TTovikCssTokenList& list) const;

private:
    friend class TTovikCssTokenizer;

    // Points Text and Repr into store, which the token then holds (both empty with a null store). A
    // Text of kLongText bytes or more takes TTovikCssTextStore::kSpanSize bytes of the store's room.
    void Bind(TTovikCssTextStore* store, std::string_view text, std::string_view repr);
    void BindLongText(uint32_t offset, std::size_t size);
    std::string_view LongText() const;
    std::string_view View(uint32_t offset, uint32_t size) const;
    void StoreTexts(std::string_view text, std::string_view repr);
    // Makes copy a deep copy of this token.
    void CopyTo(TTovikCssToken& copy) const;
    void CopyChildrenTo(TTovikCssToken& copy) const;
};

// One tokenization of one text. The text is preprocessed (see PreprocessCssInput) and, since tokens
// slice it, ill-formed UTF-8 in it is repaired to U+FFFD one maximal subpart at a time, so every
// Text and Repr is well-formed UTF-8. A text of more than kTovikCssMaxInput bytes, as given or once
// preprocessed and repaired, is refused whole: it gives no tokens, as the empty text does, and a
// text too long to start with is not read at all. (Token texts are 32-bit offsets into one store
// that holds the text and its decoded escapes; the limit keeps them in range.)
//
// Numbers are converted by their digits, never by the C library: at most 18 significant digits are
// accumulated (leading zeros do not count), further integer digits only raise the decimal exponent
// and further fraction digits are ignored; exponent digits stop counting at 1,000. With the
// resulting decimal exponent n, n above 30 gives +-1e30, n below -60 gives 0, and otherwise the value
// is limited to 1e30 in magnitude; a zero mantissa gives 0.
inline constexpr std::size_t kTovikCssMaxInput = std::size_t(1) << 30;

class TTovikCssTokenizer {
public:
    // maxInput lowers the limit on the text (tests reach it so without a gigabyte of text); it is
    // never raised above kTovikCssMaxInput.
    explicit TTovikCssTokenizer(std::string_view text, std::size_t maxInput = kTovikCssMaxInput);
    ~TTovikCssTokenizer();
    TTovikCssTokenizer(const TTovikCssTokenizer&) = delete;
    TTovikCssTokenizer& operator=(const TTovikCssTokenizer&) = delete;

    // Consumes tokens until the end of the input; the list belongs to the caller.
    TTovikCssTokenList Tokenize();

private:
    // Fills token with the next token; false (token untouched) at the end of the input.
    bool ConsumeTokenInto(TTovikCssToken& token);

    // The next code point; 0 at the end, where the position stays. UnconsumeChar goes back to
    // exactly where the last ConsumeChar started, whatever bytes that read covered.
    uint32_t ConsumeChar();
    void UnconsumeChar();

    // Byte-level tests of what starts at a position. They see the same thing as tests of code
    // points: the input is well-formed UTF-8, so a byte of 0x80 or above belongs to a code point of
    // 0x80 or above, and the NUL padding stands for the end.
    bool StartsIdentAt(std::size_t position) const;
    bool StartsNumberAt(std::size_t position) const;
    bool StartsEscapeAt(std::size_t position) const;

    void ConsumeNumeric(TTovikCssToken& token);
    void ConsumeIdentLike(TTovikCssToken& token);
    void ConsumeString(TTovikCssToken& token, char quote);
    // Sets the kind of a url token and returns its text.
    std::string_view ConsumeUrl(TTovikCssToken& token);
    void ConsumeBadUrlRemnants();
    float ConsumeNumber(TTovikCssNumberType& numberType);
    // Consumes an ident sequence; the result views the input or a decoded text kept in the store.
    std::string_view ConsumeIdentSequence();
    std::string_view ConsumeEscapedIdentSequence(std::size_t begin);
    // Keeps the decoded text of a token in the store and returns its view.
    std::string_view KeepDecoded();
    // Appends the code point of the escape whose backslash was just consumed (out may be null).
    void ConsumeEscape(std::string* out);

    // The preprocessed text followed by three NUL bytes, so that every look-ahead of up to three
    // characters may read past the end without a bounds check.
    TTovikCssTextStore* m_store;
    const char* Input;
    std::size_t Length;          // without the three NULs
    std::size_t Position;        // 0-based offset of the next character
    std::size_t m_lastStart = 0; // where the last ConsumeChar started
    std::string m_decoded;       // scratch for texts with escapes
};

// Tokenizes text; the list belongs to the caller.
TTovikCssTokenList TovikCssTokenize(std::string_view text);

// The representations of count tokens from the 0-based index start (a negative count runs to the
// end of the list), concatenated; with withSpaces one space follows each token and the final space
// is removed.
std::string TovikCssGetRepr(TTovikCssTokenSpan list, std::size_t start = 0, std::ptrdiff_t count = -1,
                            bool withSpaces = false);

// When the text holds no NUL, form feed or carriage return it is returned as it is. Otherwise each
// NUL becomes U+FFFD, each form feed and carriage return a line feed, and a carriage return followed
// by a line feed one line feed.
std::string PreprocessCssInput(std::string_view text);

// The closing bracket of "(", "[" or "{"; any other character unchanged.
constexpr char32_t MirrorBracket(char32_t c) {
    return c == '(' ? U')' : c == '[' ? U']' : c == '{' ? U'}' : c;
}

// Storage for token texts, shared by the tokens that point into it and counted by them. Callers
// never use it directly.
class TTovikCssTextStore {
public:
    explicit TTovikCssTextStore(std::string&& text) : m_text(std::move(text)) {}
    TTovikCssTextStore(const TTovikCssTextStore&) = delete;
    TTovikCssTextStore& operator=(const TTovikCssTextStore&) = delete;

    const char* Data() const { return m_text.data(); }
    const std::string& Text() const { return m_text; }
    // Appends an extra text (a decoded token text) and returns its view. The text was reserved
    // for: the storage does not move, so earlier views stay valid.
    std::string_view Keep(std::string_view text) {
        const std::size_t offset = m_text.size();
        m_text.append(text);
        return std::string_view(m_text).substr(offset);
    }
    // Appends a text's offset and size (kSpanSize bytes, reserved for like a kept text) and returns
    // where they stand; Span reads them back.
    static constexpr std::size_t kSpanSize = 8;
    uint32_t KeepSpan(uint32_t offset, uint32_t size);
    std::string_view Span(uint32_t at) const;

    void AddRef() { ++m_refs; }
    void Release() {
        if (--m_refs == 0)
            delete this;
    }

private:
    ~TTovikCssTextStore() = default;

    uint32_t m_refs = 1;
    std::string m_text;
};

// The token operations that every list operation runs, inline for the tokenizer's and the parser's
// sake.

inline std::size_t TTovikCssToken::TextStorageBytes() const {
    return m_store != nullptr ? sizeof(TTovikCssTextStore) + m_store->Text().capacity() : 0;
}

inline TTovikCssToken::TTovikCssToken(int32_t kind) : Kind(kind) {
    if (IsComponentValue())
        Children = std::make_unique<TTovikCssTokenList>();
}

inline TTovikCssToken::~TTovikCssToken() {
    if (m_store)
        m_store->Release();
}

inline TTovikCssToken::TTovikCssToken(TTovikCssToken&& other) noexcept
    : Kind(other.Kind), Value(other.Value), NumberType(other.NumberType), IsId(other.IsId),
      m_textSize(other.m_textSize), m_textOffset(other.m_textOffset), m_store(other.m_store),
      Children(std::move(other.Children)), m_reprOffset(other.m_reprOffset), m_reprSize(other.m_reprSize) {
    other.m_store = nullptr;
    other.m_textSize = other.m_reprSize = 0;
}

inline TTovikCssToken& TTovikCssToken::operator=(TTovikCssToken&& other) noexcept {
    if (this != &other) {
        if (m_store)
            m_store->Release();
        Kind = other.Kind;
        Value = other.Value;
        NumberType = other.NumberType;
        IsId = other.IsId;
        m_textOffset = other.m_textOffset;
        m_textSize = other.m_textSize;
        m_reprOffset = other.m_reprOffset;
        m_reprSize = other.m_reprSize;
        m_store = other.m_store;
        Children = std::move(other.Children);
        other.m_store = nullptr;
        other.m_textSize = other.m_reprSize = 0;
    }
    return *this;
}

[[gnu::always_inline]] inline void TTovikCssToken::Bind(TTovikCssTextStore* store, std::string_view text,
                                                        std::string_view repr) {
    if (store != m_store) {
        if (store)
            store->AddRef();
        if (m_store)
            m_store->Release();
        m_store = store;
    }
    const char* base = store ? store->Data() : nullptr;
    m_reprOffset = repr.empty() ? 0 : static_cast<uint32_t>(repr.data() - base);
    m_reprSize = static_cast<uint32_t>(repr.size());
    const uint32_t textOffset = text.empty() ? 0 : static_cast<uint32_t>(text.data() - base);
    if (text.size() >= kLongText) {
        BindLongText(textOffset, text.size());
        return;
    }
    m_textOffset = textOffset;
    m_textSize = static_cast<uint16_t>(text.size());
}

inline std::string_view TTovikCssToken::View(uint32_t offset, uint32_t size) const {
    if (size == 0)
        return {};
    return std::string_view(m_store->Data() + offset, size);
}

inline void TTovikCssToken::CopyTo(TTovikCssToken& copy) const {
    copy.Kind = Kind;
    copy.Value = Value;
    copy.NumberType = NumberType;
    copy.IsId = IsId;
    if (m_store != copy.m_store) {
        if (m_store)
            m_store->AddRef();
        if (copy.m_store)
            copy.m_store->Release();
        copy.m_store = m_store;
    }
    copy.m_textOffset = m_textOffset;
    copy.m_textSize = m_textSize;
    copy.m_reprOffset = m_reprOffset;
    copy.m_reprSize = m_reprSize;
    if (Children)
        CopyChildrenTo(copy);
}

inline void TTovikCssToken::CloneTo(TTovikCssTokenList& list) const {
    CopyTo(list.emplace_back(kTovikCssEof));
}
