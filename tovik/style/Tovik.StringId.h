// Small integer ids for every name the engine deals with (tag names, pseudo-classes and
// pseudo-elements, CSS property names, angle units, a few keywords, gradient functions, at-rule
// names, media-query words and media features), so that documents, selectors, the cascade and media
// queries compare integers instead of text.
//
// The 381 known names have fixed ids (TTovikStringId, listed in Tovik.StringId.Names.inc). Every
// other name is interned the first time it is looked up and gets the next free id; ids are never
// released while the engine runs. InitStringIds builds the table and FinalizeStringIds frees it;
// both are called from TovikInitialize and TovikFinalize.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TTovikStringId : int32_t {
#define TOVIK_NAME(name) tsid_##name,
#include "Tovik.StringId.Names.inc"
#undef TOVIK_NAME
};

// The number of known names; interned names get ids from here on.
inline constexpr int32_t kTovikKnownIdCount = 0
#define TOVIK_NAME(name) +1 // NOLINT(bugprone-macro-parentheses): each name adds one to the sum
#include "Tovik.StringId.Names.inc"
#undef TOVIK_NAME
    ;

// The property ids that the SVG presentation attributes map to, in this order.
inline constexpr TTovikStringId TovikSvgPresentationPropIds[6] = {
    tsid_fill, tsid_stroke, tsid_stroke_width, tsid_fill_opacity, tsid_stroke_opacity, tsid_fill_rule};

// The ids of the empty name and of "*", interned right after the known names (381 and 382).
extern int32_t g_tovikEmptyId;
extern int32_t g_tovikStarId;

// The id of a name without regard to ASCII case: a custom property (longer than two bytes and
// beginning with "--") is looked up as written; any other name with A-Z folded to a-z. An unknown
// name is interned.
int32_t TovikId(std::string_view name);

// The id of a name exactly as written; an unknown name is interned. For names whose case matters
// (element ids, attribute names as written).
int32_t TovikIdCS(std::string_view name);

// The name of an id; the empty text for an id below 0 or not handed out yet. The reference stays
// valid until FinalizeStringIds.
const std::string& TovikStr(int32_t id);

// Whether name is a custom property (longer than two bytes, beginning with "--") or, with A-Z
// folded, a known CSS property name. Never interns.
bool TovikIsPropertyName(std::string_view name);

// The text of a known id: its enumerator's name without "tsid_" and with each "_" turned into "-".
std::string EnumToString(TTovikStringId value);

void InitStringIds();
void FinalizeStringIds();
