/*
 * Copies the joined translations and the logo images into the resource registry under their names,
 * where later lookups find them.
 */
#include "VantrelResources.h"

#include "Platform.RcData.h"
#include "VantrelLanguages.h"

#include <vector>

void RegisterVantrelResources() {
    const std::string_view languages = LanguagesResource();
    RegisterRcData("LANGUAGES", std::vector<uint8_t>(languages.begin(), languages.end()));
    for (const TNamedResource& logo : LogoResources())
        RegisterRcData(logo.Name, std::vector<uint8_t>(logo.Bytes.begin(), logo.Bytes.end()));
}
