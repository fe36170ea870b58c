#include "Tovik.Stylesheet.h"

#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <utility>

namespace {

// Conditions nested deeper than this many parentheses are false.
constexpr int32_t kMaxSupportsDepth = 256;

bool SupportsCondition(TTovikCssTokenSpan tokens, int32_t depth);

bool IsIdent(const TTovikCssToken& token, std::string_view lowerName) {
    return token.Kind == kTovikCssIdent && TovikStrEqualNoCase(token.Text(), lowerName);
}

// A declaration "(name: value)" of @supports holds when the property dispatch knows the property
// and stores something for the value.
bool SupportsDeclaration(const TTovikCssToken& name, TTovikCssTokenSpan declaration) {
    if (!TTovikStyle::IsDispatchedProperty(TovikId(TovikCanonicalPropertyName(name.Ident()))))
        return false;
    TTovikStyle block;
    block.Add(declaration, {});
    return !block.Empty();
}

// The contents of parentheses: a declaration "name: value", else a nested condition.
bool SupportsDeclarationOrCondition(TTovikCssTokenSpan children, int32_t depth) {
    std::size_t index = 0;
    TovikCssSkipWhitespace(children, index);
    if (index == children.size())
        return false;
    std::size_t next = index + 1;
    TovikCssSkipWhitespace(children, next);
    if (children[index].Kind == kTovikCssIdent && next < children.size() && children[next].Kind == ':')
        return SupportsDeclaration(children[index], children);
    return SupportsCondition(children, depth + 1);
}

// CSS Conditional Rules Level 3, <supports-in-parens>: a declaration or a nested condition in
// parentheses, or selector(); any other function and any other token is false.
bool SupportsInParens(const TTovikCssToken& token, int32_t depth) {
    if (!token.Children || depth > kMaxSupportsDepth)
        return false;
    const TTovikCssTokenSpan children = *token.Children;
    if (token.Kind == kTovikCssFunction) {
        if (!TovikStrEqualNoCase(token.Text(), "selector"))
            return false;
        // One bad selector empties the list, and so makes the test false.
        return !TovikParseSelectorList(children, 0, tdmNoQuirks).empty();
    }
    if (token.Kind != kTovikCssParenBlock)
        return false;
    return SupportsDeclarationOrCondition(children, depth);
}

// CSS Conditional Rules Level 3, <supports-condition>: "not" and one test, or tests joined by one
// kind of operator. Every operand is evaluated; a malformed condition is false.
bool SupportsCondition(TTovikCssTokenSpan tokens, int32_t depth) {
    std::vector<const TTovikCssToken*> items;
    for (const TTovikCssToken& token : tokens)
        if (token.Kind != kTovikCssWhitespace)
            items.push_back(&token);
    if (items.empty())
        return false;
    if (IsIdent(*items[0], "not")) {
        if (items.size() != 2 || (items[1]->Kind != kTovikCssParenBlock && items[1]->Kind != kTovikCssFunction))
            return false;
        return !SupportsInParens(*items[1], depth);
    }
    if (items.size() % 2 == 0)
        return false;
    bool result = SupportsInParens(*items[0], depth);
    const bool joinedByAnd = items.size() > 1 && IsIdent(*items[1], "and");
    for (std::size_t i = 1; i < items.size(); i += 2) {
        // Mixing "and" with "or" at one level is malformed.
        if (!IsIdent(*items[i], joinedByAnd ? "and" : "or"))
            return false;
        const bool operand = SupportsInParens(*items[i + 1], depth);
        result = joinedByAnd ? result && operand : result || operand;
    }
    return result;
}

// The key a selector is filed under: its rightmost compound's first id selector, else its first
// class selector, else its tag.
void FileSelector(TTovikStylesheet& sheet, TTovikCssSelector* selector) {
    const TTovikCompoundSelector& compound = *selector->Compound;
    for (const TTovikAttrSelectType kind : {astId, astClass})
        for (const auto& simple : compound.Attrs)
            if (simple->SelectType == kind) {
                (kind == astId ? sheet.IdIndex : sheet.ClassIndex)[simple->Name].push_back(selector);
                return;
            }
    if (compound.Tag != g_tovikStarId)
        sheet.TagIndex[compound.Tag].push_back(selector);
    else
        sheet.Universal.push_back(selector);
}

// What the prelude of an @import rule says (see ParseImportRule).
struct TImportPrelude {
    std::string Url;
    // The supports() condition holds, or there is none.
    bool Supported = true;
    // The media query list after the URL and conditions; empty when there is none.
    TTovikCssTokenSpan Media;
};

bool IsFunction(const TTovikCssToken& token, std::string_view lowerName) {
    return token.Kind == kTovikCssFunction && TovikStrEqualNoCase(token.Text(), lowerName);
}

// CSS Cascading and Inheritance Level 5, section 2 "Importing style sheets: the @import rule": a
// URL or a string, then optionally layer or layer(), then optionally supports(), then an optional
// media query list. False when there is no URL.
bool ParseImportPrelude(TTovikCssTokenSpan prelude, TImportPrelude& result) {
    std::size_t i = 0;
    TovikCssSkipWhitespace(prelude, i);
    if (i == prelude.size())
        return false;
    const TTovikCssToken& target = prelude[i++];
    if (target.Kind == kTovikCssString)
        result.Url = target.Text();
    else if (!TovikParseUrl(&target, result.Url))
        return false;
    TovikCssSkipWhitespace(prelude, i);
    // Layers play no part in this sheet's cascade (see @layer), so an import into one is plain.
    if (i < prelude.size() && (IsIdent(prelude[i], "layer") || IsFunction(prelude[i], "layer"))) {
        ++i;
        TovikCssSkipWhitespace(prelude, i);
    }
    if (i < prelude.size() && IsFunction(prelude[i], "supports")) {
        result.Supported = SupportsDeclarationOrCondition(*prelude[i].Children, 0);
        ++i;
        TovikCssSkipWhitespace(prelude, i);
    }
    result.Media = prelude.subspan(i);
    return true;
}

const TTovikCssSelectorArray* FindBucket(const TTovikSelectorIndexMap& map, int32_t key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

struct TTovikCssImportScope {
    // The sheet's text and base URL, which together decide what it holds: a sheet that leads back
    // to one of its importers imports itself again without end.
    std::string_view Text;
    std::string_view BaseUrl;
    const TTovikCssImportScope* Importer = nullptr;
    int32_t Depth = 0;
};

void TTovikStylesheet::ParseCssStylesheet(std::string_view text, std::string_view baseUrl, TTovikDocumentMode mode,
                                          std::unique_ptr<TTovikMediaQueryListList> mediaList, bool topLevel) {
    TTovikMediaQueryListList* inForce = mediaList.get();
    AdoptMediaList(std::move(mediaList));
    const TTovikCssImportScope sheet{text, baseUrl};
    ParseRules(TovikCssTokenize(text), baseUrl, mode, inForce, topLevel, &sheet);
}

void TTovikStylesheet::ParseCssStylesheet(TTovikCssTokenSpan tokens, std::string_view baseUrl, TTovikDocumentMode mode,
                                          std::unique_ptr<TTovikMediaQueryListList> mediaList, bool topLevel) {
    TTovikMediaQueryListList* inForce = mediaList.get();
    AdoptMediaList(std::move(mediaList));
    TTovikCssTokenList copy;
    TovikCssTokenListCopy(tokens, copy);
    const TTovikCssImportScope sheet{{}, baseUrl};
    ParseRules(std::move(copy), baseUrl, mode, inForce, topLevel, &sheet);
}

void TTovikStylesheet::AdoptMediaList(std::unique_ptr<TTovikMediaQueryListList> mediaList) {
    if (!mediaList)
        return;
    for (std::unique_ptr<TTovikMediaQueryList>& list : mediaList->ReleaseLists())
        MediaLists.push_back(std::move(list));
    MediaListLists.push_back(std::move(mediaList));
}

void TTovikStylesheet::ParseRules(TTovikCssTokenList&& tokens, std::string_view baseUrl, TTovikDocumentMode mode,
                                  TTovikMediaQueryListList* mediaList, bool topLevel,
                                  const TTovikCssImportScope* sheet) {
    TTovikCssRawRuleList rules = TovikCssParseStylesheet(std::move(tokens), topLevel);
    // CSS Cascading and Inheritance Level 5, section 2: @import rules count only at the top of a
    // sheet, before every other rule but @charset and @layer statements.
    bool importsAllowed = sheet != nullptr;
    for (TTovikCssRawRule& rule : rules) {
        if (rule.RuleType == crtQualifiedRule) {
            if (ParseStyleRule(rule, baseUrl, mode, mediaList))
                importsAllowed = false;
            continue;
        }
        if (TovikStrEqualNoCase(rule.Name, "import")) {
            if (importsAllowed && !rule.Block)
                ParseImportRule(rule, *sheet, mode, mediaList);
            continue;
        }
        if (!TovikStrEqualNoCase(rule.Name, "charset") && (rule.Block || !TovikStrEqualNoCase(rule.Name, "layer")))
            importsAllowed = false;
        // @charset and the at-rules not named here are ignored; so are the statement forms,
        // without a block, of those named here ("@layer a, b;").
        if (!rule.Block)
            continue;
        TTovikCssTokenList& contents = *rule.Block->Children;
        if (TovikStrEqualNoCase(rule.Name, "media")) {
            ParseMediaRule(rule, baseUrl, mode, mediaList);
        } else if (TovikStrEqualNoCase(rule.Name, "layer")) {
            ParseRules(std::move(contents), baseUrl, mode, mediaList, false, nullptr);
        } else if (TovikStrEqualNoCase(rule.Name, "supports")) {
            if (SupportsCondition(rule.Prelude, 0))
                ParseRules(std::move(contents), baseUrl, mode, mediaList, false, nullptr);
        } else if (TovikStrEqualNoCase(rule.Name, "font-face") && FontFaces) {
            if (std::unique_ptr<TTovikFontFaceEntry> entry = TovikParseFontFaceRule(contents, baseUrl))
                FontFaces->push_back(std::move(entry));
        }
    }
}

bool TTovikStylesheet::ParseStyleRule(const TTovikCssRawRule& rule, std::string_view baseUrl, TTovikDocumentMode mode,
                                      TTovikMediaQueryListList* mediaList) {
    TTovikCssSelectorList selectors = TovikParseSelectorList(rule.Prelude, 0, mode);
    if (selectors.empty())
        return false;
    TTovikStyle* style = Styles.emplace_back(std::make_unique<TTovikStyle>()).get();
    if (rule.Block)
        style->Add(*rule.Block->Children, baseUrl);
    for (std::unique_ptr<TTovikCssSelector>& selector : selectors) {
        selector->Style = style;
        selector->MediaList = mediaList;
        selector->CalcSpecificity();
        AddSelector(std::move(selector));
    }
    return true;
}

void TTovikStylesheet::ParseMediaRule(TTovikCssRawRule& rule, std::string_view baseUrl, TTovikDocumentMode mode,
                                      TTovikMediaQueryListList* mediaList) {
    if (!rule.Block)
        return;
    // The rules inside apply only where every enclosing query list matches too.
    TTovikMediaQueryListList* inForce = StackMediaList(rule.Prelude, mediaList);
    ParseRules(std::move(*rule.Block->Children), baseUrl, mode, inForce, false, nullptr);
}

TTovikMediaQueryListList* TTovikStylesheet::StackMediaList(TTovikCssTokenSpan tokens,
                                                           const TTovikMediaQueryListList* enclosing) {
    TTovikMediaQueryList* list = MediaLists.emplace_back(TTovikMediaQueryList::Parse(tokens)).get();
    TTovikMediaQueryListList* stacked = MediaListLists.emplace_back(std::make_unique<TTovikMediaQueryListList>()).get();
    if (enclosing)
        for (TTovikMediaQueryList* outer : enclosing->Lists())
            stacked->AddShared(outer);
    stacked->AddShared(list);
    return stacked;
}

// The imported sheet's rules take the place of the rule: they come before the importing sheet's
// own rules and apply under the rule's media query list as well as the lists already in force.
void TTovikStylesheet::ParseImportRule(const TTovikCssRawRule& rule, const TTovikCssImportScope& sheet,
                                       TTovikDocumentMode mode, TTovikMediaQueryListList* mediaList) {
    if (!Import || sheet.Depth >= kTovikMaxCssImportDepth || ImportCount >= kTovikMaxCssImports)
        return;
    TImportPrelude prelude;
    // An empty URL names the importing sheet itself.
    if (!ParseImportPrelude(rule.Prelude, prelude) || prelude.Url.empty() || !prelude.Supported)
        return;
    ++ImportCount;
    std::string text;
    std::string baseUrl(sheet.BaseUrl);
    Import(text, prelude.Url, baseUrl);
    if (text.empty() || text.size() > kTovikMaxImportedCssBytes - ImportedBytes)
        return;
    for (const TTovikCssImportScope* importer = &sheet; importer; importer = importer->Importer)
        if (importer->Text == text && importer->BaseUrl == baseUrl)
            return;
    ImportedBytes += text.size();
    std::size_t i = 0;
    TovikCssSkipWhitespace(prelude.Media, i);
    TTovikMediaQueryListList* inForce = i < prelude.Media.size() ? StackMediaList(prelude.Media, mediaList) : mediaList;
    const TTovikCssImportScope imported{text, baseUrl, &sheet, sheet.Depth + 1};
    ParseRules(TovikCssTokenize(text), baseUrl, mode, inForce, true, &imported);
}

void TTovikStylesheet::AddSelector(std::unique_ptr<TTovikCssSelector> selector) {
    selector->Order = NextOrder++;
    Selectors.push_back(std::move(selector));
}

void TTovikStylesheet::SortSelectors() {
    TovikSortSelectorList(Selectors);
    BuildIndex();
}

void TTovikStylesheet::BuildIndex() {
    ClearIndex();
    for (const std::unique_ptr<TTovikCssSelector>& selector : Selectors)
        FileSelector(*this, selector.get());
    IndexBuilt = true;
}

void TTovikStylesheet::ClearIndex() {
    TagIndex.clear();
    ClassIndex.clear();
    IdIndex.clear();
    Universal.clear();
    IndexBuilt = false;
}

const TTovikCssSelectorArray* TTovikStylesheet::GetCandidatesByTag(int32_t tagId) const {
    return IndexBuilt ? FindBucket(TagIndex, tagId) : nullptr;
}

const TTovikCssSelectorArray* TTovikStylesheet::GetCandidatesByClass(int32_t classId) const {
    return IndexBuilt ? FindBucket(ClassIndex, classId) : nullptr;
}

const TTovikCssSelectorArray* TTovikStylesheet::GetCandidatesById(int32_t id) const {
    return IndexBuilt ? FindBucket(IdIndex, id) : nullptr;
}

const TTovikCssSelectorArray* TTovikStylesheet::GetUniversalCandidates() const {
    return IndexBuilt ? &Universal : nullptr;
}

void TTovikStylesheet::ApplyMediaFeatures(const TTovikMediaFeatures& features) {
    for (const std::unique_ptr<TTovikMediaQueryListList>& lists : MediaListLists)
        lists->ApplyMediaFeatures(features);
}

bool TTovikStylesheet::WouldMediaChange(const TTovikMediaFeatures& oldFeatures,
                                        const TTovikMediaFeatures& newFeatures) const {
    for (const std::unique_ptr<TTovikMediaQueryListList>& lists : MediaListLists)
        if (lists->Check(oldFeatures) != lists->Check(newFeatures))
            return true;
    return false;
}
