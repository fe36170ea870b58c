// The windowed program's resources: the translations and the logos, carried inside the program
// and put into the resource registry at start-up, where the translator and the HTML views find
// them by name ("LANGUAGES"; a logo under its icon name, such as "chrome", and the program's own
// icon under "vantrel").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// A named block of bytes.
struct TNamedResource {
    std::string_view Name;
    std::span<const uint8_t> Bytes;
};

// The logos as PNG files of 128 x 128 pixels, from resources/logos.
std::span<const TNamedResource> LogoResources();

// Registers "LANGUAGES" and every logo in the registry (Platform.RcData).
void RegisterVantrelResources();
