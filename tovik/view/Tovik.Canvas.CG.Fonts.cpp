// The alias table, the family check, the weight table and fontconfig's face matching.
#include "Tovik.Canvas.CG.Fonts.h"

#include "Tovik.Utils.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct TFontAlias {
    std::string_view MacName;
    std::string_view Families;
};

// Menlo is drawn from DejaVu Sans Mono's outlines, and Liberation Sans and Liberation Serif have
// the advance widths of Helvetica's and Times's metric twins (Arial, Times New Roman), so text keeps
// about the widths it was designed for.
constexpr TFontAlias kFontAliases[] = {
    {"Helvetica", "Liberation Sans,sans-serif"},
    {"Times", "Liberation Serif,serif"},
    {"Menlo", "DejaVu Sans Mono,Liberation Mono,monospace"},
    {"Apple Chancery", "cursive"},
    {"Papyrus", "fantasy"},
};
constexpr std::string_view kSystemUiFamilies = "system-ui,DejaVu Sans,sans-serif";

constexpr float kWeightTraits[9] = {-0.8f, -0.6f, -0.4f, 0.0f, 0.23f, 0.3f, 0.4f, 0.56f, 0.62f};

using TPattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// A pattern holding each family of the comma-separated list in order.
TPattern FamilyPattern(std::string_view families) {
    TPattern pattern(FcPatternCreate(), &FcPatternDestroy);
    if (pattern == nullptr)
        return pattern;
    std::size_t start = 0;
    while (start <= families.size()) {
        std::size_t comma = families.find(',', start);
        if (comma == std::string_view::npos)
            comma = families.size();
        const std::string family(TovikTrimBlanks(families.substr(start, comma - start)));
        if (!family.empty())
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        start = comma + 1;
    }
    return pattern;
}

int32_t CssWeight(double fontconfigWeight) {
    const double weight = FcWeightToOpenTypeDouble(fontconfigWeight);
    return weight < 0 ? 400 : int32_t(std::lround(std::clamp(weight, 1.0, 1000.0)));
}

bool FaceHasFamily(FcPattern* face, std::string_view family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (TovikEqualI(reinterpret_cast<const char*>(name), family))
            return true;
    return false;
}

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVIK_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TOVIK_LEAK_CHECKED 1
#endif

#ifdef TOVIK_LEAK_CHECKED
// fontconfig points from a pattern to its elements by an offset, not by a pointer, so the leak
// checker cannot see that a live pattern (held by fontconfig's configuration or by Pango's caches
// at exit) owns them and reports them as leaked. Memory that fontconfig allocates is left out of the
// leak report of every program that draws text; the sanitizer runtime asks for this list at start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

std::string_view TovikFontAlias(std::string_view family) {
    if (!family.empty() && family.front() == '.')
        return kSystemUiFamilies;
    for (const TFontAlias& alias : kFontAliases)
        if (TovikEqualI(family, alias.MacName))
            return alias.Families;
    return {};
}

bool CheckCGFont(std::string_view name) {
    if (!TovikFontAlias(name).empty())
        return true;
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    TPattern pattern(FcPatternCreate(), &FcPatternDestroy);
    const std::string family(name);
    if (pattern == nullptr ||
        !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())))
        return false;
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                        &FcObjectSetDestroy);
    if (objects == nullptr)
        return false;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                  &FcFontSetDestroy);
    return fonts != nullptr && fonts->nfont > 0;
}

int32_t TovikWeightClass(int32_t weight) {
    const int64_t weightClass = (int64_t(weight) + 50) / 100;
    return int32_t(std::clamp<int64_t>(weightClass, 1, 9));
}

float TovikWeightTrait(int32_t weightClass) {
    return kWeightTraits[std::clamp(weightClass, 1, 9) - 1];
}

TTovikFontFace TovikMatchFace(std::string_view families, int32_t weight, bool italic) {
    TTovikFontFace face;
    TPattern pattern = FamilyPattern(families);
    if (pattern == nullptr)
        return face;
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPattern match(FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
    if (match == nullptr)
        return face;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return face;
    face.Family = reinterpret_cast<const char*>(family);
    double faceWeight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(match.get(), FC_WEIGHT, 0, &faceWeight) == FcResultMatch)
        face.Weight = CssWeight(faceWeight);
    int slant = FC_SLANT_ROMAN;
    face.Slanted = FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN;
    // A face found under a second family name (DejaVu Sans Light is also DejaVu Sans) is named by
    // the family asked for, when it has it.
    const std::string first(TovikTrimBlanks(families.substr(0, families.find(','))));
    if (!first.empty() && FaceHasFamily(match.get(), first))
        face.Family = first;
    return face;
}

float FontWeightTrait(const TTovikFontFace& face) {
    return TovikWeightTrait(TovikWeightClass(face.Weight));
}

int32_t CreateWeightedFont(const TTovikFontFace& font, int32_t weight) {
    if (font.Family.empty())
        return 0;
    const TTovikFontFace face = TovikMatchFace(font.Family, TovikWeightClass(weight) * 100, false);
    if (face.Family.empty() || !TovikEqualI(face.Family, font.Family))
        return 0;
    if (std::fabs(FontWeightTrait(face) - FontWeightTrait(font)) < 0.01f)
        return 0;
    return face.Weight;
}
