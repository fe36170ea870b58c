/*
 * Parses a style sheet or selector from text and then finishes it by hand: the sheet is sorted and
 * its media queries evaluated, the selector gets its specificity.
 */
#include "ElementTree.h"

#include "FakeContainer.h"
#include "Tovik.CssParser.h"

std::unique_ptr<TTovikStylesheet> MakeSheet(std::string_view css, TTovikDocumentMode mode) {
    auto sheet = std::make_unique<TTovikStylesheet>();
    sheet->ParseCssStylesheet(css, "", mode, nullptr, true);
    sheet->SortSelectors();
    TFakeContainer screen;
    TTovikMediaFeatures features;
    screen.GetMediaFeatures(features);
    sheet->ApplyMediaFeatures(features);
    return sheet;
}

std::unique_ptr<TTovikCssSelector> MakeSelector(std::string_view text, TTovikDocumentMode mode) {
    TTovikCssSelectorList list =
        TovikParseSelectorList(TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize), 0, mode);
    // An empty list gives null; selectors after the first are dropped.
    if (list.empty())
        return nullptr;
    list.front()->CalcSpecificity();
    return std::move(list.front());
}
