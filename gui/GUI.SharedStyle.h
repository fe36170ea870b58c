// The windowed program's shared style: its colour tokens for light and dark appearance, written as
// CSS custom properties that follow the document's colour scheme, and the base style sheet of its
// small documents.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum TStyleToken : uint8_t {
    stAccent,
    stSystemAccent,
    stLink,
    stTrack,
    stPill,
    stOrange,
    stOrangeInk,
    stRed,
    stFillInfo,
    stFillGood,
    stFillBad,
    stFillDim,
    stChip,
    stNoteInk,
    stPlainBg,
    stPlainBd,
    stAttnBg,
    stAttnBd,
    stGoodBg,
    stGoodBd,
    stBadBg,
    stBadBd,
};

// A token's custom-property name (without "--") and its light and dark colours as 0xRRGGBB.
struct TStyleTokenDef {
    std::string_view Name;
    uint32_t Light;
    uint32_t Dark;
};

// The tokens in TStyleToken order.
extern const std::array<TStyleTokenDef, 22> StyleTokens;

// The token sheet: an "html" rule with every token's light colour ("--accent:#4f8a00;"), then the
// same with the dark colours inside "@media (prefers-color-scheme: dark){...}". Made once.
const std::string& TokenCss();

// The base style sheet of the program's documents.
const std::string& BaseCss();
