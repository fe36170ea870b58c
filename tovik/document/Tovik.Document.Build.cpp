// Building a document from HTML text: the parse tree turned into elements through the element
// factory, the three style sheets applied in cascade order, the styles computed and the render tree
// built; and the full restyle that a change of media or a details toggle asks for.
#include "Tovik.Document.h"

#include "Tovik.Container.h"
#include "Tovik.ElAnchor.h"
#include "Tovik.ElBeforeAfter.h"
#include "Tovik.ElDetails.h"
#include "Tovik.ElImage.h"
#include "Tovik.ElInput.h"
#include "Tovik.ElMisc.h"
#include "Tovik.ElProgress.h"
#include "Tovik.ElRange.h"
#include "Tovik.ElSvg.h"
#include "Tovik.ElTable.h"
#include "Tovik.ElText.h"
#include "Tovik.ElTextInput.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.StringId.h"
#include "Tovik.StyleSharing.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

// What the text pieces of one text node go to.
struct TSplitTarget {
    TTovikDocument* Document;
    TTovikPoolVector<TTovikElement*>* List;
};

// Quirks mode gives table text the medium size instead of the inherited one.
constexpr std::string_view kQuirksCss = "table, td, th, caption {  font-size: medium;}";

// Sets the document's rebuilding flag for the life of the guard, so that a step that throws still
// leaves it cleared.
class TRebuildingGuard {
public:
    explicit TRebuildingGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TRebuildingGuard() { m_flag = false; }
    TRebuildingGuard(const TRebuildingGuard&) = delete;
    TRebuildingGuard& operator=(const TRebuildingGuard&) = delete;

private:
    bool& m_flag;
};

bool IsGeneratedTag(int32_t tag) {
    return tag == tsid__tag_before || tag == tsid__tag_after;
}

// An anonymous box: an HTML element without a tag.
bool IsAnonymousBox(const TTovikElement& element) {
    return element.GetTag() == -1 && element.AsHtmlTag() != nullptr;
}

// The element kind of an input element by its type; null for a type that makes a plain element.
std::unique_ptr<TTovikElement> CreateInputElement(TTovikDocument* document, const TTovikAttributeMap* attributes) {
    switch (TovikInputKind(attributes)) {
    case ikCheckbox:
        return std::make_unique<TTovikElCheckbox>(document);
    case ikRadio:
        return std::make_unique<TTovikElRadio>(document);
    case ikRange:
        return std::make_unique<TTovikElRange>(document);
    case ikInputButton:
        return std::make_unique<TTovikElInputButton>(document);
    case ikTextInput:
        return std::make_unique<TTovikElTextInput>(document);
    default:
        return nullptr;
    }
}

// The generated element changes a counter or shows one.
bool TakesPartInCounters(TTovikElement& element) {
    const TTovikHtmlTag* tag = element.AsHtmlTag();
    const auto* generated = dynamic_cast<const TTovikElBeforeAfterBase*>(tag);
    return tag != nullptr && (tag->DeclaresCounters() || (generated != nullptr && generated->ShowsCounters()));
}

// Counters anew for the element and its subtree, in document order (see RenumberCounters).
void RenumberSubtree(TTovikElement& element) {
    TTovikHtmlTag* tag = element.AsHtmlTag();
    if (tag == nullptr)
        return;
    tag->ApplyRecordedCounters();
    auto* generated = dynamic_cast<TTovikElBeforeAfterBase*>(tag);
    if (generated != nullptr && generated->ShowsCounters() && generated->RenumberContent())
        generated->ComputeStyles(true);
    // By index: nothing here changes a child list, but a generated element's children are replaced.
    for (std::size_t i = 0; i < element.Children().size(); ++i)
        RenumberSubtree(*element.Children()[i]);
}

} // namespace

TTovikInputKind TovikInputKind(const TTovikAttributeMap* attributes) {
    std::string type;
    if (attributes != nullptr)
        if (const auto it = attributes->find("type"); it != attributes->end())
            type = TovikLowerCase(it->second);
    if (type == "checkbox")
        return ikCheckbox;
    if (type == "radio")
        return ikRadio;
    if (type == "range")
        return ikRange;
    if (type.empty() || TovikValueInList(type, "text;password;search;email;url;tel;number"))
        return ikTextInput;
    if (type == "submit" || type == "button" || type == "reset")
        return ikInputButton;
    return ikPlain;
}

std::unique_ptr<TTovikElement> TTovikDocument::MakeElement(std::string_view tagName,
                                                           const TTovikAttributeMap* attributes) {
    std::unique_ptr<TTovikElement> element;
    if (Container != nullptr)
        element = Container->CreateElement(tagName, attributes, this);
    if (element == nullptr) {
        // Tag names compare exactly: the parser gives them in lower case.
        if (tagName == "br")
            element = std::make_unique<TTovikElBreak>(this);
        else if (tagName == "p")
            element = std::make_unique<TTovikElPara>(this);
        else if (tagName == "link")
            element = std::make_unique<TTovikElLink>(this);
        else if (tagName == "title" && !m_titleScratch)
            element = std::make_unique<TTovikElTitle>(this);
        else if (tagName == "a")
            element = std::make_unique<TTovikElAnchor>(this);
        else if (tagName == "style")
            element = std::make_unique<TTovikElStyle>(this);
        else if (tagName == "base")
            element = std::make_unique<TTovikElBase>(this);
        else if (tagName == "body")
            element = std::make_unique<TTovikElBody>(this);
        else if (tagName == "hr")
            element = std::make_unique<TTovikElHr>(this);
        else if (tagName == "div")
            element = std::make_unique<TTovikElDiv>(this);
        else if (tagName == "script")
            element = std::make_unique<TTovikElScript>(this);
        else if (tagName == "font")
            element = std::make_unique<TTovikElFont>(this);
        else if (tagName == "ol")
            element = std::make_unique<TTovikElOl>(this);
        else if (tagName == "ul")
            element = std::make_unique<TTovikElUl>(this);
        else if (tagName == "details")
            element = std::make_unique<TTovikElDetails>(this);
        else if (tagName == "summary")
            element = std::make_unique<TTovikElSummary>(this);
        else if (tagName == "img")
            element = std::make_unique<TTovikElImage>(this);
        else if (tagName == "video" || tagName == "audio")
            element = std::make_unique<TTovikElVideo>(this);
        else if (tagName == "textarea")
            element = std::make_unique<TTovikElTextArea>(this);
        else if (tagName == "svg")
            element = std::make_unique<TTovikElSvg>(this);
        else if (tagName == "table")
            element = std::make_unique<TTovikElTable>(this);
        else if (tagName == "tr")
            element = std::make_unique<TTovikElTr>(this);
        else if (tagName == "td" || tagName == "th")
            element = std::make_unique<TTovikElTd>(this);
        else if (tagName == "label")
            element = std::make_unique<TTovikElLabel>(this);
        else if (tagName == "button")
            element = std::make_unique<TTovikElButton>(this);
        else if (tagName == "progress")
            element = std::make_unique<TTovikElProgress>(this);
        else if (tagName == "meter")
            element = std::make_unique<TTovikElMeter>(this);
        else if (tagName == "input")
            element = CreateInputElement(this, attributes);
        if (element == nullptr)
            element = std::make_unique<TTovikHtmlTag>(this);
    }
    return element;
}

TTovikElement* TTovikDocument::CreateElement(std::string_view tagName, const TTovikAttributeMap* attributes) {
    std::unique_ptr<TTovikElement> element = MakeElement(tagName, attributes);
    element->SetTagName(tagName);
    if (attributes != nullptr)
        for (const auto& [name, value] : *attributes)
            element->SetAttr(name, value);
    return RegisterElement(std::move(element));
}

TTovikElement* TTovikDocument::CreateElement(std::string_view tagName, TTovikAttributeMap&& attributes) {
    std::unique_ptr<TTovikElement> element = MakeElement(tagName, &attributes);
    element->SetTagName(tagName);
    if (TTovikHtmlTag* tag = element->AsHtmlTag())
        tag->SetAttributes(std::move(attributes));
    else
        for (const auto& [name, value] : attributes)
            element->SetAttr(name, value);
    return RegisterElement(std::move(element));
}

ETovikPageTooLarge::ETovikPageTooLarge(std::size_t limit)
    : std::runtime_error("Page too large: it makes more than " + std::to_string(limit) + " elements") {}

ETovikPageTooLarge::ETovikPageTooLarge(const std::string& message) : std::runtime_error(message) {}

ETovikPageTooLarge ETovikPageTooLarge::ForMemory(std::size_t limit) {
    return ETovikPageTooLarge("Page too large: it takes more than " + std::to_string(limit >> 20) + " MB of memory");
}

void TTovikDocument::AddTextElement(std::string_view text, bool space, TTovikPoolVector<TTovikElement*>& list) {
    if (Elements.size() >= m_maxElements)
        throw ETovikPageTooLarge(m_maxElements);
    if (space)
        list.push_back(RegisterElement(std::make_unique<TTovikElSpace>(text, this)));
    else
        list.push_back(RegisterElement(std::make_unique<TTovikElText>(text, this)));
}

void TTovikDocument::CreateNode(const TTovikHtmlNode& node, TTovikPoolVector<TTovikElement*>& list, bool splitText) {
    if (Elements.size() >= m_maxElements)
        throw ETovikPageTooLarge(m_maxElements);
    switch (node.NodeType) {
    case hntElement: {
        // Made in the document's pool: the element takes the map as it is.
        TTovikAttributeMap attributes;
        attributes.reserve(node.Attributes.size());
        for (const TTovikHtmlAttribute& attribute : node.Attributes)
            attributes.insert_or_assign(attribute.Name, attribute.Value);
        const bool title = node.Name == "title";
        if (title) {
            // Only the first title outside SVG content names the document.
            m_titleScratch = TitleElement != nullptr;
            for (const TTovikHtmlNode* ancestor = node.Parent(); ancestor != nullptr && !m_titleScratch;
                 ancestor = ancestor->Parent())
                m_titleScratch = ancestor->Name == "svg";
        }
        TTovikElement* element = CreateElement(node.Name, std::move(attributes));
        if (title && !m_titleScratch)
            TitleElement = element;
        m_titleScratch = false;
        // The text of scripts, style sheets and titles stays whole.
        const bool splitChildren = splitText && node.Name != "script" && node.Name != "style" && node.Name != "title";
        TTovikPoolVector<TTovikElement*> children;
        for (const std::unique_ptr<TTovikHtmlNode>& child : node.Children())
            CreateNode(*child, children, splitChildren);
        // The child list is sized once: a paragraph's words would otherwise grow it many times.
        if (children.size() > 1)
            element->ReserveChildren(children.size());
        for (TTovikElement* converted : children)
            element->AppendChild(converted);
        list.push_back(element);
        break;
    }
    case hntText:
    case hntWhiteSpace: {
        const bool space = node.NodeType == hntWhiteSpace;
        if (!splitText || Container == nullptr) {
            AddTextElement(node.Data, space, list);
            break;
        }
        TSplitTarget target{this, &list};
        Container->SplitText(
            node.Data,
            [](std::string_view piece, TTovikTextPieceKind kind, void* user) {
                auto* to = static_cast<TSplitTarget*>(user);
                if (kind == tpText || kind == tpWhiteSpace)
                    to->Document->AddTextElement(piece, kind == tpWhiteSpace, *to->List);
            },
            &target);
        break;
    }
    case hntComment: {
        TTovikElement* comment = RegisterElement(std::make_unique<TTovikElComment>(this));
        comment->SetData(node.Data);
        list.push_back(comment);
        break;
    }
    default:
        break;
    }
}

void TTovikDocument::ParseStyleTexts() {
    // The sheets that @import rules name come from the host, as linked sheets do.
    if (Container != nullptr)
        AuthorSheet->Import = [container = Container](std::string& text, std::string_view url, std::string& baseUrl) {
            container->ImportCss(text, url, baseUrl);
        };
    for (const TTovikCssText& css : StyleTexts) {
        std::unique_ptr<TTovikMediaQueryListList> media;
        if (!css.Media.empty()) {
            // A media text that does not parse gives queries that never match, so such a sheet
            // never applies.
            media = std::make_unique<TTovikMediaQueryListList>();
            media->Add(TTovikMediaQueryList::ParseFromString(css.Media));
        }
        AuthorSheet->ParseCssStylesheet(css.Text, css.BaseUrl, Mode, std::move(media), true);
    }
    AuthorSheet->Import = nullptr;
    AuthorSheet->SortSelectors();
}

std::shared_ptr<TTovikStylesheet> TovikSharedMasterSheet(std::string_view masterCss, TTovikDocumentMode mode) {
    const auto parse = [&] {
        auto sheet = std::make_shared<TTovikStylesheet>();
        sheet->ParseCssStylesheet(masterCss, "", mode, nullptr, true);
        if (mode == tdmQuirks)
            sheet->ParseCssStylesheet(kQuirksCss, "", mode, nullptr, true);
        sheet->SortSelectors();
        return sheet;
    };
    if (masterCss != TovikDefaultMasterCss())
        return parse();
    thread_local std::map<TTovikDocumentMode, std::shared_ptr<TTovikStylesheet>> g_sharedMasterSheets;
    std::shared_ptr<TTovikStylesheet>& sheet = g_sharedMasterSheets[mode];
    if (sheet == nullptr) {
        // The shared sheet outlives the document being built: none of it comes from its pool.
        const TTovikPoolScope noPool(nullptr);
        sheet = parse();
    }
    // A sheet with media queries keeps per-document state in them: each document gets its own.
    return sheet->MediaListLists.empty() ? sheet : parse();
}

std::unique_ptr<TTovikDocument> TTovikDocument::CreateFromString(std::string_view html, TTovikContainer* container,
                                                                 std::string_view masterCss, std::string_view userCss,
                                                                 std::size_t maxElements, std::size_t maxBytes) {
    // Owned from the start: a step that throws frees the half-built document.
    auto document = std::make_unique<TTovikDocument>(container);
    TTovikDocument& doc = *document;
    // What the document's pool takes from the system allocator while the page is built is charged
    // to the page's budget: the allocation that would pass the limit throws instead, so that the
    // build stops at the limit whichever step makes the memory grow.
    TTovikPoolBudget budget(maxBytes, [](std::size_t limit) { throw ETovikPageTooLarge::ForMemory(limit); });
    const TTovikPoolCharge charge(doc.Pool(), budget);
    const TTovikPoolScope pool(doc.Pool());
    {
        // The parse tree comes from a pool of its own, charged to the same budget while it lives:
        // it is counted with the elements made from it and gives its memory back when it goes.
        const TTovikPoolHandle treePool;
        const TTovikPoolCharge treeCharge(treePool.Get(), budget);
        std::unique_ptr<TTovikHtmlNode> tree;
        {
            const TTovikPoolScope parsing(treePool.Get());
            tree = TovikParseHtml(std::string(html));
        }
        doc.Mode = tree->DocumentMode;
        TTovikPoolVector<TTovikElement*> list;
        doc.m_maxElements = maxElements;
        for (const std::unique_ptr<TTovikHtmlNode>& child : tree->Children())
            if (child->NodeType == hntElement)
                doc.CreateNode(*child, list, true);
        doc.m_maxElements = SIZE_MAX;
        doc.RootElement = list.empty() ? nullptr : list.back();
    }

    doc.MasterSheet = TovikSharedMasterSheet(masterCss.empty() ? TovikDefaultMasterCss() : masterCss, doc.Mode);
    if (!userCss.empty()) {
        doc.UserSheet->ParseCssStylesheet(userCss, "", doc.Mode, nullptr, true);
        doc.UserSheet->SortSelectors();
    }

    if (doc.RootElement != nullptr) {
        doc.Cascade(true);
        doc.RenderTreeDirty = false;
    }
    return document;
}

void TTovikDocument::Cascade(bool registerFontFaces) {
    TTovikElement* root = RootElement;
    // Every sheet is matched against the host's features as they are now, the master sheet first.
    if (Container != nullptr)
        Container->GetMediaFeatures(MediaFeatures);
    StylesReadViewport = false;
    VarCache.Clear();
    root->SetPseudoClass(tsid_root, true);
    MasterSheet->ApplyMediaFeatures(MediaFeatures);
    {
        // Elements that would cascade alike take the result of the first of them.
        TTovikStyleSharing sharing(*this);
        sharing.BeginSheet(TTovikStyleSharing::ssMasterSheet, *MasterSheet);
        root->ApplyStylesheet(*MasterSheet);
        // Maps the presentational attributes and collects the author style texts in document order.
        sharing.BeginStep(TTovikStyleSharing::ssAttributes);
        root->ParseAttributes();
        if (registerFontFaces)
            AuthorSheet->FontFaces = &FontFaces.Items;
        ParseStyleTexts();
        AuthorSheet->FontFaces = nullptr;
        AuthorSheet->ApplyMediaFeatures(MediaFeatures);
        UserSheet->ApplyMediaFeatures(MediaFeatures);
        sharing.BeginSheet(TTovikStyleSharing::ssAuthorSheet, *AuthorSheet);
        root->ApplyStylesheet(*AuthorSheet);
        sharing.BeginSheet(TTovikStyleSharing::ssUserSheet, *UserSheet);
        // A walk with no user rules would change nothing: the pseudo-classes it sets were set by
        // the walks before, and every element that shares still matches its twin alike.
        if (!UserSheet->Selectors.empty())
            root->ApplyStylesheet(*UserSheet);
        sharing.BeginStep(TTovikStyleSharing::ssCompute);
        root->ComputeStyles(true);
    }
    RebuildRenderItems();
}

void TTovikDocument::DropElements(const std::function<bool(TTovikElement&)>& drop) {
    // One pass over the list: erasing one by one would make wide documents quadratic.
    std::unordered_set<const TTovikElement*> dropped;
    std::vector<const TTovikElement*> pending;
    for (std::size_t i = Elements.size(); i-- > 0;) {
        TTovikElement* element = Elements[i].get();
        if (!drop(*element))
            continue;
        // The element's subtree goes with it; nothing may refer to any of it afterwards.
        pending.assign(1, element);
        while (!pending.empty()) {
            const TTovikElement* next = pending.back();
            pending.pop_back();
            ForgetElement(const_cast<TTovikElement*>(next));
            dropped.insert(next);
            pending.insert(pending.end(), next->Children().begin(), next->Children().end());
        }
    }
    if (!dropped.empty())
        std::erase_if(Elements,
                      [&](const std::unique_ptr<TTovikElement>& element) { return dropped.contains(element.get()); });
}

void TTovikDocument::DropRenderTree() {
    for (const std::unique_ptr<TTovikElement>& element : Elements)
        element->ClearRenders();
    RootRender.reset();
    FixedBoxes.clear();
    TabularItems.clear();
    // No box points to the retired elements any more. A point query on the old boxes may have made
    // one of them hovered or pressed again since it was retired.
    for (const std::unique_ptr<TTovikElement>& retired : RetiredElements)
        ForgetElement(retired.get(), retired->Parent());
    RetiredElements.clear();
}

void TTovikDocument::RetireElement(TTovikElement* element) {
    TTovikElement* parent = element->Parent();
    if (parent != nullptr) {
        parent->RemoveChild(element);
        element->SetParent(parent);
    }
    if (TakesPartInCounters(*element))
        CountersRestyled = true;
    std::vector<TTovikElement*> pending{element};
    while (!pending.empty()) {
        TTovikElement* next = pending.back();
        pending.pop_back();
        ForgetElement(next, parent);
        pending.insert(pending.end(), next->Children().begin(), next->Children().end());
    }
    const auto it =
        std::find_if(Elements.rbegin(), Elements.rend(),
                     [element](const std::unique_ptr<TTovikElement>& owned) { return owned.get() == element; });
    if (it != Elements.rend()) {
        RetiredElements.push_back(std::move(*it));
        Elements.erase(std::next(it).base());
    }
    MarkRenderTreeDirty();
}

void TTovikDocument::StyleMadeElement(TTovikElement* element) {
    for (const TTovikStylesheet* sheet : {MasterSheet.get(), AuthorSheet.get(), UserSheet.get()})
        element->ApplyStylesheet(*sheet);
    if (TakesPartInCounters(*element))
        CountersRestyled = true;
    MarkRenderTreeDirty();
}

void TTovikDocument::RenumberCounters() {
    if (RootElement == nullptr)
        return;
    for (const std::unique_ptr<TTovikElement>& element : Elements)
        element->ClearCounterValues();
    RenumberSubtree(*RootElement);
}

void TTovikDocument::RebuildRenderTree() {
    RenderTreeDirty = false;
    if (RootElement == nullptr)
        return;
    TRebuildingGuard rebuilding(Rebuilding);
    const TTovikPoolScope pool(Pool());
    DropRenderTree();
    // No box points to the children that generated content replaced any more.
    for (const std::unique_ptr<TTovikElement>& element : Elements)
        if (auto* generated = dynamic_cast<TTovikElBeforeAfterBase*>(element.get()))
            generated->FlushRetired();
    DropElements([](TTovikElement& element) { return IsAnonymousBox(element); });
    RebuildRenderItems();
}

void TTovikDocument::Changed() {
    if (!Rebuilding)
        Rebuild();
}

void TTovikDocument::Rebuild() {
    TTovikElement* root = RootElement;
    if (root == nullptr)
        return;
    {
        TRebuildingGuard rebuilding(Rebuilding);
        const TTovikPoolScope pool(Pool());
        DropRenderTree();
        // The selection's ends are text elements of the page, which stay: the selection is made
        // again over them below, unless an end went with the generated content.
        ClearSelected();

        // Generated content and anonymous boxes go; they are made again below.
        DropElements([](TTovikElement& element) {
            if (!IsGeneratedTag(element.GetTag()))
                return IsAnonymousBox(element);
            if (element.Parent() != nullptr)
                element.Parent()->RemoveChild(&element);
            return true;
        });
        for (const std::unique_ptr<TTovikElement>& element : Elements) {
            element->ClearUsedStyles();
            element->ResetStyle();
            element->ClearCounterValues();
        }

        AuthorSheet = std::make_unique<TTovikStylesheet>();
        StyleTexts.clear();
        // Font faces registered at creation stay; a rebuild adds none.
        Cascade(false);
        KeepSelection();
    }
    if (OnChange)
        OnChange(*this);
}
