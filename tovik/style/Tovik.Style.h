// The style layer's declaration handling and CSS value parsers: declaration blocks, which hold the
// specified values of one declaration list keyed by property id and store them through the cascade
// rule; the property dispatch that turns each declaration's tokens into stored values, with the
// shorthand parsers; the substitution of var() references with the custom properties of an element
// and its ancestors, and the parsing of calc() values that wait for the sizes of font- and
// viewport-relative units; the property keyword and shorthand tables; the parsers of whole property groups
// (background positions and sizes, borders, the one-to-four-value box lists, the font shorthand's
// parts); and the single-value parsers that turn one token (or the child tokens of one function)
// into a URL, a TTovikCssLength (keyword, number, percentage, length, calc() value or
// min()/max()/clamp() value), an angle, a keyword index or a colour.
//
// Every parser returns a success flag and never raises on bad input; its outputs are written only on
// success (TovikParseUrl empties its output first). Parsed numbers are clamped as they are read:
// plain numbers to +-1,000,000,000, lengths and percentages to +-10,000,000. Invalid declaration
// values store nothing and are never reported; a shorthand stores all of its longhands or none.
// Parsers that read token lists expect the caller to have removed the whitespace tokens.
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.CssTokenizer.h"
#include "Tovik.Keywords.h"
#include "Tovik.Pool.h"
#include "Tovik.StringId.h"
#include "Tovik.WebColor.h"
#include <unordered_set>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Options of TovikParseCssLength, a bit set.
inline constexpr int32_t kTovikLengthDimension = 1;    // numbers with a unit are accepted
inline constexpr int32_t kTovikLengthPercentage = 2;   // percentages are accepted
inline constexpr int32_t kTovikLengthNumber = 4;       // plain numbers are accepted
inline constexpr int32_t kTovikLengthInteger = 8;      // plain numbers are accepted, integers only
inline constexpr int32_t kTovikLengthNonNegative = 16; // negative values are refused

// The keywords of a background position, in the order of BackgroundPositionPercentages.
inline constexpr std::string_view kTovikPositionKeywords = "left;right;top;bottom;center";
enum TTovikPositionKeyword : int32_t { tpkLeft, tpkRight, tpkTop, tpkBottom, tpkCenter };

// The sizes behind the font- and viewport-relative units of a calc() expression, in CSS pixels.
struct TCalcContext {
    float Em;
    float Rem;
    float Ex;
    float Ch;
    float ViewportWidth;
    float ViewportHeight;
    // Set to true whenever an expression evaluated under the context reads the viewport's size (vw,
    // vh, vmin, vmax), so that the caller knows its result must follow the viewport; may be null.
    bool* ViewportRead = nullptr;
};

// The calc context in force, or null. The units em, rem, ex, ch, vw, vh, vmin and vmax are accepted
// inside calc(), min(), max() and clamp() only while it is set; deferred calc() values are re-parsed
// with it set. Belongs to the thread that does the style work. Set it through TCalcContextScope.
extern const TCalcContext* CurrentCalcContext;

// Puts a copy of a calc context in force for the lifetime of the scope and then restores the context
// that was in force before (normally none), also when an exception passes.
class TCalcContextScope {
public:
    explicit TCalcContextScope(const TCalcContext& context) : m_context(context), m_previous(CurrentCalcContext) {
        CurrentCalcContext = &m_context;
    }
    ~TCalcContextScope() { CurrentCalcContext = m_previous; }
    TCalcContextScope(const TCalcContextScope&) = delete;
    TCalcContextScope& operator=(const TCalcContextScope&) = delete;

private:
    const TCalcContext m_context;
    const TCalcContext* const m_previous;
};

// The token at index, or null when the index lies outside the list.
inline const TTovikCssToken* TovikTokenAt(TTovikCssTokenSpan tokens, std::ptrdiff_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < tokens.size() ? &tokens[index] : nullptr;
}

// The identifier of an ident token in ASCII lower case (a custom-property name as written); the
// empty text for null and for every other kind of token.
std::string TokenIdent(const TTovikCssToken* token);

// The character of a single-character token; 0 for null and for every other token.
char32_t TokenCh(const TTovikCssToken* token);

// A url token gives its text; a function named url or src (any case) whose only child is a string
// gives that string. The text is trimmed of CSS white space. url is emptied first and stays empty
// on failure.
bool TovikParseUrl(const TTovikCssToken* token, std::string& url);

// value limited to [-limit, limit] (a limit within the float range); a NaN passes through.
float ClampFloat(double value, double limit);

// The child tokens of a calc() function: the first complete sum is evaluated (tokens after it are
// not examined) and clamped to +-10,000,000 per part. With nonNegative a result whose parts are both
// 0 or less becomes 0 (50% - 10px survives). A number other than 0 is accepted only with
// numbersAllowed and gives a plain number; every other result is
// TTovikCssLength::CreateCalc(pixels, percent).
bool ParseCalcRanged(TTovikCssTokenSpan tokens, bool nonNegative, bool numbersAllowed, TTovikCssLength& length);

// min, max or clamp in any letter case.
bool IsMathFuncName(std::string_view name);

// min(), max() or clamp() from the function's name and child tokens. The arguments are calc() sums
// separated by commas; each gives a pixel part and a percentage part (a bare number counts as
// pixels). clamp() needs exactly three arguments (MIN, VAL, MAX). min() and max() fold the pure
// pixel arguments into one and the pure percentage arguments into one; more than three arguments
// left after folding fail.
bool TovikParseMathFunction(std::string_view name, TTovikCssTokenSpan tokens, TTovikCssLength& length);

// The general length parser; options are kTovikLength* bits. With a keyword list an identifier in
// it gives TTovikCssLength::PredefValue(index). The number 0 gives 0 px whatever the options (after
// the integer and non-negative tests). calc(), min(), max() and clamp() need the dimension or the
// percentage bit; the non-negative bit limits calc() (ParseCalcRanged) but not the math functions,
// whose values are only known against a reference size.
bool TovikParseCssLength(const TTovikCssToken* token, TTovikCssLength& length, int32_t options,
                         std::string_view keywords = {});

// An angle in degrees: deg, grad, rad or turn in any letter case, the number 0, and with
// percentAllowed a percentage of a full turn.
bool TovikParseAngle(const TTovikCssToken* token, float& degrees, bool percentAllowed);

// An identifier found in the keyword list at index i gives offset + i.
bool TovikParseKeyword(const TTovikCssToken* token, int32_t& value, std::string_view keywords, int32_t offset = 0);

// The length is a keyword whose index is a or b.
inline bool IsOneOfPredef(const TTovikCssLength& length, int32_t a, int32_t b) {
    return length.IsPredefined() && (length.Predef() == a || length.Predef() == b);
}

// A colour: a hash token, a colour name, currentcolor (any case, the current-colour marker), or
// rgb(), rgba(), hsl() or hsla() in the comma form, the space form or a mixture, with the alpha
// after a comma or "/". Components are numbers or percentages (the hue may be an angle) and are
// clamped into range; the results are rounded with halves to even.
bool TovikParseCssColor(const TTovikCssToken* token, TTovikWebColor& color);

// 1 to 4 colours, one per token, into colors; the number of colours, or 0 when the count is out of
// range or a token is no colour (the entries before it are already written).
int32_t Parse1234Colors(TTovikCssTokenSpan tokens, std::array<TTovikWebColor, 4>& colors);

// A colour, or the identifier auto or currentcolor, both of which give the current-colour marker.
bool ParseTextDecorationColor(const TTovikCssToken* token, TTovikWebColor& color);

// A background position of one or two values from tokens[position] (whitespace already removed):
// lengths, percentages or the keywords left, right, top, bottom and center, a keyword pair in
// either order. One value leaves the other axis at center. With keywordsToPercent a keyword becomes
// its percentage; otherwise it stays a keyword of kTovikPositionKeywords. On success position moves
// past the values read; on failure nothing changes. Three- and four-value positions with edge
// offsets are not supported: their first two tokens are read as a position.
bool TovikParseBgPosition(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssLength& x, TTovikCssLength& y,
                          bool keywordsToPercent);

// ---- Property keyword and shorthand tables ----

// The keyword lists are the constants kTovik<Name>Keywords of Tovik.Keywords.h.

// Property id to keyword list; the lists are the constants above.
using TTovikValidValuesMap = std::unordered_map<int32_t, std::string_view>;
// Shorthand id to its longhand ids in their stored order.
using TTovikShorthandMap = std::unordered_map<int32_t, std::vector<int32_t>>;

// The tables, or null before InitStyleTables and after FinalizeStyleTables.
const TTovikValidValuesMap* ValidValuesMap();
const TTovikShorthandMap* ShorthandMap();

// The keyword list of a property; the empty text when it has none.
std::string_view TovikGetValidValues(int32_t id);
// The longhands of a shorthand of the shorthand map, or null when id is none of them.
const std::vector<int32_t>* TovikGetShorthandLonghands(int32_t id);

// Builds the keyword table, then the shorthand map; FinalizeStyleTables frees them in that order.
// Both are called from TovikInitialize and TovikFinalize, after the known names exist.
void InitStyleTables();
void FinalizeStyleTables();

// ---- Stored values ----

enum TTovikPropertyKind : uint8_t {
    pkInvalid,   // no value stored
    pkInherit,   // the declaration said "inherit"
    pkInt,       // IntVal: a keyword index, a bit set or an integer
    pkIntVec,    // IntVec
    pkLength,    // LengthVal
    pkLengthVec, // LengthVec
    pkFloat,     // FloatVal
    pkColor,     // ColorVal
    pkString,    // StrVal
    pkStringVec, // StringVec
    pkSizeVec,   // SizeVec
    pkTokenVec,  // Tokens, with StrVal holding the base URL of the declaration
};

// The list of a value of a list kind, held apart from the value: most values hold no list, and a
// declaration block holds many values. Made in the current pool, as the blocks' values are.
struct TTovikPropertyLists : TTovikPooled {
    std::vector<int32_t> IntVec;
    std::vector<TTovikCssLength> LengthVec;
    std::vector<std::string> StringVec;
    std::vector<TTovikCssSize> SizeVec;
    bool operator==(const TTovikPropertyLists& other) const {
        return IntVec == other.IntVec && LengthVec == other.LengthVec && StringVec == other.StringVec &&
               SizeVec == other.SizeVec;
    }
};

// The specified value of one property. Only the payload field of its kind is set. The value owns its
// lists, except its token list, which it may share with other values: a token list never changes
// once a value holds it. It moves, and Clone makes a copy with its own lists and the same token
// list.
struct TTovikPropertyValue {
    TTovikPropertyKind Kind = pkInvalid;
    // The declaration carried "!important".
    bool Important = false;
    // A token list that still holds var() and waits for substitution.
    bool HasVar = false;
    // A token list with a calc(), min(), max() or clamp() that uses a font- or viewport-relative unit
    // and waits for the sizes behind those units.
    bool DeferredCalc = false;
    // The cascade order the block gave the value when it stored it (0 in a fresh value).
    int32_t Order = 0;
    int32_t IntVal = 0;
    float FloatVal = 0;
    TTovikCssLength LengthVal;
    TTovikWebColor ColorVal{};
    std::string StrVal;
    // The lists of the kinds pkIntVec, pkLengthVec, pkStringVec and pkSizeVec; null while the value
    // holds none.
    std::unique_ptr<TTovikPropertyLists> Lists;
    // Set in every value of kind pkTokenVec; the values that Clone made of this one, and the blocks
    // that took the same substitution (TTovikVarCache), hold the same list.
    std::shared_ptr<const TTovikCssTokenList> Tokens;

    // The token list; an empty list when the value holds none.
    const TTovikCssTokenList& TokenVec() const;
    // The lists; an empty list when the value holds none.
    const std::vector<int32_t>& IntVec() const { return ListsOrNone().IntVec; }
    const std::vector<TTovikCssLength>& LengthVec() const { return ListsOrNone().LengthVec; }
    const std::vector<std::string>& StringVec() const { return ListsOrNone().StringVec; }
    const std::vector<TTovikCssSize>& SizeVec() const { return ListsOrNone().SizeVec; }
    // The lists for writing, made when the value holds none.
    TTovikPropertyLists& WritableLists();

    TTovikPropertyValue() = default;
    TTovikPropertyValue(TTovikPropertyValue&&) = default;
    TTovikPropertyValue& operator=(TTovikPropertyValue&&) = default;
    TTovikPropertyValue(const TTovikPropertyValue&) = delete;
    TTovikPropertyValue& operator=(const TTovikPropertyValue&) = delete;

    static TTovikPropertyValue Invalid() { return {}; }
    static TTovikPropertyValue Inherit(bool important);
    static TTovikPropertyValue FromInt(int32_t value, bool important);
    static TTovikPropertyValue FromLength(const TTovikCssLength& value, bool important);
    static TTovikPropertyValue FromFloat(float value, bool important);
    static TTovikPropertyValue FromColor(const TTovikWebColor& value, bool important);
    static TTovikPropertyValue FromString(std::string value, bool important);
    static TTovikPropertyValue FromIntVec(std::vector<int32_t>&& value, bool important);
    static TTovikPropertyValue FromLengthVec(std::vector<TTovikCssLength>&& value, bool important);
    static TTovikPropertyValue FromStringVec(std::vector<std::string>&& value, bool important);
    static TTovikPropertyValue FromSizeVec(std::vector<TTovikCssSize>&& value, bool important);
    static TTovikPropertyValue FromTokenVec(TTovikCssTokenList&& value, bool important, bool hasVar);
    static TTovikPropertyValue FromSharedTokens(std::shared_ptr<const TTovikCssTokenList> value, bool important,
                                                bool hasVar);

    // A copy with its own lists (the token list shared); kind, flags, order and the plain fields as
    // they are.
    TTovikPropertyValue Clone() const;
    // Empties the four lists and lets go of the token list.
    void FreeOwnedObjects();
    // The bytes the value's strings, lists and token list take from the system allocator, outside
    // the pool its block lies in; a token list and a text storage that the value shares with others
    // counted whole. Storage already in seen is not counted again; what is counted is added to it.
    std::size_t HeapBytes(std::unordered_set<const void*>& seen) const;
    // Whether the two hold the same value: kind, importance, flags and payload alike, and one token
    // list (the same list, not an equal one). The cascade order is not compared.
    bool SameValue(const TTovikPropertyValue& other) const;

private:
    const TTovikPropertyLists& ListsOrNone() const;
};

// Readies the value tokens of a declaration of property id for the dispatch: a custom property keeps
// the whitespace between its tokens, which belongs to its value (written out again it must not run
// "1px solid" together), and is only trimmed at both ends; every other value loses all of its
// whitespace tokens.
void TovikPrepareValueTokens(int32_t id, TTovikCssTokenList& tokens);

// "-webkit-user-select", "-moz-user-select" and "-ms-user-select" (lower case) become
// "user-select"; every other name is returned unchanged.
std::string_view TovikCanonicalPropertyName(std::string_view name);

// ---- Declaration blocks ----

class TTovikStyleNode;
class TTovikVarCache;

// A declaration block: the specified values of one declaration list (a style rule's body, a style
// attribute, presentational attributes, an anonymous box's style), at most one value per property
// id, stored through the cascade rule: an important value beats a normal one in either arrival
// order, a normal value never replaces an important one, and between values of equal importance the
// higher order wins, a tie going to the newer value. Orders come from the block's counter, which
// every stored value raises by one; merging another block (Combine) stores its values above
// everything stored before, so blocks merged in cascade order, and the style attribute added after
// them, end up with the winning value of each property.
//
// Custom properties ("--" names, case kept) are stored as token lists that keep the whitespace
// between their tokens, as are values that hold var() or a calc() with font- or viewport-relative
// units; those wait for the document layer, which calls SubstVars once the block's element is known
// and ResolveCalc (or ResolveCalcForKey) once the sizes behind the units are. A content value that
// holds a url() is a token list too, which keeps the declaration's base URL in StrVal.
//
// A block holds its values itself, or refers to those of another block (Refer): an element's
// declarations refer to the values of the style rules that matched it, which their style sheet
// keeps, and hold only what is the element's alone (its style attribute, its presentational
// attributes, the values its var() substitutions give), instead of a copy of every rule's values.
// The two kinds of value take part in the cascade rule alike.
class TTovikStyle {
public:
    using TPropertyMap = TTovikPoolIdMap<TTovikPropertyValue>;

    // Property id to the values the block holds itself; the values it refers to (Refer) are kept
    // apart, and an id is among one of the two at most. Written only through StoreProperty and
    // Refer. A block that took another block's values (ShareValues) reads that block's values until
    // either of them writes.
    const TPropertyMap& OwnValues() const { return m_properties != nullptr ? *m_properties : EmptyProperties(); }
    // The number of properties stored, held or referred to, and whether there are none.
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    // Calls visit(id, value) for every stored value, held or referred to, in no particular order.
    void ForEachProperty(const std::function<void(int32_t, const TTovikPropertyValue&)>& visit) const;
    // Whether the two blocks read the same values (one took the other's, and neither wrote since).
    bool SharesValuesWith(const TTovikStyle& other) const {
        return m_properties == other.m_properties && m_references == other.m_references;
    }
    // The map of held values for writing in place: the block's own, copied first when it is shared
    // with another block.
    TPropertyMap& WritableProperties();
    // The stored value of id, held by the block, for writing in place: a value the block refers to
    // is copied in first, with the order the block gave it. id must be stored.
    TTovikPropertyValue& WritableValue(int32_t id);
    // Starts at 0 and only grows between clears.
    int32_t OrderCounter = 0;
    // While not 0, every value stored through AddParsedProperty takes this order and the counter
    // stays (used while a stored value is parsed again in place).
    int32_t OrderOverride = 0;
    // Some stored value has HasVar or DeferredCalc; cleared only by Clear.
    bool HasVars = false;
    bool HasDeferredCalcs = false;

    TTovikStyle() = default;
    TTovikStyle(const TTovikStyle&) = delete;
    TTovikStyle& operator=(const TTovikStyle&) = delete;

    // Removes every value; the counter and both flags go back to 0 and false (the override stays).
    void Clear();

    // Makes this block hold exactly what other holds, its values, counter and flags (as Clear and
    // then Combine(other) would), sharing other's values instead of copying them: the two read
    // one map until either writes, and the one that writes first copies it.
    void ShareValues(const TTovikStyle& other);

    // Adds a declaration list given as text (a style attribute).
    void Add(std::string_view text, std::string_view baseUrl);
    // Adds a declaration list given as component values (the body of a rule); nested rules are
    // ignored.
    void Add(TTovikCssTokenSpan tokens, std::string_view baseUrl);

    // Adds one property whose value is given as text.
    void AddProperty(int32_t id, std::string_view text, std::string_view baseUrl, bool important);
    // The property dispatch: parses the value tokens of one declaration (without "!important"; its
    // whitespace tokens removed, except that a custom property keeps those between its tokens) by
    // the grammar of the property and stores the results. A value that does not match stores
    // nothing; a value that waits for a calc context is stored only when it would parse with one.
    // The tokens stay the caller's.
    void AddProperty(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important);
    // The same for tokens given as a shared list: where the value stays a token list as a whole (a
    // custom property, a value that still waits), the block holds the list itself, not a copy.
    void AddSharedProperty(int32_t id, const std::shared_ptr<const TTovikCssTokenList>& tokens,
                           std::string_view baseUrl, bool important);

    // The stored value of id, or a value of kind pkInvalid. The reference stays valid until the block
    // stores another value for the same id, is cleared or destroyed (a value referred to, while the
    // block that holds it keeps it). Its Order is the one of the block that holds it.
    const TTovikPropertyValue& GetProperty(int32_t id) const;
    // The cascade order this block gave the stored value of id; 0 when none is stored.
    int32_t OrderOf(int32_t id) const;

    // The bytes that the values the block holds itself take from the system allocator (see
    // TTovikPropertyValue::HeapBytes), each token list and text storage counted once.
    std::size_t OwnHeapBytes() const;

    // Merges a deep copy of every value of other, each with this block's counter plus its own order,
    // then raises the counter by other's counter. other is not changed.
    void Combine(const TTovikStyle& other);
    // Merges other as Combine does, but refers to other's values instead of copying them: other
    // must keep them unchanged, and outlive this block or its next Clear, as a style sheet keeps the
    // blocks of its rules.
    void Refer(const TTovikStyle& other);

    // Stores "inherit" for id, or for each longhand when id is a shorthand of the shorthand map.
    void InheritProperty(int32_t id, bool important);

    // Stores a value built by a parser with the next cascade order (or the override).
    void AddParsedProperty(int32_t id, TTovikPropertyValue&& value);

    // The cascade rule: stores value under id with order unless the stored value wins; the loser is
    // freed. HasVars and HasDeferredCalcs follow the value's flags even when it is rejected.
    void StoreProperty(int32_t id, TTovikPropertyValue&& value, int32_t order);

    // Whether the dispatch has a grammar for the property id: a custom property, a keyword property,
    // a property with a value grammar of its own, or an alias of one. Any other id stores nothing
    // but inherit and the token lists that wait for var() or calc() sizes.
    static bool IsDispatchedProperty(int32_t id);

    // Parses one token as a length with the options and keyword list of TovikParseCssLength and
    // stores it; stores nothing when it fails.
    void AddLengthProperty(int32_t id, const TTovikCssToken* token, std::string_view keywords, int32_t options,
                           bool important);
    // Store count (1 to 4) values over the four consecutive ids firstId (top), +1 (right),
    // +2 (bottom), +3 (left): one value on all sides, two as vertical and horizontal, three as top,
    // horizontal and bottom, four in the order top, right, bottom, left.
    void AddFourLengths(int32_t firstId, const std::array<TTovikCssLength, 4>& values, int32_t count, bool important);
    void AddFourInts(int32_t firstId, const std::array<int32_t, 4>& values, int32_t count, bool important);
    void AddFourColors(int32_t firstId, const std::array<TTovikWebColor, 4>& values, int32_t count, bool important);

    // Substitutes the var() references of every value that waits for them with the custom
    // properties of element (its own, else its nearest ancestor's; see TTovikStyleNode) or their
    // fallbacks, and parses the values again in their place in the cascade: what a re-parse stores
    // takes the waiting value's order. A url() that a custom property brings in is resolved against
    // the base URL of the declaration that defined that property. Nothing happens unless HasVars is
    // set. A value whose references cannot all be substituted (a malformed var(), a missing property
    // without fallback, a cycle, more than 65,536 tokens copied in for one value, lists nested more
    // than 256 deep or more than 256 expansions inside each other) keeps waiting and yields no parsed
    // value. A shorthand's waiting value stays stored next to the longhands its re-parse stored.
    // With a cache, a value that an earlier block substituted from the same waiting tokens with the
    // same custom properties takes that block's substituted tokens, and the tokens that the
    // substitutions of the cache's document copy in are bounded as a whole too (see TTovikVarCache).
    void SubstVars(const TTovikStyleNode* element, TTovikVarCache* cache = nullptr);
    // Parses the value of id again with context in force when it waits for one (it holds a calc(),
    // min(), max() or clamp() with font- or viewport-relative units); what the re-parse stores takes
    // the waiting value's place in the cascade.
    void ResolveCalcForKey(int32_t id, const TCalcContext& context);
    // ResolveCalcForKey for every value of the block; nothing unless HasDeferredCalcs is set.
    void ResolveCalc(const TCalcContext& context);

private:
    static const TPropertyMap& EmptyProperties();

    // The values the block refers to, by id, each with the order the block gave it.
    class TReferences;
    // Null while the block holds, or refers to, nothing.
    std::shared_ptr<TPropertyMap> m_properties;
    std::shared_ptr<TReferences> m_references;

    // The references for writing, copied first when they are shared with another block.
    TReferences& WritableReferences();
    // The cascade rule for a value of another block: refers to it under id with order unless the
    // stored value wins; a held value that loses is freed.
    void ReferProperty(int32_t id, const TTovikPropertyValue& value, int32_t order);

    // While a substituted value is parsed again: its tokens as a shared list, which AddTokenList
    // stores instead of a copy when it stores the whole of it.
    static thread_local const std::shared_ptr<const TTovikCssTokenList>* g_sharedSource;

    // Stores tokens as a waiting or custom token list: the shared source when tokens are all of it,
    // else a deep copy.
    void AddTokenList(int32_t id, TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important, bool hasVar,
                      bool deferredCalc);
    // The value dispatch: the row of a property with a value grammar of its own, which reads and
    // stores its value; null when id has none. The rows are the table TValueTable.
    struct TValueCall;
    struct TValueRow;
    struct TValueTable;
    static const TValueRow* FindValueRow(int32_t id);

    // Box shorthands and list-valued background properties.
    void ParseBackground(TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important);
    void ParseBackgroundImage(TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important);
    void ParseKeywordCommaList(int32_t id, TTovikCssTokenSpan tokens, bool important);
    void ParseBackgroundPosition(TTovikCssTokenSpan tokens, bool important);
    void ParseBackgroundSize(TTovikCssTokenSpan tokens, bool important);
    void ParseBorder(TTovikCssTokenSpan tokens, bool important);
    void ParseOutline(TTovikCssTokenSpan tokens, bool important);
    void ParseBorderSide(int32_t id, TTovikCssTokenSpan tokens, bool important);
    // The border shorthand's parts (ParseBorderHelper) stored under three ids.
    void ParseBorderParts(int32_t widthId, int32_t styleId, int32_t colorId, TTovikCssTokenSpan tokens, bool important);
    void ParseBorderRadius(TTovikCssTokenSpan tokens, bool important);
    void ParseListStyle(TTovikCssTokenSpan tokens, std::string_view baseUrl, bool important);

    // Font, text decoration, flex, alignment and grid values.
    void ParseFont(TTovikCssTokenSpan tokens, bool important);
    void ParseTextDecoration(TTovikCssTokenSpan tokens, bool important);
    void ParseTextDecorationLine(TTovikCssTokenSpan tokens, bool important);
    void ParseTextEmphasis(TTovikCssTokenSpan tokens, bool important);
    void ParseTextEmphasisPosition(TTovikCssTokenSpan tokens, bool important);
    void ParseFlex(TTovikCssTokenSpan tokens, bool important);
    void ParseFlexFlow(TTovikCssTokenSpan tokens, bool important);
    void ParseAlignSelf(int32_t id, TTovikCssTokenSpan tokens, bool important);
    void ParseGridTemplate(int32_t id, TTovikCssTokenSpan tokens, bool important);
    void ParseGridLine(int32_t id, TTovikCssTokenSpan tokens, bool important);
};

// ---- var() substitution and deferred calc() ----

// A node of the document tree as var() substitution sees it. The document layer's element classes
// implement it, so that custom properties can be looked up through the tree without the style layer
// knowing those classes: a custom property is taken from the element's own declaration block, else
// from its nearest ancestor that declares it, and the walk up the tree stops at the first node that
// is not an HTML element (a text, comment, script or style node).
class TTovikStyleNode {
public:
    // The parent node, or null for the root.
    virtual const TTovikStyleNode* ParentNode() const = 0;
    // The node's own declaration block when it is an HTML element; null for every other node.
    virtual const TTovikStyle* DeclaredStyle() const = 0;

protected:
    ~TTovikStyleNode() = default;
};

// The substitutions of var() references in the declaration blocks of one styling of a document,
// so that blocks whose waiting value is the same token list (a rule's value, which the blocks it is
// merged into share) and whose references find the same custom property values take one
// substituted token list between them instead of a copy each; and a bound on the tokens that those
// substitutions copy in from custom property values, 2^21 for the styling, on top of the bound of
// each substitution. Past it a value is not substituted: the declaration is invalid at
// computed-value time, as CSS Custom Properties allows for a value that is too long. A substitution
// that the cache gives copies nothing and takes nothing from the bound.
class TTovikVarCache {
public:
    static constexpr int64_t kTokenBudget = int64_t{1} << 21;
    using TSharedTokens = std::shared_ptr<const TTovikCssTokenList>;

    // A custom property that a substitution looked up, and the value it found (null: none).
    struct TLookup {
        int32_t Id;
        TSharedTokens Value;
    };

    // Forgets every substitution and restores the bound, for a new styling.
    void Clear();
    // The tokens that substitutions may still copy in.
    int64_t Budget() const { return m_budget; }
    void Spend(int64_t tokens) { m_budget -= tokens; }

    // The substituted tokens of a value of property id that waits with the list waiting, when an
    // earlier substitution of that list looked up what element finds now; urlLookup is then the
    // lookup whose value brought a URL (-1: none), and lookups the lookups. Null when there is none.
    const TSharedTokens* Find(int32_t id, const TTovikCssTokenList* waiting, const TTovikStyleNode* element,
                              const std::vector<TLookup>*& lookups, int32_t& urlLookup) const;
    // Remembers a substitution of the value of id that waits with the list waiting.
    void Remember(int32_t id, TSharedTokens waiting, std::vector<TLookup> lookups, int32_t urlLookup,
                  TSharedTokens result);

private:
    struct TEntry {
        TSharedTokens Waiting; // held so that no other list takes its address while it is a key
        std::vector<TLookup> Lookups;
        int32_t UrlLookup = -1;
        TSharedTokens Result; // substituted and readied for the dispatch
    };
    struct TKey {
        int32_t Id;
        const TTovikCssTokenList* Waiting;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& key) const;
    };
    // The substitutions kept for each key, at most a few (the last ones made).
    static constexpr std::size_t kEntriesPerKey = 4;
    std::unordered_map<TKey, std::vector<TEntry>, TKeyHash> m_entries;
    int64_t m_budget = kTokenBudget;
};

// The token list that the element, or its nearest ancestor, stores for the custom property id: the
// stored list itself, which its block keeps owning; null when neither the element nor any ancestor
// reached before the first node that is not an HTML element stores a token list for id. A custom
// property declared "inherit" stores no token list, so the lookup goes on at the parent.
const TTovikCssTokenList* TovikGetCustomProperty(const TTovikStyleNode* element, int32_t id);

// text with its var() references substituted with the custom properties of element (or their
// fallbacks), re-serialised without added whitespace, for generated content and serialised SVG. A
// malformed reference, or one to a missing property without fallback, stays as written, and so do
// the references after it in the same list (those of the lists around it are still substituted); a
// cycle, or a run past the limits of TTovikStyle::SubstVars, leaves every reference not yet
// substituted as written. A text that holds no "var(" (in any letter case), or an element that is not
// an HTML element, gives the text unchanged, byte for byte.
std::string TovikResolveCssVars(std::string_view text, const TTovikStyleNode* element);

// Whether any token at any depth is a function named var (any letter case).
bool HasVarFunction(TTovikCssTokenSpan tokens);
// Whether any token at any depth is a url token or a function named url (any letter case).
bool HasUrlToken(TTovikCssTokenSpan tokens);
// Whether any token at any depth is a dimension in em, rem, ex, ch, vw, vh, vmin or vmax (any case).
bool HasCalcContextUnit(TTovikCssTokenSpan tokens);
// Whether a calc(), min(), max() or clamp() (any case) at any depth has such a dimension among its
// arguments: its value depends on the element's font or the viewport.
bool HasDeferredCalc(TTovikCssTokenSpan tokens);

// ---- Property group parsers ----

// The option sets of TovikParseCssLength that the property grammars use. In every set the number 0
// is accepted as 0 px.
inline constexpr int32_t kTovikLengthSetL = kTovikLengthDimension | kTovikLengthPercentage; // either sign
inline constexpr int32_t kTovikLengthSetLPlus = kTovikLengthSetL | kTovikLengthNonNegative;
inline constexpr int32_t kTovikLengthSetDPlus = kTovikLengthDimension | kTovikLengthNonNegative; // no percentage
inline constexpr int32_t kTovikLengthSetNPlus = kTovikLengthSetLPlus | kTovikLengthNumber;       // plain numbers too
inline constexpr int32_t kTovikLengthSetI = kTovikLengthInteger;                                 // an integer

// Routines that take a position read from that index of the list and, on success, move it past
// what they consumed.

// The border width keywords; their widths are BorderWidthValues.
inline constexpr std::string_view kTovikBorderWidthKeywords = "thin;medium;thick";

// A background size: cover or contain on its own (the keyword on both axes), or one or two
// non-negative lengths, percentages or auto (a missing second value is auto).
bool ParseBgSize(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssSize& size);
// A background position (keywords become percentages), then optionally "/" and a size, which must
// follow (on failure the position is left at the "/"). Without a size the size is auto auto.
bool ParseBgPositionSize(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssLength& x, TTovikCssLength& y,
                         TTovikCssSize& size);
// A non-negative length (no percentage) or thin, medium or thick as 1, 3 or 5 px.
bool ParseBorderWidth(const TTovikCssToken* token, TTovikCssLength& width);
// The parts of a border shorthand in any order: at most one width, one style and one colour. The
// defaults are 3 px, none (0) and the current colour; an empty list gives them. Another token or a
// second of a kind fails.
bool ParseBorderHelper(TTovikCssTokenSpan tokens, TTovikCssLength& width, int32_t& style, TTovikWebColor& color);
// One or two lengths with the options (no keywords); one token serves as both.
bool ParseTwoLengths(TTovikCssTokenSpan tokens, TTovikCssLength& first, TTovikCssLength& second, int32_t options);
// 1 to 4 values, one per token, into the array; the number of tokens, or 0 when the count is out of
// range or a token fails.
int32_t Parse1234Lengths(TTovikCssTokenSpan tokens, std::array<TTovikCssLength, 4>& lengths, int32_t options,
                         std::string_view keywords = {});
int32_t Parse1234Keywords(TTovikCssTokenSpan tokens, std::array<int32_t, 4>& values, std::string_view keywords);
int32_t Parse1234BorderWidths(TTovikCssTokenSpan tokens, std::array<TTovikCssLength, 4>& widths);
// normal, bold, bolder or lighter as a keyword length, or a number from 1 to 1000 as a plain number.
bool ParseFontWeight(const TTovikCssToken* token, TTovikCssLength& weight);
// The leading style, variant and weight of the font shorthand: up to three tokens, each normal
// (which sets nothing), a style (oblique counts as italic), a variant (every variant after
// small-caps counts as small-caps) or a weight, at most one of each; reading stops at the first
// other token. The outputs start at normal (0, 0, the keyword normal); true when a token was read.
bool ParseFontStyleVariantWeight(TTovikCssTokenSpan tokens, std::size_t& position, int32_t& style, int32_t& variant,
                                 TTovikCssLength& weight);
// An identifier other than default, initial, inherit and unset (any case).
bool IsCustomIdent(const TTovikCssToken* token);
// A font family list from tokens[start] to the end: comma-separated names, each a single string or
// a run of custom identifiers (joined by single spaces, case kept). The names are joined with
// commas. The font layer splits the list again at every comma and strips one pair of quotes from a
// name that begins with a quote, so a name that holds a comma or a double quote, or begins with an
// apostrophe, is written in double quotes. False, with an empty list, when a name is neither.
bool ParseFontFamily(TTovikCssTokenSpan tokens, std::size_t start, std::string& families);
// The identifier none (the empty URL) or a URL.
bool ParseListStyleImage(const TTovikCssToken* token, std::string& url);
