// The tree builder's "in body" insertion mode, which most other modes fall back to: the HTML
// Standard's rules for it with scripting off. Where they differ a comment says so.
#include "Tovik.HtmlParser.TreeBuilder.h"

namespace {

// Start tags that close an open p element and open a block.
constexpr TTagSet kBlockStartTags = {
    tagAddress, tagArticle,  tagAside,      tagBlockquote, tagCenter,  tagDetails, tagDialog, tagDir,  tagDiv,
    tagDl,      tagFieldset, tagFigcaption, tagFigure,     tagFooter,  tagHeader,  tagHgroup, tagMain, tagMenu,
    tagNav,     tagOl,       tagP,          tagSearch,     tagSection, tagSummary, tagUl};

// End tags that close the element of their name when it is in scope.
constexpr TTagSet kBlockEndTags = {
    tagAddress, tagArticle, tagAside,    tagBlockquote, tagButton, tagCenter, tagDetails, tagDialog,  tagDir,
    tagDiv,     tagDl,      tagFieldset, tagFigcaption, tagFigure, tagFooter, tagHeader,  tagHgroup,  tagListing,
    tagMain,    tagMenu,    tagNav,      tagOl,         tagPre,    tagSearch, tagSection, tagSummary, tagUl};

// The modes in which a select start tag opens "in select in table".
bool IsTableMode(TTovikInsertionMode mode) {
    return mode == imInTable || mode == imInCaption || mode == imInTableBody || mode == imInRow || mode == imInCell;
}

} // namespace

// Adds the attributes the element does not have yet; a value already there stays. A body with
// class "a" that meets a second body tag with class "b" and id "x" keeps class "a" and gains the
// id. The names are cached between calls, so repeated tags need no new scan of the element.
void TTovikTreeBuilder::MergeAttributes(TMergedNames& names, TTovikHtmlNode& element, const TTovikToken& token) {
    // The cache is tied to the element by its address, so it must be reset when that element is
    // freed, as the frameset rule does with m_bodyNames.
    if (names.Node != &element) {
        names.Node = &element;
        names.Names.clear();
        for (const TTovikHtmlAttribute& attribute : element.Attributes)
            names.Names.emplace(attribute.Name);
    }
    for (const TTovikHtmlAttribute& attribute : token.Attributes)
        if (names.Names.emplace(attribute.Name).second)
            element.Attributes.push_back(attribute);
}

void TTovikTreeBuilder::HandleInBody(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        InBodyCharacter(token);
        return;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkDoctype:
        return;
    case tkStartTag:
        InBodyStartTag(token);
        return;
    case tkEndTag:
        InBodyEndTag(token);
        return;
    case tkEndOfFile:
        // With a template open, the "in template" rule closes it and the end of file comes again;
        // otherwise the parse ends.
        FlushTextBuffer();
        if (!m_templateModes.empty())
            HandleInTemplate(token);
        return;
    }
}

void TTovikTreeBuilder::InBodyStartTag(TTovikToken& token) {
    if (kBlockStartTags.Has(m_tag)) {
        // A p cannot contain these blocks: in p, text, div, the div becomes a sibling of the p and
        // not its child.
        ClosePElementInButtonScope();
        InsertElement(token, tnsHtml);
        return;
    }
    switch (m_tag) {
    case tagHtml:
        // Differs from the HTML Standard: the attributes are merged inside a template too.
        if (!m_openElements.empty())
            MergeAttributes(m_htmlNames, *m_openElements.front().Node, token);
        return;
    case tagBase:
    case tagBasefont:
    case tagBgsound:
    case tagLink:
    case tagMeta:
    case tagNoframes:
    case tagScript:
    case tagStyle:
    case tagTemplate:
    case tagTitle:
        return HandleInHead(token);
    case tagBody:
        // Differs from the HTML Standard: the attributes are merged inside a template too.
        if (m_openElements.size() < 2 || m_openElements[1].Tag != tagBody)
            return;
        // A further body tag counts as real body content, so a frameset tag after it is ignored.
        m_framesetOk = false;
        MergeAttributes(m_bodyNames, *m_openElements[1].Node, token);
        return;
    case tagFrameset: {
        // A frameset may replace the body as long as nothing has cleared m_framesetOk. An implied
        // body holding just an empty p is replaced; after a br it is not.
        if (!m_framesetOk || m_openElements.size() < 2 || m_openElements[1].Tag != tagBody)
            return;
        TTovikHtmlNode* body = m_openElements[1].Node;
        // Leaves the html element as the current node, so the frameset is inserted there. This has
        // to come before the body is freed, because the stack holds plain pointers into its
        // subtree.
        while (m_openElements.size() > 1)
            PopCurrentNode();
        // The formatting list, the form pointer and the cached body names can also refer to the
        // subtree, so they are dropped before RemoveChild frees it.
        m_activeFormatting.clear();
        m_formattingSettled = false;
        m_form = nullptr;
        m_bodyNames = {};
        if (body->Parent() != nullptr)
            body->Parent()->RemoveChild(body); // frees the body element with its subtree
        InsertElement(token, tnsHtml);
        m_mode = imInFrameset;
        return;
    }
    case tagH1:
    case tagH2:
    case tagH3:
    case tagH4:
    case tagH5:
    case tagH6:
        ClosePElementInButtonScope();
        // Headings do not nest directly: h1, text, h2 makes two siblings. Just the current node is
        // tested, so an h1 with an open b inside it stays open around the h2.
        if (kHeadingTags.Has(CurrentTag()))
            PopCurrentNode();
        InsertElement(token, tnsHtml);
        return;
    case tagPre:
    case tagListing:
        ClosePElementInButtonScope();
        InsertElement(token, tnsHtml);
        // The line feed directly after the start tag is not content; the flag makes the next step
        // drop it.
        m_skipNextLineFeed = true;
        m_framesetOk = false;
        return;
    case tagForm: {
        const bool templateOpen = IsOnOpenStack(tagTemplate);
        // m_form is the form opened outside any template, and a second form tag is ignored while
        // it is set. Inside a template a form is inserted without touching m_form, so the outer
        // form stays the one its end tag will find.
        if (m_form != nullptr && !templateOpen)
            return;
        ClosePElementInButtonScope();
        TTovikHtmlNode* form = InsertElement(token, tnsHtml);
        if (!templateOpen)
            m_form = form;
        return;
    }
    case tagLi:
    case tagDd:
    case tagDt:
        InBodyListItem(token);
        return;
    case tagPlaintext:
        ClosePElementInButtonScope();
        InsertElement(token, tnsHtml);
        // The tokenizer does not leave this state again: the rest of the input is text, end tags
        // included.
        m_tokenizer.SetState(lsPlaintext);
        return;
    case tagButton:
        // Buttons do not nest, so an open one is closed before the new one starts.
        if (HasElementInScope(tagButton))
            CloseElement(tagButton);
        ReconstructActiveFormatting();
        InsertElement(token, tnsHtml);
        m_framesetOk = false;
        return;
    case tagTable:
        // In quirks mode a table may stay inside an open p; in the other modes it ends the p. The
        // document mode must therefore be settled before the first table.
        if (m_document->DocumentMode != tdmQuirks)
            ClosePElementInButtonScope();
        InsertElement(token, tnsHtml);
        m_framesetOk = false;
        m_mode = imInTable;
        return;
    case tagCaption:
    case tagCol:
    case tagColgroup:
    case tagFrame:
    case tagHead:
    case tagTbody:
    case tagTd:
    case tagTfoot:
    case tagTh:
    case tagThead:
    case tagTr:
        // Outside their own context these tags are dropped but their content is not: a td in a
        // plain div leaves its text in the div.
        return;
    default:
        InBodyOtherStartTag(token);
        return;
    }
}

// The in-body rules for the start tags from a on, in the HTML Standard's order (table and the
// ignored table parts are InBodyStartTag's): the formatting elements and markers, the void and
// replaced elements, the text elements, select and option, the ruby annotations and the roots of
// MathML and SVG; then any other start tag.
void TTovikTreeBuilder::InBodyOtherStartTag(TTovikToken& token) {
    switch (m_tag) {
    case tagA: {
        const std::ptrdiff_t open = FormattingElementAfterLastMarker(tagA);
        if (open >= 0) {
            // The node is remembered instead of its index, since AdoptionAgency can remove or
            // shift entries in both the list and the stack.
            const TTovikHtmlNode* previous = m_activeFormatting[std::size_t(open)].Node;
            AdoptionAgency(tagA);
            // Links do not nest, so the old a must be gone from list and stack before the new one
            // opens. AdoptionAgency may have left it in either, hence the two fresh lookups.
            const std::ptrdiff_t entry = NodeInActiveFormatting(previous);
            if (entry >= 0)
                m_activeFormatting.erase(m_activeFormatting.begin() + entry);
            m_formattingSettled = false;
            const std::ptrdiff_t onStack = StackIndexOf(previous);
            if (onStack >= 0)
                RemoveFromStack(std::size_t(onStack));
        }
        ReconstructActiveFormatting();
        AddFormattingElement({InsertElement(token, tnsHtml), tagA});
        return;
    }
    case tagB:
    case tagBig:
    case tagCode:
    case tagEm:
    case tagFont:
    case tagI:
    case tagS:
    case tagSmall:
    case tagStrike:
    case tagStrong:
    case tagTt:
    case tagU:
        // Reopens formatting that a closed block cut short. After p, b, text and a p end tag, an i
        // start tag first gets a new b and is then inserted inside it.
        ReconstructActiveFormatting();
        AddFormattingElement({InsertElement(token, tnsHtml), m_tag});
        return;
    case tagNobr:
        ReconstructActiveFormatting();
        // Tested after the reconstruction because that may itself reopen a nobr. Closing it can
        // close other formatting elements too, so they are reconstructed a second time before the
        // new nobr goes in.
        if (HasElementInScope(tagNobr)) {
            AdoptionAgency(tagNobr);
            ReconstructActiveFormatting();
        }
        AddFormattingElement({InsertElement(token, tnsHtml), tagNobr});
        return;
    case tagApplet:
    case tagMarquee:
    case tagObject:
        ReconstructActiveFormatting();
        InsertElement(token, tnsHtml);
        // The marker shields the content: formatting opened inside does not leak out. The end tag
        // of the element clears the list back to it.
        AddFormattingMarker();
        m_framesetOk = false;
        return;
    case tagArea:
    case tagBr:
    case tagEmbed:
    case tagImg:
    case tagKeygen:
    case tagWbr:
        ReconstructActiveFormatting();
        InsertVoidElement(token);
        m_framesetOk = false;
        return;
    case tagInput:
        ReconstructActiveFormatting();
        // A hidden input shows nothing on the page, so it leaves a later frameset tag possible.
        if (!StrEqI(TokenGetAttribute(token, "type"), "hidden"))
            m_framesetOk = false;
        InsertVoidElement(token);
        return;
    case tagParam:
    case tagSource:
    case tagTrack:
        InsertVoidElement(token);
        return;
    case tagHr:
        ClosePElementInButtonScope();
        InsertVoidElement(token);
        m_framesetOk = false;
        return;
    case tagImage:
        // The tag is renamed and sent through the rules again. Name and m_tag have to change
        // together, as the element is named by one and the rule chosen by the other.
        token.Name = "img";
        m_tag = tagImg;
        m_reprocess = true;
        return;
    case tagTextarea:
        InsertTextElement(token, lsRcdata);
        m_skipNextLineFeed = true;
        m_framesetOk = false;
        return;
    case tagXmp:
        ClosePElementInButtonScope();
        ReconstructActiveFormatting();
        m_framesetOk = false;
        InsertTextElement(token, lsRawtext);
        return;
    case tagIframe:
        m_framesetOk = false;
        InsertTextElement(token, lsRawtext);
        return;
    case tagNoembed:
        InsertTextElement(token, lsRawtext);
        return;
    case tagSelect:
        ReconstructActiveFormatting();
        InsertElement(token, tnsHtml);
        m_framesetOk = false;
        // The old value of m_mode is read before it is replaced: a select met in imInCell gets
        // imInSelectInTable, one met in imInBody gets imInSelect.
        m_mode = IsTableMode(m_mode) ? imInSelectInTable : imInSelect;
        return;
    case tagOptgroup:
    case tagOption:
        // An option ends at the next option or optgroup when it is the current node, so two
        // options in a row become siblings.
        if (CurrentTag() == tagOption)
            PopCurrentNode();
        ReconstructActiveFormatting();
        InsertElement(token, tnsHtml);
        return;
    case tagRb:
    case tagRtc:
        if (HasElementInScope(tagRuby))
            GenerateImpliedEndTags();
        InsertElement(token, tnsHtml);
        return;
    case tagRp:
    case tagRt:
        // Open rt and rp elements are ended here but an rtc is spared, so an rt can be its child.
        // The rb and rtc tags above make no such exception.
        if (HasElementInScope(tagRuby))
            GenerateImpliedEndTags(tagRtc);
        InsertElement(token, tnsHtml);
        return;
    case tagMath:
        InsertForeignRoot(token, tnsMathMl);
        return;
    case tagSvg:
        InsertForeignRoot(token, tnsSvg);
        return;
    default:
        // noscript is an ordinary element here: scripting is off.
        ReconstructActiveFormatting();
        InsertElement(token, tnsHtml);
        return;
    }
}

// li, dd and dt start tags: an open list item of the same kind is closed first, unless a special
// element other than address, div and p lies between.
void TTovikTreeBuilder::InBodyListItem(TTovikToken& token) {
    m_framesetOk = false;
    // Searches outward from the current node. In li, div, li the div is passed over and the outer
    // li is closed; in li, ul, li the ul is special and stops the search, so the inner item nests.
    for (std::size_t i = m_openElements.size(); i-- > 0;) {
        const TEntry entry = m_openElements[i];
        if (entry.Node->Namespace == tnsHtml) {
            // An li closes just an li, while dd and dt close each other.
            const bool sameKind = m_tag == tagLi ? entry.Tag == tagLi : entry.Tag == tagDd || entry.Tag == tagDt;
            if (sameKind) {
                CloseElement(entry.Tag);
                break;
            }
            if (kSpecialTags.Has(entry.Tag) && entry.Tag != tagAddress && entry.Tag != tagDiv && entry.Tag != tagP)
                break;
        } else if (IsScopeBoundary(*entry.Node, entry.Tag, kScopeBoundaryTags)) {
            // Foreign elements are passed over unless they bound a scope, as foreignObject in SVG
            // does; the list item outside such an element stays open.
            break;
        }
    }
    ClosePElementInButtonScope();
    InsertElement(token, tnsHtml);
}

void TTovikTreeBuilder::InBodyEndTag(TTovikToken& token) {
    if (kBlockEndTags.Has(m_tag)) {
        // An end tag without a match in scope is ignored. A div end tag inside a table cell does
        // not close a div that lies outside the table.
        if (HasElementInScope(m_tag))
            CloseElement(m_tag);
        return;
    }
    switch (m_tag) {
    case tagTemplate:
        return HandleInHead(token);
    case tagBody:
        // The body stays on the stack and just the mode changes, so content that follows can still
        // be put into it.
        if (HasElementInScope(tagBody))
            m_mode = imAfterBody;
        return;
    case tagHtml:
        if (HasElementInScope(tagBody))
            Reprocess(imAfterBody);
        return;
    case tagForm:
        if (!IsOnOpenStack(tagTemplate)) {
            TTovikHtmlNode* form = m_form;
            // Cleared before the scope test, so a new form can start even if this end tag closes
            // nothing.
            m_form = nullptr;
            if (form == nullptr || !HasElementInScope(tagForm))
                return;
            GenerateImpliedEndTags();
            // The form is taken out of the stack by itself. In form, div, form end tag, text, the
            // div stays open and receives the text.
            const std::ptrdiff_t index = StackIndexOf(form);
            if (index >= 0)
                RemoveFromStack(std::size_t(index));
            return;
        }
        if (HasElementInScope(tagForm))
            CloseElement(tagForm);
        return;
    case tagP:
        // A p end tag without an open p creates an empty p element.
        if (!HasElementInButtonScope(tagP))
            InsertElementNamed(tagP);
        CloseElement(tagP);
        return;
    case tagLi:
        // List scope also ends at ul and ol, so an li end tag directly in a nested list does not
        // close the item around that list.
        if (HasElementInListScope(tagLi))
            CloseElement(tagLi);
        return;
    case tagDd:
    case tagDt:
        if (HasElementInScope(m_tag))
            CloseElement(m_tag);
        return;
    case tagH1:
    case tagH2:
    case tagH3:
    case tagH4:
    case tagH5:
    case tagH6:
        // Any heading end tag closes whichever heading is open: an h3 end tag ends an h1.
        if (!HasElementInSpecificScope(kHeadingTags, kScopeBoundaryTags))
            return;
        GenerateImpliedEndTags();
        PopUntilOneOf(kHeadingTags);
        PopCurrentNode();
        return;
    case tagA:
    case tagB:
    case tagBig:
    case tagCode:
    case tagEm:
    case tagFont:
    case tagI:
    case tagNobr:
    case tagS:
    case tagSmall:
    case tagStrike:
    case tagStrong:
    case tagTt:
    case tagU:
        // Handles misnested formatting: for b, "1", i, "2", b end tag, "3", the "3" lands in a new
        // i outside the b.
        AdoptionAgency(m_tag);
        return;
    case tagApplet:
    case tagMarquee:
    case tagObject:
        if (HasElementInScope(m_tag)) {
            CloseElement(m_tag);
            ClearFormattingToLastMarker();
        }
        return;
    case tagBr:
        // A br end tag acts as a br start tag without attributes.
        ReconstructActiveFormatting();
        InsertElementNamed(tagBr);
        // InsertElementNamed leaves the element open, and a br has no content, so it is popped at
        // once.
        PopCurrentNode();
        m_framesetOk = false;
        return;
    default:
        InBodyAnyOtherEndTag(token);
        return;
    }
}

// HTML Standard, in body, "any other end tag": closes the nearest open element of that name (in any
// namespace) unless a special element lies between.
void TTovikTreeBuilder::InBodyAnyOtherEndTag(const TTovikToken& token) {
    for (std::size_t i = m_openElements.size(); i-- > 0;) {
        const TEntry& entry = m_openElements[i];
        // Names without a tag constant all share tagOther, so for them the names themselves are
        // compared.
        const bool sameName = m_tag != tagOther
                                  ? entry.Tag == m_tag
                                  : entry.Tag == tagOther && std::string_view(entry.Node->Name) == token.Name;
        if (sameName) {
            // The tag itself is exempt, so the matched element is still at index i and the loop
            // pops it together with what lies above it.
            GenerateImpliedEndTags(m_tag);
            while (m_openElements.size() > i)
                PopCurrentNode();
            return;
        }
        // A special element shields what is outside it: in span, div, span end tag, the end tag is
        // ignored.
        if (kSpecialTags.Has(entry.Tag))
            return;
    }
}
