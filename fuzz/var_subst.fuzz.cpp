// Fuzzes var() substitution and deferred calc() with arbitrary bytes. The input is split at its first
// two "|" into the declarations of a root element, those of its child and a free text; both blocks
// are substituted (the root first, as the document does), the child's deferred calc() values are
// resolved and the free text is substituted for the child. It defends against endless or runaway
// substitution (cycles, references that double what they copy, deep nesting), reads of token lists
// that a re-parse has freed, and a calc context or order override left behind; it checks that
// every stored value keeps an order the block handed out and that a text without "var(" comes back
// unchanged. Exact values are pinned by the unit tests.
#include "FuzzSupport.h"
#include "Tovik.HtmlTag.h"

namespace {

void CheckBlock(const TTovikStyle& style) {
    Check(style.OrderOverride == 0);
    style.ForEachProperty([&style](int32_t id, const TTovikPropertyValue&) {
        Check(style.OrderOf(id) >= 1 && style.OrderOf(id) <= style.OrderCounter);
    });
}

// The text up to the next "|" (or to the end), which the text then loses with the "|".
std::string_view NextPart(std::string_view& text) {
    const std::size_t bar = text.find('|');
    const std::string_view part = text.substr(0, bar);
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string rootDeclarations(NextPart(input));
    const std::string childDeclarations(NextPart(input));
    const std::string text(input);

    TTovikHtmlTag root(nullptr);
    TTovikHtmlTag child(nullptr);
    root.AppendChild(&child);
    root.OwnStyle.Add(rootDeclarations, "root/");
    root.OwnStyle.SubstVars(&root);
    CheckBlock(root.OwnStyle);

    child.OwnStyle.Add(childDeclarations, "page/");
    child.OwnStyle.SubstVars(&child);
    CheckBlock(child.OwnStyle);
    child.OwnStyle.ResolveCalc({16, 10, 8, 8, 800, 600});
    CheckBlock(child.OwnStyle);
    Check(CurrentCalcContext == nullptr);

    const std::string resolved = TovikResolveCssVars(text, &child);
    if (text.find('(') == std::string::npos)
        Check(resolved == text);
    return 0;
}
