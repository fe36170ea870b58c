// The translation resource "LANGUAGES": the files of resources/lang/ joined at build time, one
// section per language, English first.
#pragma once

#include <string_view>

// The whole resource as UTF-8 text with line feeds.
std::string_view LanguagesResource();
