// The tree builder's machinery: the parse loop and the token dispatch with foreign content, the
// stack of open elements with its scopes, the list of active formatting elements with the adoption
// agency, foster parenting, and the insertion of elements, text and comments. The insertion modes
// are in Tovik.HtmlParser.Modes.cpp, Tovik.HtmlParser.InBody.cpp and Tovik.HtmlParser.Tables.cpp.
#include "Tovik.HtmlParser.TreeBuilder.h"

#include "Tovik.Utf8.h"

#include <algorithm>

namespace {

constexpr std::string_view kTagNames[tagCount] = {
    "",           "a",
    "address",    "annotation-xml",
    "applet",     "area",
    "article",    "aside",
    "b",          "base",
    "basefont",   "bgsound",
    "big",        "blockquote",
    "body",       "br",
    "button",     "caption",
    "center",     "code",
    "col",        "colgroup",
    "dd",         "desc",
    "details",    "dialog",
    "dir",        "div",
    "dl",         "dt",
    "em",         "embed",
    "fieldset",   "figcaption",
    "figure",     "font",
    "footer",     "foreignobject",
    "form",       "frame",
    "frameset",   "h1",
    "h2",         "h3",
    "h4",         "h5",
    "h6",         "head",
    "header",     "hgroup",
    "hr",         "html",
    "i",          "iframe",
    "image",      "img",
    "input",      "keygen",
    "li",         "link",
    "listing",    "main",
    "malignmark", "marquee",
    "math",       "menu",
    "meta",       "mglyph",
    "mi",         "mn",
    "mo",         "ms",
    "mtext",      "nav",
    "nobr",       "noembed",
    "noframes",   "noscript",
    "object",     "ol",
    "optgroup",   "option",
    "p",          "param",
    "plaintext",  "pre",
    "rb",         "rp",
    "rt",         "rtc",
    "ruby",       "s",
    "script",     "search",
    "section",    "select",
    "small",      "source",
    "span",       "strike",
    "strong",     "style",
    "sub",        "summary",
    "sup",        "svg",
    "table",      "tbody",
    "td",         "template",
    "textarea",   "tfoot",
    "th",         "thead",
    "title",      "tr",
    "track",      "tt",
    "u",          "ul",
    "var",        "wbr",
    "xmp",
};

// An open-addressing hash table from tag name to tag, built by the compiler. The hash looks at the
// length and three letters; with a quarter of the slots in use a lookup probes about one slot.
constexpr std::size_t kTagTableSize = 512;
constexpr std::size_t kLongestTagName = 14; // annotation-xml

constexpr std::size_t TagHash(std::string_view name) {
    const auto byte = [name](std::size_t i) { return std::size_t(static_cast<unsigned char>(name[i])); };
    return (name.size() * 97 + byte(0) * 31 + byte(name.size() / 2) * 7 + byte(name.size() - 1)) % kTagTableSize;
}

constexpr std::array<uint8_t, kTagTableSize> BuildTagTable() {
    std::array<uint8_t, kTagTableSize> table{};
    for (std::size_t tag = 1; tag < tagCount; ++tag) {
        std::size_t slot = TagHash(kTagNames[tag]);
        while (table[slot] != 0)
            slot = (slot + 1) % kTagTableSize;
        table[slot] = uint8_t(tag);
    }
    return table;
}

constexpr std::array<uint8_t, kTagTableSize> kTagTable = BuildTagTable();

constexpr bool TagNamesAreValid() {
    for (std::size_t i = 1; i < std::size(kTagNames); ++i)
        if (kTagNames[i].empty() || kTagNames[i].size() > kLongestTagName || kTagNames[i - 1] >= kTagNames[i])
            return false;
    return true;
}
static_assert(TagNamesAreValid(), "kTagNames must follow TTag, in ASCII order");

// The most open elements that start tags nest; and the few more that start tags of elements which
// hold no nested element may still add.
constexpr std::size_t kMaxDepth = 512;
constexpr std::size_t kMaxLeafDepth = 520;
// The end-of-file token is processed at most this many times more than once.
constexpr int kMaxEndOfFileReprocessing = 576;
constexpr std::size_t kMaxActiveFormatting = 16;

// Elements that hold no nested element: their start tags pass the depth limit.
constexpr TTagSet kLeafTags = {tagArea,  tagBase,   tagBasefont, tagBgsound, tagBr,       tagCol,      tagEmbed,
                               tagHr,    tagImg,    tagImage,    tagInput,   tagKeygen,   tagLink,     tagMeta,
                               tagParam, tagSource, tagTrack,    tagWbr,     tagStyle,    tagScript,   tagTextarea,
                               tagTitle, tagXmp,    tagIframe,   tagNoembed, tagNoframes, tagPlaintext};

// Start tags that leave foreign content (font only with a color, face or size attribute).
constexpr TTagSet kBreakoutTags = {
    tagB,     tagBig,   tagBlockquote, tagBody,   tagBr,   tagCenter, tagCode,  tagDd, tagDiv,  tagDl,   tagDt,
    tagEm,    tagEmbed, tagH1,         tagH2,     tagH3,   tagH4,     tagH5,    tagH6, tagHead, tagHr,   tagI,
    tagImg,   tagLi,    tagListing,    tagMenu,   tagMeta, tagNobr,   tagOl,    tagP,  tagPre,  tagRuby, tagS,
    tagSmall, tagSpan,  tagStrong,     tagStrike, tagSub,  tagSup,    tagTable, tagTt, tagU,    tagUl,   tagVar};

constexpr TTagSet kMathMLBoundaries = {tagMi, tagMo, tagMn, tagMs, tagMtext, tagAnnotationXml};
constexpr TTagSet kSVGBoundaries = {tagForeignObject, tagDesc, tagTitle};
constexpr TTagSet kButtonScopeBoundaries = kScopeBoundaryTags | TTagSet{tagButton};
constexpr TTagSet kListScopeBoundaries = kScopeBoundaryTags | TTagSet{tagOl, tagUl};
constexpr TTagSet kTableScopeBoundaries = {tagHtml, tagTable, tagTemplate};

constexpr TTagSet kImpliedEndTags = {tagDd, tagDt, tagLi, tagOptgroup, tagOption, tagP, tagRb, tagRp, tagRt, tagRtc};
constexpr TTagSet kAllImpliedEndTags =
    kImpliedEndTags | TTagSet{tagCaption, tagColgroup, tagHead, tagTbody, tagTd, tagTfoot, tagTh, tagThead, tagTr};

constexpr TTagSet kMathMLTextIntegrationPoints = {tagMi, tagMo, tagMn, tagMs, tagMtext};

// The HTML Standard's table for adjusting SVG attribute names, without its last four rows
// (viewTarget, xChannelSelector, yChannelSelector and zoomAndPan keep their lower-case names), in
// the ASCII order of the lower-case names.
struct TNameAdjustment {
    std::string_view Lower;
    std::string_view Adjusted;
};
constexpr TNameAdjustment kSVGAttributeNames[] = {
    {"attributename", "attributeName"},
    {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"},
    {"baseprofile", "baseProfile"},
    {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"},
    {"diffuseconstant", "diffuseConstant"},
    {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"},
    {"glyphref", "glyphRef"},
    {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"},
    {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"},
    {"keypoints", "keyPoints"},
    {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"},
    {"lengthadjust", "lengthAdjust"},
    {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"},
    {"markerunits", "markerUnits"},
    {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"},
    {"maskunits", "maskUnits"},
    {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"},
    {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"},
    {"patternunits", "patternUnits"},
    {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"},
    {"pointsatz", "pointsAtZ"},
    {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"},
    {"primitiveunits", "primitiveUnits"},
    {"refx", "refX"},
    {"refy", "refY"},
    {"repeatcount", "repeatCount"},
    {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"},
    {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"},
    {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"},
    {"startoffset", "startOffset"},
    {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"},
    {"surfacescale", "surfaceScale"},
    {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"},
    {"targetx", "targetX"},
    {"targety", "targetY"},
    {"textlength", "textLength"},
    {"viewbox", "viewBox"},
};

constexpr bool SVGAttributeNamesAreSorted() {
    for (std::size_t i = 1; i < std::size(kSVGAttributeNames); ++i)
        if (!(kSVGAttributeNames[i - 1].Lower < kSVGAttributeNames[i].Lower))
            return false;
    return std::size(kSVGAttributeNames) == 54;
}
static_assert(SVGAttributeNamesAreSorted());

void AdjustSVGAttributes(TTovikHtmlAttributes& attributes) {
    for (TTovikHtmlAttribute& attribute : attributes) {
        const auto found = std::lower_bound(
            std::begin(kSVGAttributeNames), std::end(kSVGAttributeNames), std::string_view(attribute.Name),
            [](const TNameAdjustment& entry, std::string_view name) { return entry.Lower < name; });
        if (found != std::end(kSVGAttributeNames) && found->Lower == attribute.Name)
            attribute.Name = found->Adjusted;
    }
}

void AdjustMathMLAttributes(TTovikHtmlAttributes& attributes) {
    for (TTovikHtmlAttribute& attribute : attributes)
        if (attribute.Name == "definitionurl")
            attribute.Name = "definitionURL";
}

// The foreign attributes (xlink:href, xml:lang, xmlns:xlink and the like) are not adjusted: they
// keep their prefix as part of the name and get no namespace, which is all the document needs.

bool HasFontColorSizeOrFace(const TTovikToken& token) {
    return std::any_of(
        token.Attributes.begin(), token.Attributes.end(),
        [](const TTovikHtmlAttribute& attribute) {
            return attribute.Name == "color" || attribute.Name == "face" || attribute.Name == "size";
        });
}

// The same number of attributes, and each attribute of a found in b with an equal value.
bool AllAttributesMatch(const TTovikHtmlNode& a, const TTovikHtmlNode& b) {
    if (a.Attributes.size() != b.Attributes.size())
        return false;
    return std::all_of(a.Attributes.begin(), a.Attributes.end(), [&b](const TTovikHtmlAttribute& attribute) {
        return b.HasAttribute(attribute.Name) && b.GetAttribute(attribute.Name) == attribute.Value;
    });
}

bool IsAllSpace(std::string_view text) {
    return std::all_of(
        text.begin(), text.end(), [](char c) { return IsHtmlSpace(c); });
}

} // namespace

bool IsScopeBoundary(const TTovikHtmlNode& node, TTag tag, const TTagSet& boundaries) {
    if (!boundaries.Has(tag))
        return false;
    if (kMathMLBoundaries.Has(tag))
        return node.Namespace == tnsMathMl;
    if (kSVGBoundaries.Has(tag))
        return node.Namespace == tnsSvg;
    return node.Namespace == tnsHtml;
}

TTag TagOf(std::string_view name) {
    if (name.empty() || name.size() > kLongestTagName)
        return tagOther;
    for (std::size_t slot = TagHash(name);; slot = (slot + 1) % kTagTableSize) {
        const uint8_t tag = kTagTable[slot];
        if (tag == tagOther)
            return tagOther;
        if (kTagNames[tag] == name)
            return TTag(tag);
    }
}

std::string_view TagName(TTag tag) {
    return kTagNames[tag];
}

std::string_view TokenGetAttribute(const TTovikToken& token, std::string_view name) {
    for (const TTovikHtmlAttribute& attribute : token.Attributes)
        if (attribute.Name == name)
            return attribute.Value;
    return {};
}

std::unique_ptr<TTovikHtmlNode> TovikParseHtml(std::string htmlText) {
    TTovikTreeBuilder builder(std::move(htmlText));
    return builder.Parse();
}

TTovikTreeBuilder::TTovikTreeBuilder(std::string input)
    : m_tokenizer(std::move(input)), m_document(std::make_unique<TTovikHtmlNode>(hntDocument)) {}

// ---------------------------------------------------------------------------------------------
// Parse loop and dispatch

std::unique_ptr<TTovikHtmlNode> TTovikTreeBuilder::Parse() {
    TTovikToken token;
    int endOfFileCount = 0;
    for (;;) {
        if (!m_reprocess) {
            m_tokenizer.NextToken(token);
            m_tag = token.Kind == tkStartTag || token.Kind == tkEndTag ? TagOf(token.Name) : tagOther;
        }
        m_reprocess = false;
        if ((token.Kind == tkStartTag || token.Kind == tkEndTag) && DropAtDepthLimit(token))
            continue;
        // HTML Standard: a line feed right after a pre, listing or textarea start tag is dropped.
        if (m_skipNextLineFeed && token.Kind == tkCharacter && token.CodePoint == '\n') {
            m_skipNextLineFeed = false;
            continue;
        }
        m_skipNextLineFeed = false;
        ProcessToken(token);
        UpdateForeignContext();
        if (token.Kind == tkEndOfFile && (!m_reprocess || ++endOfFileCount > kMaxEndOfFileReprocessing))
            break;
    }
    m_reprocess = false;
    FlushTextBuffer();
    m_openElements.clear();
    m_activeFormatting.clear();
    return std::move(m_document);
}

void TTovikTreeBuilder::ProcessToken(TTovikToken& token) {
    if (token.Kind != tkCharacter && token.Kind != tkComment)
        FlushTextBuffer();
    if (IsHtmlContent(token))
        ProcessByInsertionMode(token);
    else
        ProcessInForeignContent(token);
}

void TTovikTreeBuilder::ProcessByInsertionMode(TTovikToken& token) {
    switch (m_mode) {
    case imInitial:
        return HandleInitial(token);
    case imBeforeHtml:
        return HandleBeforeHtml(token);
    case imBeforeHead:
        return HandleBeforeHead(token);
    case imInHead:
        return HandleInHead(token);
    case imInHeadNoscript:
        return HandleInHeadNoscript(token);
    case imAfterHead:
        return HandleAfterHead(token);
    case imInBody:
        if (token.Kind == tkCharacter)
            return InBodyCharacter(token);
        return HandleInBody(token);
    case imText:
        return HandleText(token);
    case imInTable:
        return HandleInTable(token);
    case imInTableText:
        return HandleInTableText(token);
    case imInCaption:
        return HandleInCaption(token);
    case imInColumnGroup:
        return HandleInColumnGroup(token);
    case imInTableBody:
        return HandleInTableBody(token);
    case imInRow:
        return HandleInRow(token);
    case imInCell:
        return HandleInCell(token);
    case imInSelect:
        return HandleInSelect(token);
    case imInSelectInTable:
        return HandleInSelectInTable(token);
    case imInTemplate:
        return HandleInTemplate(token);
    case imAfterBody:
        return HandleAfterBody(token);
    case imInFrameset:
        return HandleInFrameset(token);
    case imAfterFrameset:
        return HandleAfterFrameset(token);
    case imAfterAfterBody:
        return HandleAfterAfterBody(token);
    case imAfterAfterFrameset:
        return HandleAfterAfterFrameset(token);
    }
}

// HTML Standard, "tree construction dispatcher": whether the token goes to the insertion mode
// rather than to the rules for foreign content.
bool TTovikTreeBuilder::IsHtmlContent(const TTovikToken& token) const {
    const TEntry* adjusted = CurrentEntry();
    if (adjusted == nullptr || adjusted->Node->Namespace == tnsHtml || token.Kind == tkEndOfFile)
        return true;
    if (token.Kind == tkStartTag) {
        if (IsMathMLIntegrationPoint(*adjusted) && m_tag != tagMglyph && m_tag != tagMalignmark)
            return true;
        if (adjusted->Tag == tagAnnotationXml && adjusted->Node->Namespace == tnsMathMl && m_tag == tagSvg)
            return true;
        return IsSVGIntegrationPoint(*adjusted);
    }
    if (token.Kind == tkCharacter)
        return IsMathMLIntegrationPoint(*adjusted) || IsSVGIntegrationPoint(*adjusted);
    return false;
}

// Beyond kMaxDepth open elements no start tag nests a further element, except those of elements
// that hold none (up to kMaxLeafDepth). A dropped start tag's name is remembered, so that its end
// tag is dropped too instead of closing an element that is open; the content of a dropped element
// goes into the element open at the limit.
bool TTovikTreeBuilder::DropAtDepthLimit(const TTovikToken& token) {
    if (m_openElements.size() < kMaxDepth) {
        m_droppedCount = 0;
        return false;
    }
    if (token.Kind == tkStartTag) {
        if (m_openElements.size() < kMaxLeafDepth && kLeafTags.Has(m_tag))
            return false;
        if (m_droppedCount < m_droppedNames.size())
            m_droppedNames[m_droppedCount++] = token.Name;
        return true;
    }
    for (std::size_t i = m_droppedCount; i-- > 0;)
        if (m_droppedNames[i] == token.Name) {
            m_droppedCount = i;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Foreign content

bool TTovikTreeBuilder::IsMathMLIntegrationPoint(const TEntry& entry) {
    return entry.Node->Namespace == tnsMathMl && kMathMLTextIntegrationPoints.Has(entry.Tag);
}

// The HTML integration points: SVG foreignObject, desc and title, and MathML annotation-xml whose
// encoding says HTML.
bool TTovikTreeBuilder::IsSVGIntegrationPoint(const TEntry& entry) {
    if (entry.Node->Namespace == tnsSvg)
        return entry.Tag == tagForeignObject || entry.Tag == tagDesc || entry.Tag == tagTitle;
    if (entry.Node->Namespace == tnsMathMl && entry.Tag == tagAnnotationXml) {
        const std::string_view encoding = entry.Node->GetAttribute("encoding");
        return StrEqI(encoding, "text/html") || StrEqI(encoding, "application/xhtml+xml");
    }
    return false;
}

void TTovikTreeBuilder::UpdateForeignContext() {
    const TTovikHtmlNode* adjusted = CurrentNode();
    m_tokenizer.SetForeignContext(adjusted != nullptr && adjusted->Namespace != tnsHtml);
}

// HTML Standard, "the rules for parsing tokens in foreign content".
void TTovikTreeBuilder::ProcessInForeignContent(TTovikToken& token) {
    switch (token.Kind) {
    case tkDoctype:
    case tkEndOfFile:
        return;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkCharacter:
        if (token.CodePoint == 0) {
            InsertCharacter(int32_t(kTovikReplacementChar));
            return;
        }
        InsertText(token.Data);
        if (!token.Data.empty() && !IsHtmlSpace(token.Data[0]))
            m_framesetOk = false;
        return;
    case tkStartTag: {
        if (kBreakoutTags.Has(m_tag) || (m_tag == tagFont && HasFontColorSizeOrFace(token))) {
            while (const TEntry* current = CurrentEntry()) {
                if (current->Node->Namespace == tnsHtml || IsMathMLIntegrationPoint(*current) ||
                    IsSVGIntegrationPoint(*current))
                    break;
                PopCurrentNode();
            }
            m_reprocess = true;
            return;
        }
        // Element names are not adjusted: SVG elements keep the lower-case names of the tokenizer.
        const TTovikNamespace ns = CurrentNode()->Namespace;
        if (ns == tnsMathMl)
            AdjustMathMLAttributes(token.Attributes);
        else if (ns == tnsSvg)
            AdjustSVGAttributes(token.Attributes);
        InsertElement(token, ns);
        if (token.SelfClosing)
            PopCurrentNode();
        return;
    }
    case tkEndTag: {
        std::size_t index = m_openElements.size() - 1;
        if (StrEqI(m_openElements[index].Node->Name, token.Name)) {
            PopCurrentNode();
            return;
        }
        // The walk never looks at the bottom element.
        while (index > 1) {
            --index;
            const TTovikHtmlNode* node = m_openElements[index].Node;
            if (node->Namespace == tnsHtml) {
                ProcessByInsertionMode(token);
                return;
            }
            if (StrEqI(node->Name, token.Name)) {
                while (m_openElements.size() > index)
                    PopCurrentNode();
                return;
            }
        }
        return;
    }
    }
}

void TTovikTreeBuilder::InsertForeignRoot(TTovikToken& token, TTovikNamespace ns) {
    ReconstructActiveFormatting();
    if (ns == tnsMathMl)
        AdjustMathMLAttributes(token.Attributes);
    else
        AdjustSVGAttributes(token.Attributes);
    InsertElement(token, ns);
    if (token.SelfClosing)
        PopCurrentNode();
}

// ---------------------------------------------------------------------------------------------
// Stack of open elements

bool TTovikTreeBuilder::CurrentIs(TTag tag) const {
    const TEntry* current = CurrentEntry();
    return current != nullptr && current->Tag == tag && current->Node->Namespace == tnsHtml;
}

void TTovikTreeBuilder::Push(TEntry entry) {
    FlushTextBuffer();
    m_openElements.push_back(entry);
}

void TTovikTreeBuilder::PopCurrentNode() {
    if (m_openElements.empty())
        return;
    FlushTextBuffer();
    m_openElements.pop_back();
    m_formattingSettled = false;
}

void TTovikTreeBuilder::RemoveFromStack(std::size_t index) {
    FlushTextBuffer();
    m_openElements.erase(m_openElements.begin() + std::ptrdiff_t(index));
    m_formattingSettled = false;
}

void TTovikTreeBuilder::PopUntil(TTag tag) {
    while (!m_openElements.empty()) {
        const TEntry popped = m_openElements.back();
        PopCurrentNode();
        if (popped.Tag == tag && popped.Node->Namespace == tnsHtml)
            return;
    }
}

void TTovikTreeBuilder::PopUntilOneOf(const TTagSet& tags) {
    while (const TEntry* current = CurrentEntry()) {
        if (current->Node->Namespace == tnsHtml && tags.Has(current->Tag))
            return;
        PopCurrentNode();
    }
}

bool TTovikTreeBuilder::IsOnOpenStack(TTag tag) const {
    return std::any_of(
        m_openElements.begin(), m_openElements.end(),
        [tag](const TEntry& entry) { return entry.Tag == tag && entry.Node->Namespace == tnsHtml; });
}

std::ptrdiff_t TTovikTreeBuilder::StackIndexOf(const TTovikHtmlNode* node) const {
    for (std::size_t i = m_openElements.size(); i-- > 0;)
        if (m_openElements[i].Node == node)
            return std::ptrdiff_t(i);
    return -1;
}

// HTML Standard, "have an element in a specific scope", for any of several HTML elements.
bool TTovikTreeBuilder::HasElementInSpecificScope(const TTagSet& targets, const TTagSet& boundaries) const {
    for (std::size_t i = m_openElements.size(); i-- > 0;) {
        const TEntry& entry = m_openElements[i];
        if (entry.Node->Namespace == tnsHtml && targets.Has(entry.Tag))
            return true;
        if (IsScopeBoundary(*entry.Node, entry.Tag, boundaries))
            return false;
    }
    return false;
}

bool TTovikTreeBuilder::HasElementInScope(TTag tag) const {
    return HasElementInSpecificScope({tag}, kScopeBoundaryTags);
}

bool TTovikTreeBuilder::HasElementInButtonScope(TTag tag) const {
    return HasElementInSpecificScope({tag}, kButtonScopeBoundaries);
}

bool TTovikTreeBuilder::HasElementInListScope(TTag tag) const {
    return HasElementInSpecificScope({tag}, kListScopeBoundaries);
}

bool TTovikTreeBuilder::HasElementInTableScope(TTag tag) const {
    return HasElementInSpecificScope({tag}, kTableScopeBoundaries);
}

bool TTovikTreeBuilder::HasElementInTableScope(const TTagSet& tags) const {
    return HasElementInSpecificScope(tags, kTableScopeBoundaries);
}

// Select scope ends at everything but optgroup and option.
bool TTovikTreeBuilder::HasElementInSelectScope(TTag tag) const {
    for (std::size_t i = m_openElements.size(); i-- > 0;) {
        const TEntry& entry = m_openElements[i];
        if (entry.Node->Namespace != tnsHtml)
            return false;
        if (entry.Tag == tag)
            return true;
        if (entry.Tag != tagOptgroup && entry.Tag != tagOption)
            return false;
    }
    return false;
}

void TTovikTreeBuilder::GenerateImpliedEndTags(TTag except) {
    while (!m_openElements.empty() && kImpliedEndTags.Has(CurrentTag()) && CurrentTag() != except)
        PopCurrentNode();
}

void TTovikTreeBuilder::GenerateAllImpliedEndTags() {
    while (!m_openElements.empty() && kAllImpliedEndTags.Has(CurrentTag()))
        PopCurrentNode();
}

void TTovikTreeBuilder::CloseCell(TTag cell) {
    CloseElement(cell);
    ClearFormattingToLastMarker();
    m_mode = imInRow;
}

// ---------------------------------------------------------------------------------------------
// List of active formatting elements

bool TTovikTreeBuilder::IsFormattingMarker(const TTovikHtmlNode* node) {
    return node == TovikFormattingMarker();
}

std::ptrdiff_t TTovikTreeBuilder::NodeInActiveFormatting(const TTovikHtmlNode* node) const {
    for (std::size_t i = m_activeFormatting.size(); i-- > 0;)
        if (m_activeFormatting[i].Node == node)
            return std::ptrdiff_t(i);
    return -1;
}

std::ptrdiff_t TTovikTreeBuilder::FormattingElementAfterLastMarker(TTag tag) const {
    for (std::size_t i = m_activeFormatting.size(); i-- > 0;) {
        const TEntry& entry = m_activeFormatting[i];
        if (IsFormattingMarker(entry.Node))
            return -1;
        if (entry.Tag == tag)
            return std::ptrdiff_t(i);
    }
    return -1;
}

void TTovikTreeBuilder::AddFormattingMarker() {
    m_activeFormatting.push_back({TovikFormattingMarker(), tagOther});
    m_formattingSettled = false;
}

// HTML Standard, "push onto the list of active formatting elements" (at most three equal elements
// after the last marker, the "Noah's Ark" clause), with a cap on the whole list: when it already
// holds kMaxActiveFormatting entries, its first entry goes, whatever it is.
void TTovikTreeBuilder::AddFormattingElement(TEntry entry) {
    m_formattingSettled = false;
    int equal = 0;
    std::ptrdiff_t earliest = -1;
    for (std::size_t i = m_activeFormatting.size(); i-- > 0;) {
        const TTovikHtmlNode* node = m_activeFormatting[i].Node;
        if (IsFormattingMarker(node))
            break;
        if (node->Name == entry.Node->Name && node->Namespace == entry.Node->Namespace &&
            AllAttributesMatch(*node, *entry.Node)) {
            ++equal;
            earliest = std::ptrdiff_t(i);
        }
    }
    if (equal >= 3)
        m_activeFormatting.erase(m_activeFormatting.begin() + earliest);
    if (m_activeFormatting.size() >= kMaxActiveFormatting)
        m_activeFormatting.erase(m_activeFormatting.begin());
    m_activeFormatting.push_back(entry);
}

// HTML Standard, "reconstruct the active formatting elements". Each reopened element is a copy of
// the entry's element, inserted where an element would be inserted now (so under foster parenting
// it goes in front of the table, with its text). Reopening stops at the depth limit.
void TTovikTreeBuilder::ReopenFormattingElements() {
    if (m_activeFormatting.empty()) {
        m_formattingSettled = true;
        return;
    }
    const TTovikHtmlNode* last = m_activeFormatting.back().Node;
    if (IsFormattingMarker(last) || StackIndexOf(last) >= 0) {
        m_formattingSettled = true;
        return;
    }
    // Rewind to the entry after the last one that is a marker or open.
    std::size_t index = m_activeFormatting.size() - 1;
    while (index > 0) {
        const TTovikHtmlNode* node = m_activeFormatting[index - 1].Node;
        if (IsFormattingMarker(node) || StackIndexOf(node) >= 0)
            break;
        --index;
    }
    // Advance, reopening every entry from there on.
    for (; index < m_activeFormatting.size() && m_openElements.size() < kMaxDepth; ++index) {
        TEntry& entry = m_activeFormatting[index];
        std::unique_ptr<TTovikHtmlNode> clone = entry.Node->CloneShallow();
        TTovikHtmlNode* node = clone.get();
        FlushTextBuffer();
        InsertAtAppropriatePlace(std::move(clone), CurrentEntry());
        entry.Node = node;
        Push(entry);
    }
}

void TTovikTreeBuilder::ClearFormattingToLastMarker() {
    m_formattingSettled = false;
    while (!m_activeFormatting.empty()) {
        const bool marker = IsFormattingMarker(m_activeFormatting.back().Node);
        m_activeFormatting.pop_back();
        if (marker)
            return;
    }
}

// HTML Standard, "adoption agency algorithm", for the end tag (or a start tag) of a formatting
// element. Differs from the standard: when there is no formatting element of that name after the
// last marker, the token is ignored instead of running the "any other end tag" steps.
void TTovikTreeBuilder::AdoptionAgency(TTag subject) {
    m_formattingSettled = false;
    if (CurrentTag() == subject && NodeInActiveFormatting(CurrentNode()) < 0) {
        PopCurrentNode();
        return;
    }
    for (int outer = 0; outer < 8; ++outer) {
        std::ptrdiff_t formattingIndex = FormattingElementAfterLastMarker(subject);
        if (formattingIndex < 0)
            return;
        const TEntry formatting = m_activeFormatting[std::size_t(formattingIndex)];
        const std::ptrdiff_t formattingStack = StackIndexOf(formatting.Node);
        if (formattingStack < 0) {
            m_activeFormatting.erase(m_activeFormatting.begin() + formattingIndex);
            return;
        }
        if (!HasElementInScope(subject))
            return;

        // The furthest block: the lowest special element above the formatting element.
        std::size_t furthestIndex = std::size_t(formattingStack) + 1;
        while (furthestIndex < m_openElements.size() && !kSpecialTags.Has(m_openElements[furthestIndex].Tag))
            ++furthestIndex;
        if (furthestIndex == m_openElements.size()) {
            while (m_openElements.size() > std::size_t(formattingStack))
                PopCurrentNode();
            m_activeFormatting.erase(m_activeFormatting.begin() + formattingIndex);
            return;
        }
        if (formattingStack == 0)
            return; // the bottom element is the html element, never a formatting element
        const TEntry commonAncestor = m_openElements[std::size_t(formattingStack) - 1];
        TTovikHtmlNode* furthestBlock = m_openElements[furthestIndex].Node;
        std::ptrdiff_t bookmark = formattingIndex;

        // The inner loop. Nodes are only removed or replaced above the formatting element, so its
        // index on the stack stays valid; a removed node's successor below is one index down.
        TTovikHtmlNode* lastNode = furthestBlock;
        std::unique_ptr<TTovikHtmlNode> detachedClone; // lastNode while it is a clone with no parent
        std::size_t nodeIndex = furthestIndex;
        for (int inner = 1;; ++inner) {
            --nodeIndex;
            if (nodeIndex <= std::size_t(formattingStack))
                break;
            const TEntry node = m_openElements[nodeIndex];
            std::ptrdiff_t nodeListIndex = NodeInActiveFormatting(node.Node);
            if (inner > 3 && nodeListIndex >= 0) {
                m_activeFormatting.erase(m_activeFormatting.begin() + nodeListIndex);
                if (bookmark > nodeListIndex)
                    --bookmark;
                if (formattingIndex > nodeListIndex)
                    --formattingIndex;
                nodeListIndex = -1;
            }
            if (nodeListIndex < 0) {
                RemoveFromStack(nodeIndex);
                continue;
            }
            std::unique_ptr<TTovikHtmlNode> clone = node.Node->CloneShallow();
            TTovikHtmlNode* cloneNode = clone.get();
            m_activeFormatting[std::size_t(nodeListIndex)].Node = cloneNode;
            FlushTextBuffer();
            m_openElements[nodeIndex].Node = cloneNode;
            if (lastNode == furthestBlock)
                bookmark = nodeListIndex + 1;
            cloneNode->AppendChild(detachedClone ? detachedClone.release() : lastNode);
            detachedClone = std::move(clone);
            lastNode = cloneNode;
        }
        // The last node goes where a node inserted into the common ancestor would go: in front of
        // the table when foster parenting applies, so that it and its text stay visible.
        if (detachedClone)
            InsertAtAppropriatePlace(std::move(detachedClone), &commonAncestor);
        else
            InsertAtAppropriatePlace(lastNode, &commonAncestor);

        std::unique_ptr<TTovikHtmlNode> formattingClone = formatting.Node->CloneShallow();
        TTovikHtmlNode* newElement = formattingClone.get();
        newElement->AdoptAllChildrenFrom(furthestBlock);
        furthestBlock->AppendChild(formattingClone.release());

        if (std::size_t(formattingIndex) < m_activeFormatting.size() &&
            m_activeFormatting[std::size_t(formattingIndex)].Node == formatting.Node) {
            m_activeFormatting.erase(m_activeFormatting.begin() + formattingIndex);
            if (bookmark > formattingIndex)
                --bookmark;
        }
        bookmark = std::clamp<std::ptrdiff_t>(bookmark, 0, std::ptrdiff_t(m_activeFormatting.size()));
        m_activeFormatting.insert(m_activeFormatting.begin() + bookmark, {newElement, formatting.Tag});

        RemoveFromStack(std::size_t(formattingStack));
        const std::ptrdiff_t furthestStack = StackIndexOf(furthestBlock);
        const auto at = furthestStack >= 0 ? m_openElements.begin() + furthestStack + 1 : m_openElements.end();
        m_openElements.insert(at, {newElement, formatting.Tag});
    }
}

// ---------------------------------------------------------------------------------------------
// Insertion

std::unique_ptr<TTovikHtmlNode> TTovikTreeBuilder::CreateElement(std::string_view name, TTovikNamespace ns) const {
    auto node = std::make_unique<TTovikHtmlNode>(hntElement);
    node->Name = name;
    node->Namespace = ns;
    return node;
}

// HTML Standard, foster parenting: the parent (and the node to insert before, or null to append)
// for a node that would otherwise go into a table part. Tables and templates are found by name.
// A template's content are its ordinary children: there is no separate content fragment.
TTovikHtmlNode* TTovikTreeBuilder::GetFosterParent(TTovikHtmlNode*& before) const {
    before = nullptr;
    std::ptrdiff_t table = -1;
    std::ptrdiff_t templ = -1;
    for (std::size_t i = m_openElements.size(); i-- > 0 && (table < 0 || templ < 0);) {
        if (table < 0 && m_openElements[i].Tag == tagTable)
            table = std::ptrdiff_t(i);
        if (templ < 0 && m_openElements[i].Tag == tagTemplate)
            templ = std::ptrdiff_t(i);
    }
    if (templ >= 0 && (table < 0 || templ > table))
        return m_openElements[std::size_t(templ)].Node;
    if (table < 0)
        return m_openElements.front().Node;
    TTovikHtmlNode* tableNode = m_openElements[std::size_t(table)].Node;
    if (tableNode->Parent() != nullptr) {
        before = tableNode;
        return tableNode->Parent();
    }
    return m_openElements[std::size_t(table) - 1].Node;
}

void TTovikTreeBuilder::InsertAtAppropriatePlace(std::unique_ptr<TTovikHtmlNode> node, const TEntry* target) {
    InsertAtAppropriatePlace(node.release(), target);
}

void TTovikTreeBuilder::InsertAtAppropriatePlace(TTovikHtmlNode* node, const TEntry* target) {
    if (target == nullptr) {
        m_document->AppendChild(node);
        return;
    }
    if (m_fosterParenting && kFosterTargetTags.Has(target->Tag)) {
        TTovikHtmlNode* before = nullptr;
        TTovikHtmlNode* parent = GetFosterParent(before);
        if (before != nullptr)
            parent->InsertChildBefore(node, before);
        else
            parent->AppendChild(node);
        return;
    }
    target->Node->AppendChild(node);
}

TTovikHtmlNode* TTovikTreeBuilder::InsertElement(TTovikToken& token, TTovikNamespace ns) {
    FlushTextBuffer();
    std::unique_ptr<TTovikHtmlNode> element = CreateElement(token.Name, ns);
    element->Attributes = std::move(token.Attributes);
    TTovikHtmlNode* node = element.get();
    InsertAtAppropriatePlace(std::move(element), CurrentEntry());
    Push({node, m_tag});
    return node;
}

TTovikHtmlNode* TTovikTreeBuilder::InsertElementNamed(TTag tag) {
    FlushTextBuffer();
    std::unique_ptr<TTovikHtmlNode> element = CreateElement(TagName(tag), tnsHtml);
    TTovikHtmlNode* node = element.get();
    InsertAtAppropriatePlace(std::move(element), CurrentEntry());
    Push({node, tag});
    return node;
}

void TTovikTreeBuilder::InsertCharacter(int32_t codePoint) {
    AppendUtf8Char(m_textBuffer, uint32_t(codePoint));
}

// Turns the buffered characters into a text node where the current node takes text (in front of
// the table under foster parenting). Text appended at the end of its parent joins a text node
// that ends the parent; text placed before a table is never merged with a node before it.
void TTovikTreeBuilder::FlushTextBuffer() {
    if (m_textBuffer.empty())
        return;
    TTovikHtmlNode* target = m_document.get();
    TTovikHtmlNode* before = nullptr;
    if (const TEntry* current = CurrentEntry()) {
        if (m_fosterParenting && kFosterTargetTags.Has(current->Tag))
            target = GetFosterParent(before);
        else
            target = current->Node;
    }
    const bool allSpace = IsAllSpace(m_textBuffer);
    if (before == nullptr && !target->Children().empty()) {
        TTovikHtmlNode* last = target->Children().back().get();
        if (last->NodeType == hntText || last->NodeType == hntWhiteSpace) {
            last->Data += m_textBuffer;
            if (!allSpace)
                last->NodeType = hntText;
            m_textBuffer.clear();
            return;
        }
    }
    auto text = std::make_unique<TTovikHtmlNode>(allSpace ? hntWhiteSpace : hntText);
    text->Data = m_textBuffer;
    m_textBuffer.clear();
    if (before != nullptr)
        target->InsertChildBefore(text.release(), before);
    else
        target->AppendChild(text.release());
}

void TTovikTreeBuilder::InsertComment(std::string_view text) {
    TTovikHtmlNode* current = CurrentNode();
    AppendComment(current != nullptr ? current : m_document.get(), text);
}

void TTovikTreeBuilder::AppendComment(TTovikHtmlNode* parent, std::string_view text) {
    FlushTextBuffer();
    auto comment = std::make_unique<TTovikHtmlNode>(hntComment);
    comment->Data = text;
    parent->AppendChild(comment.release());
}

void TTovikTreeBuilder::InsertTextElement(TTovikToken& token, TTovikLexState state) {
    InsertElement(token, tnsHtml);
    m_tokenizer.SetState(state);
    m_savedMode = m_mode;
    m_mode = imText;
}
