// Media queries: media query lists (the prelude of @media, the media attribute of style and link
// elements) parsed into a tree of objects and evaluated against the media features the host fills
// in, with the three-valued logic of Media Queries Level 4 (true, false, unknown). Anything that
// cannot be understood inside parentheses is unknown, and unknown never makes a query match, not
// even under "not".
//
// Seventeen features are supported: width, height, aspect-ratio, orientation, prefers-color-scheme,
// hover, any-hover, pointer, any-pointer, prefers-reduced-motion, resolution, color, color-index,
// monochrome, device-width, device-height and device-aspect-ratio; with the min-/max- prefixes, the
// range syntax ("width > 500px", "400px <= width < 800px") and the boolean context ("(hover)").
// The media types are "all;print;screen;tty;tv;projection;handheld;braille;embossed;aural;speech",
// coded 1 to 11 (0 for a name that is not a media type); only all, print and screen ever match.
//
// InitSupportedFeatures builds the table of supported features (after the known names, since it
// interns keyword ids) and FinalizeSupportedFeatures frees it; both are called from
// TovikInitialize and TovikFinalize.
#pragma once

#include "Tovik.CssTokenizer.h"
#include "Tovik.StringId.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TTovikTrilean : uint8_t { tlFalse, tlTrue, tlUnknown };

// The operator codes of a media feature test.
inline constexpr int32_t kMfOpNone = 0;
inline constexpr int32_t kMfOpLess = '<';       // 60
inline constexpr int32_t kMfOpEqual = '=';      // 61
inline constexpr int32_t kMfOpGreater = '>';    // 62
inline constexpr int32_t kMfOpLessEqual = 1;    // <=
inline constexpr int32_t kMfOpGreaterEqual = 2; // >=
inline constexpr int32_t kMfOpNotEqual = 3;     // made only by the boolean context

// The media type codes; TTovikMediaFeatures::MediaType uses the same ones.
inline constexpr uint8_t kMediaTypeAll = 1;
inline constexpr uint8_t kMediaTypePrint = 2;
inline constexpr uint8_t kMediaTypeScreen = 3;

// One feature test. With Op2 = kMfOpNone the test is "feature Op1 Value1"; with Op2 set it is
// "Value1 Op1 feature and feature Op2 Value2". Lengths are held in CSS pixels, resolutions in dots
// per CSS inch, ratios as their quotient and keywords as interned ids.
class TTovikMediaFeature {
public:
    std::string Name; // lower case, without a min- or max- prefix
    float Value1 = 0;
    float Value2 = 0;
    int32_t Op1 = kMfOpNone;
    int32_t Op2 = kMfOpNone;
    // A length in vw, vh, vmin or vmax keeps its number with its unit here, and is resolved against
    // the features' Width and Height when it is tested; cssUnitsNone for a converted value.
    TTovikCssUnits Unit1 = cssUnitsNone;
    TTovikCssUnits Unit2 = cssUnitsNone;

    // Takes the feature's current value from features and tests it; false for a name that is not
    // supported and for an aspect ratio of a zero-sized viewport or screen.
    bool Check(const TTovikMediaFeatures& features) const;
};

enum TTovikMediaInParensKind : uint8_t { mipFeature, mipCondition, mipUnknown };

class TTovikMediaCondition;

// A parenthesised test: a feature, a nested condition, or something not understood (unknown).
class TTovikMediaInParens {
public:
    TTovikMediaInParensKind Kind = mipUnknown;
    std::unique_ptr<TTovikMediaFeature> Feature;
    std::unique_ptr<TTovikMediaCondition> Condition;

    TTovikMediaInParens();
    ~TTovikMediaInParens();

    TTovikTrilean Check(const TTovikMediaFeatures& features) const;
};

// "not" with one item, or items joined by "and" or by "or".
class TTovikMediaCondition {
public:
    int32_t Op = tsid_and; // tsid_not, tsid_and or tsid_or
    std::vector<std::unique_ptr<TTovikMediaInParens>> Items;

    TTovikTrilean Check(const TTovikMediaFeatures& features) const;
};

class TTovikMediaQuery {
public:
    bool Negated = false;  // the query began with "not"
    int32_t MediaType = 0; // the media type code; 0 for a name that is not a media type
    std::unique_ptr<TTovikMediaCondition> Condition;

    TTovikTrilean Check(const TTovikMediaFeatures& features) const;
};

// A comma-separated list of media queries; an empty list matches everything.
class TTovikMediaQueryList {
public:
    std::vector<std::unique_ptr<TTovikMediaQuery>> Queries;

    // Tokenizes text and parses it. Never null.
    static std::unique_ptr<TTovikMediaQueryList> ParseFromString(std::string_view text);
    // Parses tokens (flat or already built into component values; they are not changed). A query
    // that fails to parse becomes one that never matches, so the rest of the list still counts.
    // Never null.
    static std::unique_ptr<TTovikMediaQueryList> Parse(TTovikCssTokenSpan tokens);

    // True for an empty list, otherwise when some query is true (unknown counts as false).
    bool Check(const TTovikMediaFeatures& features) const;
    bool IsEmpty() const { return Queries.empty(); }
};

// All the query lists in force for one style rule (every enclosing @media and the style sheet's
// media attribute), with the cached result of the last evaluation.
class TTovikMediaQueryListList {
public:
    // Appends a list that this object owns.
    void Add(std::unique_ptr<TTovikMediaQueryList> list);
    // Appends a list owned elsewhere (by the style sheet that holds this list-list), which must
    // outlive this object.
    void AddShared(TTovikMediaQueryList* list);
    // Hands the lists this object owns over to the caller (a style sheet adopting the list-list);
    // they stay in Lists, which from then on only refers to them.
    std::vector<std::unique_ptr<TTovikMediaQueryList>> ReleaseLists();

    const std::vector<TTovikMediaQueryList*>& Lists() const { return m_lists; }

    // True when every list checks true (an empty list-list is true), evaluated afresh.
    bool Check(const TTovikMediaFeatures& features) const;
    // The result of the last ApplyMediaFeatures; false before the first.
    bool IsUsed() const { return m_isUsed; }
    // Evaluates, stores the result and returns whether it differs from the previous one.
    bool ApplyMediaFeatures(const TTovikMediaFeatures& features);

private:
    std::vector<TTovikMediaQueryList*> m_lists;
    std::vector<std::unique_ptr<TTovikMediaQueryList>> m_owned;
    bool m_isUsed = false;
};

void InitSupportedFeatures();
void FinalizeSupportedFeatures();
