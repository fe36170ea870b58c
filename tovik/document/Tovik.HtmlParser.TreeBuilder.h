// The HTML tree builder, private to the HTML parser's sources: the tree construction stage of the
// HTML Standard for whole documents with scripting off. It takes the tokenizer's tokens and builds
// a tree of TTovikHtmlNode under a document node. TovikParseHtml is its only user.
//
// The builder is split by topic: Tovik.HtmlParser.TreeBuilder.cpp holds the parse loop, the token
// dispatch with foreign content, the stack of open elements, the list of active formatting elements
// with the adoption agency, and insertion; Tovik.HtmlParser.Modes.cpp the insertion modes around
// the body; Tovik.HtmlParser.InBody.cpp the "in body" mode; Tovik.HtmlParser.Tables.cpp the table
// and select modes.
#pragma once

#include "Tovik.HtmlParser.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Tag names the tree builder has rules for

// Every tag name that a rule of the tree builder names, in the ASCII order of the names. tagOther
// stands for every other name. The builder keeps the
// tag of each open element beside it, so that its set and scope tests compare small numbers; the
// rules still mean the names (in any namespace unless a rule says otherwise).
enum TTag : uint8_t {
    tagOther,
    tagA,
    tagAddress,
    tagAnnotationXml,
    tagApplet,
    tagArea,
    tagArticle,
    tagAside,
    tagB,
    tagBase,
    tagBasefont,
    tagBgsound,
    tagBig,
    tagBlockquote,
    tagBody,
    tagBr,
    tagButton,
    tagCaption,
    tagCenter,
    tagCode,
    tagCol,
    tagColgroup,
    tagDd,
    tagDesc,
    tagDetails,
    tagDialog,
    tagDir,
    tagDiv,
    tagDl,
    tagDt,
    tagEm,
    tagEmbed,
    tagFieldset,
    tagFigcaption,
    tagFigure,
    tagFont,
    tagFooter,
    tagForeignObject,
    tagForm,
    tagFrame,
    tagFrameset,
    tagH1,
    tagH2,
    tagH3,
    tagH4,
    tagH5,
    tagH6,
    tagHead,
    tagHeader,
    tagHgroup,
    tagHr,
    tagHtml,
    tagI,
    tagIframe,
    tagImage,
    tagImg,
    tagInput,
    tagKeygen,
    tagLi,
    tagLink,
    tagListing,
    tagMain,
    tagMalignmark,
    tagMarquee,
    tagMath,
    tagMenu,
    tagMeta,
    tagMglyph,
    tagMi,
    tagMn,
    tagMo,
    tagMs,
    tagMtext,
    tagNav,
    tagNobr,
    tagNoembed,
    tagNoframes,
    tagNoscript,
    tagObject,
    tagOl,
    tagOptgroup,
    tagOption,
    tagP,
    tagParam,
    tagPlaintext,
    tagPre,
    tagRb,
    tagRp,
    tagRt,
    tagRtc,
    tagRuby,
    tagS,
    tagScript,
    tagSearch,
    tagSection,
    tagSelect,
    tagSmall,
    tagSource,
    tagSpan,
    tagStrike,
    tagStrong,
    tagStyle,
    tagSub,
    tagSummary,
    tagSup,
    tagSvg,
    tagTable,
    tagTbody,
    tagTd,
    tagTemplate,
    tagTextarea,
    tagTfoot,
    tagTh,
    tagThead,
    tagTitle,
    tagTr,
    tagTrack,
    tagTt,
    tagU,
    tagUl,
    tagVar,
    tagWbr,
    tagXmp,
    tagCount
};

// The tag of a lower-case name; tagOther when no rule names it.
TTag TagOf(std::string_view name);
// The name of a tag other than tagOther.
std::string_view TagName(TTag tag);

// A set of tags, tested with one shift and mask.
class TTagSet {
public:
    constexpr TTagSet(std::initializer_list<TTag> tags) {
        for (const TTag tag : tags)
            m_bits[tag >> 6] |= uint64_t(1) << (tag & 63);
    }
    constexpr bool Has(TTag tag) const { return (m_bits[tag >> 6] >> (tag & 63)) & 1; }
    constexpr TTagSet operator|(const TTagSet& other) const {
        TTagSet result = *this;
        for (std::size_t i = 0; i < m_bits.size(); ++i)
            result.m_bits[i] |= other.m_bits[i];
        return result;
    }

private:
    std::array<uint64_t, (tagCount + 63) / 64> m_bits{};
};

// The HTML Standard's special category (its HTML names and the MathML and SVG names), by name.
inline constexpr TTagSet kSpecialTags = {tagAddress,
                                         tagApplet,
                                         tagArea,
                                         tagArticle,
                                         tagAside,
                                         tagBase,
                                         tagBasefont,
                                         tagBgsound,
                                         tagBlockquote,
                                         tagBody,
                                         tagBr,
                                         tagButton,
                                         tagCaption,
                                         tagCenter,
                                         tagCol,
                                         tagColgroup,
                                         tagDd,
                                         tagDetails,
                                         tagDir,
                                         tagDiv,
                                         tagDl,
                                         tagDt,
                                         tagEmbed,
                                         tagFieldset,
                                         tagFigcaption,
                                         tagFigure,
                                         tagFooter,
                                         tagForm,
                                         tagFrame,
                                         tagFrameset,
                                         tagH1,
                                         tagH2,
                                         tagH3,
                                         tagH4,
                                         tagH5,
                                         tagH6,
                                         tagHead,
                                         tagHeader,
                                         tagHgroup,
                                         tagHr,
                                         tagHtml,
                                         tagIframe,
                                         tagImg,
                                         tagInput,
                                         tagKeygen,
                                         tagLi,
                                         tagLink,
                                         tagListing,
                                         tagMain,
                                         tagMarquee,
                                         tagMenu,
                                         tagMeta,
                                         tagNav,
                                         tagNoembed,
                                         tagNoframes,
                                         tagNoscript,
                                         tagObject,
                                         tagOl,
                                         tagP,
                                         tagParam,
                                         tagPlaintext,
                                         tagPre,
                                         tagScript,
                                         tagSearch,
                                         tagSection,
                                         tagSelect,
                                         tagSource,
                                         tagStyle,
                                         tagSummary,
                                         tagTable,
                                         tagTbody,
                                         tagTd,
                                         tagTemplate,
                                         tagTextarea,
                                         tagTfoot,
                                         tagTh,
                                         tagThead,
                                         tagTitle,
                                         tagTr,
                                         tagTrack,
                                         tagUl,
                                         tagWbr,
                                         tagXmp,
                                         tagMi,
                                         tagMo,
                                         tagMn,
                                         tagMs,
                                         tagMtext,
                                         tagAnnotationXml,
                                         tagForeignObject,
                                         tagDesc};
inline constexpr TTagSet kHeadingTags = {tagH1, tagH2, tagH3, tagH4, tagH5, tagH6};
// The elements that end the "has an element in scope" tests. The MathML names count only in the
// MathML namespace and foreignobject, desc and title only in SVG; the others only in HTML (see
// IsScopeBoundary).
inline constexpr TTagSet kScopeBoundaryTags = {
    tagApplet,        tagCaption,       tagHtml, tagTable, tagTd, tagTh, tagMarquee,
    tagObject,        tagTemplate,      tagMi,   tagMo,    tagMn, tagMs, tagMtext,
    tagAnnotationXml, tagForeignObject, tagDesc, tagTitle};
// The table parts under which foster parenting moves inserted nodes in front of the table.
inline constexpr TTagSet kFosterTargetTags = {tagTable, tagTbody, tagTfoot, tagThead, tagTr};

// Whether node, whose tag is tag, is one of boundaries in the namespace that the boundary counts in.
bool IsScopeBoundary(const TTovikHtmlNode& node, TTag tag, const TTagSet& boundaries);

// The white space of the tree builder: space, TAB, LF, CR and FF.
constexpr bool IsHtmlSpace(int32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ---------------------------------------------------------------------------------------------
// The tree builder

enum TTovikInsertionMode : uint8_t {
    imInitial,
    imBeforeHtml,
    imBeforeHead,
    imInHead,
    imInHeadNoscript,
    imAfterHead,
    imInBody,
    imText,
    imInTable,
    imInTableText,
    imInCaption,
    imInColumnGroup,
    imInTableBody,
    imInRow,
    imInCell,
    imInSelect,
    imInSelectInTable,
    imInTemplate,
    imAfterBody,
    imInFrameset,
    imAfterFrameset,
    imAfterAfterBody,
    imAfterAfterFrameset,
};

// The tree construction stage of the HTML Standard over one whole document, scripting off, no
// fragment parsing: wherever the standard consults a context element there is none, and the
// adjusted current node is the current node. Where it differs from the standard a comment says so.
//
// Limits that keep hostile input cheap: beyond 512 open elements start tags nest nothing further
// (see DropAtDepthLimit), the list of active formatting elements holds at most 16 entries, the
// adoption agency runs at most 8 outer passes, and the end-of-file token is processed at most 577
// times.
class TTovikTreeBuilder {
public:
    explicit TTovikTreeBuilder(std::string input);
    TTovikTreeBuilder(const TTovikTreeBuilder&) = delete;
    TTovikTreeBuilder& operator=(const TTovikTreeBuilder&) = delete;

    // Runs the parse loop over the whole input and hands out the document node.
    std::unique_ptr<TTovikHtmlNode> Parse();

private:
    // An element on the stack of open elements or in the list of active formatting elements, with
    // the tag of its name. A marker entry holds the shared marker node.
    struct TEntry {
        TTovikHtmlNode* Node;
        TTag Tag;
    };

    // The attribute names of the html or body element that repeated tags of its name merge into,
    // so that each merge looks a name up in a set instead of searching the growing list. Node is
    // the element the set was made for; the set is made again when the element is another one.
    struct TMergedNames {
        const TTovikHtmlNode* Node = nullptr;
        std::unordered_set<std::string> Names;
    };

    // Parse loop and dispatch (TreeBuilder.cpp)
    void ProcessToken(TTovikToken& token);
    void ProcessByInsertionMode(TTovikToken& token);
    // Sends token to the insertion mode when it is not foreign content.
    bool IsHtmlContent(const TTovikToken& token) const;
    bool DropAtDepthLimit(const TTovikToken& token);
    void Reprocess(TTovikInsertionMode mode) {
        m_mode = mode;
        m_reprocess = true;
    }

    // Foreign content (TreeBuilder.cpp)
    void ProcessInForeignContent(TTovikToken& token);
    static bool IsMathMLIntegrationPoint(const TEntry& entry);
    static bool IsSVGIntegrationPoint(const TEntry& entry);
    void UpdateForeignContext();
    // Inserts an svg or math element for a start tag of the in-body rules.
    void InsertForeignRoot(TTovikToken& token, TTovikNamespace ns);

    // Stack of open elements (TreeBuilder.cpp). Every change of the stack first flushes the text
    // buffer, so that buffered text lands in the element that was current when it came.
    const TEntry* CurrentEntry() const { return m_openElements.empty() ? nullptr : &m_openElements.back(); }
    TTovikHtmlNode* CurrentNode() const { return m_openElements.empty() ? nullptr : m_openElements.back().Node; }
    TTag CurrentTag() const { return m_openElements.empty() ? tagOther : m_openElements.back().Tag; }
    // Whether the current node is the HTML element of tag.
    bool CurrentIs(TTag tag) const;
    void Push(TEntry entry);
    void PopCurrentNode();
    void RemoveFromStack(std::size_t index);
    void PopUntil(TTag tag);
    void PopUntilOneOf(const TTagSet& tags);
    bool IsOnOpenStack(TTag tag) const;
    // The index of node on the stack, or -1.
    std::ptrdiff_t StackIndexOf(const TTovikHtmlNode* node) const;
    bool HasElementInSpecificScope(const TTagSet& targets, const TTagSet& boundaries) const;
    bool HasElementInScope(TTag tag) const;
    bool HasElementInButtonScope(TTag tag) const;
    bool HasElementInListScope(TTag tag) const;
    bool HasElementInTableScope(TTag tag) const;
    bool HasElementInTableScope(const TTagSet& tags) const;
    bool HasElementInSelectScope(TTag tag) const;
    void GenerateImpliedEndTags(TTag except = tagOther);
    void GenerateAllImpliedEndTags();
    // The steps by which the rules close an open element of tag: generate implied end tags, except
    // for elements of tag, then pop elements until an HTML element of tag has been popped. The
    // exception matters only for the tags that have implied end tags (li, dd, dt, p and the like);
    // CloseElement(tagP) is the HTML Standard's "close a p element".
    void CloseElement(TTag tag) {
        GenerateImpliedEndTags(tag);
        PopUntil(tag);
    }
    // Closes the open cell element of cell (td or th) and switches to "in row".
    void CloseCell(TTag cell);
    void ClosePElementInButtonScope() {
        if (HasElementInButtonScope(tagP))
            CloseElement(tagP);
    }

    // List of active formatting elements (TreeBuilder.cpp)
    static bool IsFormattingMarker(const TTovikHtmlNode* node);
    std::ptrdiff_t NodeInActiveFormatting(const TTovikHtmlNode* node) const;
    // The index of the last entry after the last marker whose tag is tag, or -1.
    std::ptrdiff_t FormattingElementAfterLastMarker(TTag tag) const;
    void AddFormattingMarker();
    void AddFormattingElement(TEntry entry);
    void ReconstructActiveFormatting() {
        if (!m_formattingSettled)
            ReopenFormattingElements();
    }
    void ReopenFormattingElements();
    void ClearFormattingToLastMarker();
    void AdoptionAgency(TTag subject);

    // Insertion (TreeBuilder.cpp)
    std::unique_ptr<TTovikHtmlNode> CreateElement(std::string_view name, TTovikNamespace ns) const;
    TTovikHtmlNode* GetFosterParent(TTovikHtmlNode*& before) const;
    // Inserts node at the HTML Standard's "appropriate place for inserting a node" with target as
    // the override target: at the end of target, or at the foster parent when foster parenting is
    // on and target is a table part. A null target is the document node. A raw node that has a
    // parent is moved; one without is taken over.
    void InsertAtAppropriatePlace(std::unique_ptr<TTovikHtmlNode> node, const TEntry* target);
    void InsertAtAppropriatePlace(TTovikHtmlNode* node, const TEntry* target);
    // Inserts an element for token (which hands over its attributes) and pushes it.
    TTovikHtmlNode* InsertElement(TTovikToken& token, TTovikNamespace ns);
    TTovikHtmlNode* InsertElementNamed(TTag tag);
    // Inserts the element and pops it again (void elements).
    void InsertVoidElement(TTovikToken& token) {
        InsertElement(token, tnsHtml);
        PopCurrentNode();
    }
    void InsertCharacter(int32_t codePoint);
    void InsertText(std::string_view text) { m_textBuffer += text; }
    void FlushTextBuffer();
    void InsertComment(std::string_view text);
    // Appends a comment to parent (the document node or the html element).
    void AppendComment(TTovikHtmlNode* parent, std::string_view text);
    // Inserts the element and switches the tokenizer into state, with imText until its end tag.
    void InsertTextElement(TTovikToken& token, TTovikLexState state);

    // Insertion modes around the body (Modes.cpp)
    void ResetInsertionMode();
    static TTovikDocumentMode ComputeQuirksMode(std::string_view name, std::string_view publicIdentifier,
                                                std::string_view systemIdentifier, bool forceQuirks,
                                                bool systemIdentifierPresent);
    void HandleInitial(TTovikToken& token);
    void HandleBeforeHtml(TTovikToken& token);
    void HandleBeforeHead(TTovikToken& token);
    void HandleInHead(TTovikToken& token);
    void HandleInHeadNoscript(TTovikToken& token);
    void HandleAfterHead(TTovikToken& token);
    void HandleText(TTovikToken& token);
    void HandleInTemplate(TTovikToken& token);
    void HandleAfterBody(TTovikToken& token);
    void HandleInFrameset(TTovikToken& token);
    void HandleAfterFrameset(TTovikToken& token);
    void HandleAfterAfterBody(TTovikToken& token);
    void HandleAfterAfterFrameset(TTovikToken& token);
    // Pops through the innermost template, clears the formatting list to its marker, drops its
    // template insertion mode and resets the insertion mode.
    void CloseTemplate();
    // The in-template rule for the end of the input: closes the innermost template.
    void CloseTemplateAtEndOfFile();

    // In body (InBody.cpp)
    void HandleInBody(TTovikToken& token);
    // The "in body" rule for a character token, inline: running text is most of what the parser
    // sees, and the dispatch sends it here directly.
    void InBodyCharacter(const TTovikToken& token) {
        if (token.CodePoint == 0)
            return;
        ReconstructActiveFormatting();
        InsertText(token.Data);
        if (!IsHtmlSpace(token.CodePoint))
            m_framesetOk = false;
    }
    void InBodyStartTag(TTovikToken& token);
    void InBodyOtherStartTag(TTovikToken& token);
    void InBodyEndTag(TTovikToken& token);
    void InBodyAnyOtherEndTag(const TTovikToken& token);
    void InBodyListItem(TTovikToken& token);
    // Adds to element every attribute of token that it does not have yet, in the token's order.
    static void MergeAttributes(TMergedNames& names, TTovikHtmlNode& element, const TTovikToken& token);

    // Tables and selects (Tables.cpp)
    void HandleInTable(TTovikToken& token);
    void HandleInTableText(TTovikToken& token);
    void HandleInCaption(TTovikToken& token);
    void HandleInColumnGroup(TTovikToken& token);
    void HandleInTableBody(TTovikToken& token);
    void HandleInRow(TTovikToken& token);
    void HandleInCell(TTovikToken& token);
    void CloseCellAndReprocess();
    void HandleInSelect(TTovikToken& token);
    void HandleInSelectInTable(TTovikToken& token);
    void ClearStackBackToTableContext();
    void ClearStackBackToTableBodyContext();
    void ClearStackBackToTableRowContext();
    // Closes the open table section (tbody, thead or tfoot) and switches to "in table".
    void CloseTableSection();
    // Closes the open row and switches to "in table body".
    void CloseRow();
    // Pops through the select element and resets the insertion mode.
    void CloseSelect();

    TTovikTokenizer m_tokenizer;
    std::unique_ptr<TTovikHtmlNode> m_document;
    TTovikInsertionMode m_mode = imInitial;
    TTovikInsertionMode m_savedMode = imInitial;
    std::vector<TEntry> m_openElements;
    std::vector<TEntry> m_activeFormatting;
    std::vector<TTovikInsertionMode> m_templateModes;
    TTovikHtmlNode* m_head = nullptr;
    TTovikHtmlNode* m_form = nullptr;
    // Reconstruction found nothing to reopen, and since then the stack has lost no element and the
    // formatting list has not changed: running text then skips the check.
    bool m_formattingSettled = false;
    TTag m_tag = tagOther; // the tag of the token being processed (start and end tags)
    bool m_reprocess = false;
    bool m_framesetOk = true;
    bool m_skipNextLineFeed = false;
    bool m_fosterParenting = false;
    std::array<std::string, 64> m_droppedNames;
    std::size_t m_droppedCount = 0;
    std::string m_pendingTableText;
    bool m_pendingTextHasNonSpace = false;
    std::string m_textBuffer;
    TMergedNames m_htmlNames;
    TMergedNames m_bodyNames;
};

// The value of the first attribute of token named name (byte for byte); empty when there is none.
std::string_view TokenGetAttribute(const TTovikToken& token, std::string_view name);
