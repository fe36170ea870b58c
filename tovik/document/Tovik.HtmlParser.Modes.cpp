// The tree builder's insertion modes around the body: from "initial" to "after head", "text",
// "in template", and the modes after the body and of framesets; with the quirks decision of the
// DOCTYPE and the resetting of the insertion mode. Each handler follows the HTML Standard's
// section for its mode with scripting off; where it differs a comment says so.
#include "Tovik.HtmlParser.TreeBuilder.h"

namespace {

// The kind is tested first because CodePoint has a meaning for character tokens alone.
bool IsSpaceCharacter(const TTovikToken& token) {
    return token.Kind == tkCharacter && IsHtmlSpace(token.CodePoint);
}

// The public identifier prefixes that put a document in quirks mode. Differs from the HTML
// Standard's list: the entries for HTML 2.1E and HTML 3 of the IETF are not in it, and several
// entries are shorter (they cover the standard's longer ones).
constexpr std::string_view kQuirksPublicPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0",
    "-//ietf//dtd html 3.",
    "-//ietf//dtd html level",
    "-//ietf//dtd html strict",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer",
    "-//netscape comm. corp.//dtd",
    "-//o'reilly and associates//dtd html",
    "-//softquad software//dtd hotmetal pro",
    "-//softquad//dtd hotmetal pro",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//sun microsystems corp.//dtd hotjava",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html",
};

} // namespace

// HTML Standard, "reset the insertion mode appropriately", without the fragment case. Only HTML
// elements are looked at.
void TTovikTreeBuilder::ResetInsertionMode() {
    // Goes from the innermost open element outward and stops at the first one that decides the
    // mode. Elements such as div or b decide nothing and are passed over.
    for (std::size_t i = m_openElements.size(); i-- > 0;) {
        const TEntry& entry = m_openElements[i];
        const bool last = i == 0;
        if (entry.Node->Namespace == tnsHtml) {
            switch (entry.Tag) {
            case tagSelect:
                m_mode = imInSelect;
                // A select within a table needs the mode that also reacts to table tags, so its
                // ancestors are searched for a table. A template in between ends the search, as
                // its content does not belong to the table outside.
                for (std::size_t j = i; !last && j-- > 0;) {
                    const TEntry& ancestor = m_openElements[j];
                    if (ancestor.Node->Namespace != tnsHtml)
                        continue;
                    if (ancestor.Tag == tagTemplate)
                        break;
                    if (ancestor.Tag == tagTable) {
                        m_mode = imInSelectInTable;
                        break;
                    }
                }
                return;
            case tagTd:
            case tagTh:
                // As the bottom entry of the stack a cell decides nothing; the loop then ends and
                // the mode becomes imInBody.
                if (last)
                    break;
                m_mode = imInCell;
                return;
            case tagTr:
                m_mode = imInRow;
                return;
            case tagTbody:
            case tagThead:
            case tagTfoot:
                m_mode = imInTableBody;
                return;
            case tagCaption:
                m_mode = imInCaption;
                return;
            case tagColgroup:
                m_mode = imInColumnGroup;
                return;
            case tagTable:
                m_mode = imInTable;
                return;
            case tagTemplate:
                // The top of m_templateModes is the mode last chosen for the innermost open
                // template. CloseTemplate therefore removes the entry of the closed one before it
                // calls this method.
                m_mode = m_templateModes.empty() ? imInTemplate : m_templateModes.back();
                return;
            case tagHead:
                if (last)
                    break;
                m_mode = imInHead;
                return;
            case tagBody:
                m_mode = imInBody;
                return;
            case tagFrameset:
                m_mode = imInFrameset;
                return;
            case tagHtml:
                // Without a head so far the parse is still before it; otherwise it is past it.
                m_mode = m_head == nullptr ? imBeforeHead : imAfterHead;
                return;
            default:
                break;
            }
        }
        if (last)
            break;
    }
    m_mode = imInBody;
}

// HTML Standard, the quirks decision of the "initial" insertion mode. An empty system identifier
// counts as missing.
TTovikDocumentMode TTovikTreeBuilder::ComputeQuirksMode(std::string_view name, std::string_view publicIdentifier,
                                                        std::string_view systemIdentifier, bool forceQuirks,
                                                        bool systemIdentifierPresent) {
    // A missing or different name is enough for quirks mode, whatever the identifiers say.
    if (forceQuirks || LowerStr(name) != "html")
        return tdmQuirks;
    // The lists below are in lower case, so the identifiers are lowered to compare without regard
    // to case.
    const std::string publicId = LowerStr(publicIdentifier);
    // "-//W3C//DTD HTML 3.2 Final//EN" matches the entry that ends in "3.2 final//"; the language
    // part after it does not matter.
    for (const std::string_view prefix : kQuirksPublicPrefixes)
        if (publicId.starts_with(prefix))
            return tdmQuirks;
    // These are compared whole, not as prefixes: "html" is matched as a complete identifier.
    if (publicId == "-//w3o//dtd w3 html strict 3.0//en//" || publicId == "-/w3c/dtd html 4.0 transitional/en" ||
        publicId == "html")
        return tdmQuirks;
    if (LowerStr(systemIdentifier) == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")
        return tdmQuirks;
    if (publicId.starts_with("-//w3c//dtd xhtml 1.0 frameset//") ||
        publicId.starts_with("-//w3c//dtd xhtml 1.0 transitional//"))
        return tdmLimitedQuirks;
    // The same public identifier gives two results: HTML 4.01 Transitional with a system
    // identifier is limited quirks, without one it is quirks.
    if (publicId.starts_with("-//w3c//dtd html 4.01 frameset//") ||
        publicId.starts_with("-//w3c//dtd html 4.01 transitional//"))
        return systemIdentifierPresent ? tdmLimitedQuirks : tdmQuirks;
    return tdmNoQuirks;
}

void TTovikTreeBuilder::HandleInitial(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        // White space ahead of the DOCTYPE or the first tag leaves no text node and does not end
        // this mode.
        if (IsHtmlSpace(token.CodePoint))
            return;
        break;
    case tkComment:
        // The mode stays, so a DOCTYPE after a comment still counts.
        AppendComment(m_document.get(), token.Data);
        return;
    case tkDoctype:
        // Settled before any element exists, since the rule for a table inside a p depends on it.
        m_document->DocumentMode = ComputeQuirksMode(token.Name, token.PublicIdentifier, token.SystemIdentifier,
                                                     token.ForceQuirks, !token.SystemIdentifier.empty());
        // Kept for tools that print the tree; the document gets no node for it.
        m_document->Doctype = std::make_unique<TTovikHtmlDoctype>(TTovikHtmlDoctype{
            token.Name, token.PublicIdentifier, token.SystemIdentifier, m_document->Children().size()});
        m_mode = imBeforeHtml;
        return;
    default:
        break;
    }
    // Reached by any token other than white space, a comment or a DOCTYPE: the document has no
    // DOCTYPE, which means quirks mode. The token itself is not used up but goes on to the next
    // mode.
    m_document->DocumentMode = tdmQuirks;
    Reprocess(imBeforeHtml);
}

void TTovikTreeBuilder::HandleBeforeHtml(TTovikToken& token) {
    switch (token.Kind) {
    case tkDoctype:
        return;
    case tkComment:
        AppendComment(m_document.get(), token.Data);
        return;
    case tkCharacter:
        if (IsHtmlSpace(token.CodePoint))
            return;
        break;
    case tkStartTag:
        if (m_tag == tagHtml) {
            InsertElement(token, tnsHtml);
            m_mode = imBeforeHead;
            return;
        }
        break;
    case tkEndTag:
        // These four end tags imply the html element; others, such as a div end tag, are dropped.
        if (m_tag != tagHead && m_tag != tagBody && m_tag != tagHtml && m_tag != tagBr)
            return;
        break;
    case tkEndOfFile:
        break;
    }
    // The html element was left out in the source, so one without attributes is made and the token
    // is processed again inside it.
    InsertElementNamed(tagHtml);
    Reprocess(imBeforeHead);
}

void TTovikTreeBuilder::HandleBeforeHead(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        if (IsHtmlSpace(token.CodePoint))
            return;
        break;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkDoctype:
        return;
    case tkStartTag:
        // The html element exists already, so the in-body rule just merges the attributes into it.
        if (m_tag == tagHtml)
            return HandleInBody(token);
        if (m_tag == tagHead) {
            // m_head is kept after the head is closed: HandleAfterHead opens it again for late
            // head content, and ResetInsertionMode tests it.
            m_head = InsertElement(token, tnsHtml);
            m_mode = imInHead;
            return;
        }
        break;
    case tkEndTag:
        if (m_tag != tagHead && m_tag != tagBody && m_tag != tagHtml && m_tag != tagBr)
            return;
        break;
    case tkEndOfFile:
        break;
    }
    // A document that starts with a p thus still gets an empty head before its body.
    m_head = InsertElementNamed(tagHead);
    Reprocess(imInHead);
}

// Serves other modes as well: they pass on tags that belong in a head, wherever those occur. What
// they insert goes to the current node, which then need not be the head.
void TTovikTreeBuilder::HandleInHead(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        if (IsHtmlSpace(token.CodePoint)) {
            InsertText(token.Data);
            return;
        }
        break;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkDoctype:
        return;
    case tkStartTag:
        switch (m_tag) {
        case tagHtml:
            return HandleInBody(token);
        case tagBase:
        case tagBasefont:
        case tagBgsound:
        case tagLink:
        case tagMeta:
            // A character encoding that meta declares is not acted on: the text is always UTF-8.
            InsertVoidElement(token);
            return;
        case tagTitle:
            InsertTextElement(token, lsRcdata);
            return;
        case tagNoscript:
            // With scripting off the content of noscript is parsed as elements, not taken as text.
            InsertElement(token, tnsHtml);
            m_mode = imInHeadNoscript;
            return;
        case tagNoframes:
        case tagStyle:
            InsertTextElement(token, lsRawtext);
            return;
        case tagScript:
            // Script text has a tokenizer state of its own, because a comment opening inside it
            // can change which end tag closes the script.
            InsertTextElement(token, lsScriptData);
            return;
        case tagTemplate:
            InsertElement(token, tnsHtml);
            // The marker and the entry in m_templateModes belong to this one template;
            // CloseTemplate removes both. Pushing one without the other would unbalance the
            // enclosing template.
            AddFormattingMarker();
            m_framesetOk = false;
            m_mode = imInTemplate;
            m_templateModes.push_back(imInTemplate);
            return;
        case tagHead:
            return;
        default:
            break;
        }
        break;
    case tkEndTag:
        switch (m_tag) {
        case tagHead:
            // Takes the head off the stack; m_head still refers to it.
            PopCurrentNode();
            m_mode = imAfterHead;
            return;
        case tagBody:
        case tagHtml:
        case tagBr:
            break;
        case tagTemplate:
            // CloseTemplate relies on an open template, so a stray end tag stops here.
            if (!IsOnOpenStack(tagTemplate))
                return;
            GenerateAllImpliedEndTags();
            CloseTemplate();
            return;
        default:
            return;
        }
        break;
    case tkEndOfFile:
        break;
    }
    // The in-body, after-head and in-template rules hand over tokens that return above, so at this
    // point the current node is the head. It is closed and the token tried again after it.
    PopCurrentNode();
    Reprocess(imAfterHead);
}

// Differs from the HTML Standard: an html start tag takes the "anything else" path. Its attributes
// still reach the html element (through "in head" and the "in body" rules), but the noscript
// element is closed first, so what follows it goes into the head.
void TTovikTreeBuilder::HandleInHeadNoscript(TTovikToken& token) {
    switch (token.Kind) {
    case tkDoctype:
        return;
    case tkCharacter:
        if (IsHtmlSpace(token.CodePoint))
            return HandleInHead(token);
        break;
    case tkComment:
        return HandleInHead(token);
    case tkStartTag:
        switch (m_tag) {
        case tagBasefont:
        case tagBgsound:
        case tagLink:
        case tagMeta:
        case tagNoframes:
        case tagStyle:
            return HandleInHead(token);
        case tagHead:
        case tagNoscript:
            return;
        default:
            break;
        }
        break;
    case tkEndTag:
        if (m_tag == tagNoscript) {
            PopCurrentNode();
            m_mode = imInHead;
            return;
        }
        // A br end tag closes the noscript like a start tag that is not allowed here; other end
        // tags are dropped.
        if (m_tag != tagBr)
            return;
        break;
    case tkEndOfFile:
        break;
    }
    // Makes the head the current node again, as HandleInHead expects. A p start tag inside
    // noscript closes the noscript here, then the head in HandleInHead, then gets an implied body
    // from HandleAfterHead and is inserted there.
    PopCurrentNode();
    Reprocess(imInHead);
}

void TTovikTreeBuilder::HandleAfterHead(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        if (IsHtmlSpace(token.CodePoint)) {
            // White space between head and body is kept, as a child of the html element.
            InsertText(token.Data);
            return;
        }
        break;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkDoctype:
        return;
    case tkStartTag:
        switch (m_tag) {
        case tagHtml:
            return HandleInBody(token);
        case tagBody:
            InsertElement(token, tnsHtml);
            // A body tag in the source rules out a later frameset. The implied body at the end of
            // this method leaves the flag alone, so a frameset can still replace that one.
            m_framesetOk = false;
            m_mode = imInBody;
            return;
        case tagFrameset:
            InsertElement(token, tnsHtml);
            m_mode = imInFrameset;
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
        case tagTitle: {
            // Processed inside the head element, which is open again for that time.
            if (m_head == nullptr)
                return HandleInHead(token);
            // Makes the head the current node, so that HandleInHead inserts there and not into the
            // html element.
            Push({m_head, tagHead});
            HandleInHead(token);
            // A title, script or template is still open above the head now, so the head is looked
            // up and taken out from beneath it instead of popped.
            const std::ptrdiff_t head = StackIndexOf(m_head);
            if (head >= 0)
                RemoveFromStack(std::size_t(head));
            return;
        }
        case tagHead:
            return;
        default:
            break;
        }
        break;
    case tkEndTag:
        if (m_tag == tagTemplate)
            return HandleInHead(token);
        if (m_tag != tagBody && m_tag != tagHtml && m_tag != tagBr)
            return;
        break;
    case tkEndOfFile:
        break;
    }
    // Anything else belongs to a body that was not written out, such as text or a p straight after
    // the head.
    InsertElementNamed(tagBody);
    Reprocess(imInBody);
}

// Text of script, style, title, textarea and the other raw-text elements, up to its end tag.
void TTovikTreeBuilder::HandleText(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        InsertText(token.Data);
        return;
    case tkEndOfFile:
        // The input ended inside the element. It is closed, and the end of file goes to the saved
        // mode, whose own rules for it still have to run.
        PopCurrentNode();
        Reprocess(m_savedMode);
        return;
    case tkEndTag:
        // No name is compared: in the raw-text states the tokenizer yields just the end tag that
        // matches the open element.
        PopCurrentNode();
        m_mode = m_savedMode;
        return;
    default:
        return;
    }
}

void TTovikTreeBuilder::HandleInTemplate(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
    case tkComment:
    case tkDoctype:
        return HandleInBody(token);
    case tkStartTag: {
        // The first start tags tell what kind of content the template holds. A td selects imInRow,
        // so it becomes a cell; under the in-body rules it would be dropped.
        TTovikInsertionMode mode = imInBody;
        switch (m_tag) {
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
        case tagCaption:
        case tagColgroup:
        case tagTbody:
        case tagTfoot:
        case tagThead:
            mode = imInTable;
            break;
        case tagCol:
            mode = imInColumnGroup;
            break;
        case tagTr:
            mode = imInTableBody;
            break;
        case tagTd:
        case tagTh:
            mode = imInRow;
            break;
        default:
            break;
        }
        // Replaces the top entry instead of pushing one, which keeps one entry per open template
        // and lets ResetInsertionMode return to this choice.
        if (!m_templateModes.empty())
            m_templateModes.back() = mode;
        Reprocess(mode);
        return;
    }
    case tkEndTag:
        // Other end tags are ignored: until a start tag has chosen a mode there is nothing for
        // them to close.
        if (m_tag == tagTemplate)
            HandleInHead(token);
        return;
    case tkEndOfFile:
        CloseTemplateAtEndOfFile();
        return;
    }
}

// The "in template" rule for the end of the input: with a template open, it is closed and the end
// of file processed again; otherwise the parse ends.
void TTovikTreeBuilder::CloseTemplateAtEndOfFile() {
    if (!IsOnOpenStack(tagTemplate))
        return;
    // Closes one template per pass, so the repetition ends: with two nested templates the end of
    // file is processed again twice, and the next time none is open.
    CloseTemplate();
    m_reprocess = true;
}

// Shared by the template end tag and the end of the input. A template must be open, which both
// callers test first.
void TTovikTreeBuilder::CloseTemplate() {
    PopUntil(tagTemplate);
    ClearFormattingToLastMarker();
    if (!m_templateModes.empty())
        m_templateModes.pop_back();
    // Comes last, because it reads the shortened stack and the top of m_templateModes, by now the
    // entry of the enclosing template if there is one.
    ResetInsertionMode();
}

void TTovikTreeBuilder::HandleAfterBody(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        // The body is still open, so white space after its end tag is added inside it.
        if (IsHtmlSpace(token.CodePoint))
            return HandleInBody(token);
        break;
    case tkComment:
        // A comment after the body end tag becomes a child of the html element, the bottom of the
        // stack, and not of the body.
        AppendComment(m_openElements.empty() ? m_document.get() : m_openElements.front().Node, token.Data);
        return;
    case tkDoctype:
        return;
    case tkStartTag:
        if (m_tag == tagHtml)
            return HandleInBody(token);
        break;
    case tkEndTag:
        if (m_tag == tagHtml) {
            m_mode = imAfterAfterBody;
            return;
        }
        break;
    case tkEndOfFile:
        return;
    }
    // Content after the body end tag returns to the body: a p that follows it is inserted as if
    // the end tag had not been there.
    Reprocess(imInBody);
}

void TTovikTreeBuilder::HandleInFrameset(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        // Only white space is kept; other characters are dropped.
        if (IsHtmlSpace(token.CodePoint))
            InsertText(token.Data);
        return;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkStartTag:
        switch (m_tag) {
        case tagHtml:
            return HandleInBody(token);
        case tagFrameset:
            // Framesets nest: the mode stays and the new one becomes the current node.
            InsertElement(token, tnsHtml);
            return;
        case tagFrame:
            InsertVoidElement(token);
            return;
        case tagNoframes:
            return HandleInHead(token);
        default:
            return;
        }
    case tkEndTag:
        // The size test keeps the html element on the stack.
        if (m_tag == tagFrameset && m_openElements.size() > 1) {
            PopCurrentNode();
            // With two nested framesets the first end tag leaves the outer one current and the
            // mode unchanged; the second moves on to imAfterFrameset.
            if (!CurrentIs(tagFrameset))
                m_mode = imAfterFrameset;
        }
        return;
    case tkDoctype:
    case tkEndOfFile:
        return;
    }
}

void TTovikTreeBuilder::HandleAfterFrameset(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        // As inside the frameset, white space is kept and other text is dropped.
        if (IsHtmlSpace(token.CodePoint))
            InsertText(token.Data);
        return;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkStartTag:
        if (m_tag == tagHtml)
            return HandleInBody(token);
        // The content of noframes is still stored after the last frameset, as raw text.
        if (m_tag == tagNoframes)
            return HandleInHead(token);
        return;
    case tkEndTag:
        if (m_tag == tagHtml)
            m_mode = imAfterAfterFrameset;
        return;
    case tkDoctype:
    case tkEndOfFile:
        return;
    }
}

void TTovikTreeBuilder::HandleAfterAfterBody(TTovikToken& token) {
    if (token.Kind == tkComment) {
        // After the html end tag a comment is attached to the document itself, behind the html
        // element.
        AppendComment(m_document.get(), token.Data);
        return;
    }
    // White space still goes into the open body, and a late html tag can still add attributes.
    if (token.Kind == tkDoctype || IsSpaceCharacter(token) || (token.Kind == tkStartTag && m_tag == tagHtml))
        return HandleInBody(token);
    if (token.Kind == tkEndOfFile)
        return;
    // Other content reopens the body, just as in HandleAfterBody.
    Reprocess(imInBody);
}

void TTovikTreeBuilder::HandleAfterAfterFrameset(TTovikToken& token) {
    if (token.Kind == tkComment) {
        AppendComment(m_document.get(), token.Data);
        return;
    }
    if (token.Kind == tkDoctype || IsSpaceCharacter(token) || (token.Kind == tkStartTag && m_tag == tagHtml))
        return HandleInBody(token);
    // Unlike HandleAfterAfterBody there is no way back to a body: what is not handled by now,
    // other text and tags included, is dropped.
    if (token.Kind == tkStartTag && m_tag == tagNoframes)
        return HandleInHead(token);
}
