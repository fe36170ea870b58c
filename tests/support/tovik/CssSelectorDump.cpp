/*
 * Turns a parsed selector back into text by following its Left links recursively, so the leftmost
 * compound is written first. Each compound is its tag followed by its simple selectors. Selector
 * lists nested in pseudo-classes go back through the list dump, so nesting of any depth uses the
 * same notation.
 */
#include "CssSelectorDump.h"

#include "Tovik.StringId.h"

namespace {

// A simple selector as text, close to CSS: attribute values are quoted with " i" for a
// case-insensitive compare; nth pseudo-classes show (A,B) and their "of" list; :where() is shown
// as such although it is stored under the name is.
std::string DumpSimple(const TTovikAttrSelector& simple) {
    const std::string& name = TovikStr(simple.Name);
    switch (simple.SelectType) {
    case astClass:
        return "." + name;
    case astId:
        return "#" + name;
    case astAttribute: {
        std::string out = "[" + name;
        // A zero matcher is a bare presence test such as [href]. '=' adds no extra character,
        // while '~' gives [rel~="x"].
        if (simple.Matcher != 0)
            out += (simple.Matcher == '=' ? std::string() : std::string(1, char(simple.Matcher))) + "=\"" +
                   simple.Value + "\"" + (simple.CaseInsensitive ? " i" : "");
        return out + "]";
    }
    case astPseudoElement:
        return "::" + name;
    case astPseudoClass:
        break;
    }
    std::string out = ":" + (simple.IsWhere ? std::string("where") : name);
    // The nth names are tested first because they can carry a selector list too. A of 2 and B of 1
    // give ":nth-child(2,1)".
    if (name.starts_with("nth-"))
        out += "(" + std::to_string(simple.A) + "," + std::to_string(simple.B) +
               (simple.Selectors ? " of " + TovikSelectorListDump(*simple.Selectors) : "") + ")";
    else if (simple.Selectors)
        out += "(" + TovikSelectorListDump(*simple.Selectors) + ")";
    else if (simple.SelectType == astPseudoClass && simple.Name == tsid_lang)
        out += "(" + simple.Value + ")";
    return out;
}

} // namespace

std::string TovikSelectorDump(const TTovikCssSelector& selector) {
    std::string compound;
    // The star is dropped when simple selectors follow, so "*.a" and ".a" both read ".a".
    if (selector.Compound->Tag != g_tovikStarId || selector.Compound->Attrs.empty())
        compound = TovikStr(selector.Compound->Tag);
    for (const auto& simple : selector.Compound->Attrs)
        compound += DumpSimple(*simple);
    if (!selector.Left)
        return compound;
    const std::string combinator =
        selector.Combinator == kTovikCombinatorDescendant ? " " : " " + std::string(1, char(selector.Combinator)) + " ";
    // For "a > b c" this selector holds c with the descendant combinator, and Left holds "a > b".
    return TovikSelectorDump(*selector.Left) + combinator + compound;
}

std::string TovikSelectorListDump(const TTovikCssSelectorList& list) {
    std::string out;
    for (const auto& selector : list)
        out += (out.empty() ? "" : ", ") + TovikSelectorDump(*selector);
    return out;
}
