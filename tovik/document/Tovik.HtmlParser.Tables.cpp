// The tree builder's table and select insertion modes: the HTML Standard's rules for "in table",
// "in table text", "in caption", "in column group", "in table body", "in row", "in cell", "in
// select" and "in select in table". Where they differ a comment says so.
#include "Tovik.HtmlParser.TreeBuilder.h"

namespace {

// Lets one table-scope test stand for any of the three section elements. HandleInTableBody uses it
// where the token closes whichever section is open, not a section of a given name.
constexpr TTagSet kTableSectionTags = {tagTbody, tagTfoot, tagThead};

} // namespace

// Pops until a table, template or html element is current; the matched element stays on the stack,
// so what is inserted next becomes its child. Template and html are stops as well as the table, so
// that clearing inside a template, or with no table open, neither leaves the template nor empties
// the stack.
void TTovikTreeBuilder::ClearStackBackToTableContext() {
    PopUntilOneOf({tagTable, tagTemplate, tagHtml});
}

// Leaves the open section as the current node, so a row inserted next lands directly in it and not
// in something left open after the previous row.
void TTovikTreeBuilder::ClearStackBackToTableBodyContext() {
    PopUntilOneOf({tagTbody, tagTfoot, tagThead, tagTemplate, tagHtml});
}

void TTovikTreeBuilder::ClearStackBackToTableRowContext() {
    PopUntilOneOf({tagTr, tagTemplate, tagHtml});
}

// Callers must have found a section in table scope first. Otherwise the clearing step stops at a
// template or html element, and the next line pops that instead of a section.
void TTovikTreeBuilder::CloseTableSection() {
    ClearStackBackToTableBodyContext();
    PopCurrentNode();
    m_mode = imInTable;
}

// Has the same precondition as CloseTableSection: with no row in table scope, the pop would remove
// a template or the html element. It only closes the row; callers set m_reprocess themselves when
// the token still has work to do in the section.
void TTovikTreeBuilder::CloseRow() {
    ClearStackBackToTableRowContext();
    PopCurrentNode();
    m_mode = imInTableBody;
}

// Also serves as the fallback of HandleInTableBody and HandleInRow, so m_mode may be one of theirs
// on entry, and stays so unless a case changes it. Missing levels are supplied one per pass. A td
// start tag directly in a table adds a tbody here and is reprocessed, gets a tr from
// HandleInTableBody and is reprocessed again, and is finally inserted by HandleInRow.
void TTovikTreeBuilder::HandleInTable(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        // Differs from the HTML Standard: a template as the current node does not collect table
        // text; its characters take the "anything else" path below.
        if (kFosterTargetTags.Has(CurrentTag())) {
            // The buffer is reset here because a new run of text starts. The character itself is
            // not added yet; reprocessing hands the same token to HandleInTableText, which
            // collects it.
            m_pendingTableText.clear();
            m_pendingTextHasNonSpace = false;
            // Has to precede Reprocess, which changes the mode. The saved value is the mode really
            // in force, for instance "in row" when HandleInRow passed the character on, and
            // HandleInTableText goes back to it.
            m_savedMode = m_mode;
            Reprocess(imInTableText);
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
        case tagCaption:
            ClearStackBackToTableContext();
            // The marker bounds the formatting elements opened inside the caption. HandleInCaption
            // clears the list back to it when the caption closes, so they are not reopened in the
            // rest of the table.
            AddFormattingMarker();
            InsertElement(token, tnsHtml);
            m_mode = imInCaption;
            return;
        case tagColgroup:
            ClearStackBackToTableContext();
            InsertElement(token, tnsHtml);
            m_mode = imInColumnGroup;
            return;
        case tagCol:
            ClearStackBackToTableContext();
            // A col needs a colgroup parent, so one without attributes is made, and the col token
            // is then inserted by HandleInColumnGroup.
            InsertElementNamed(tagColgroup);
            Reprocess(imInColumnGroup);
            return;
        case tagTbody:
        case tagTfoot:
        case tagThead:
            ClearStackBackToTableContext();
            InsertElement(token, tnsHtml);
            m_mode = imInTableBody;
            return;
        case tagTd:
        case tagTh:
        case tagTr:
            ClearStackBackToTableContext();
            InsertElementNamed(tagTbody);
            Reprocess(imInTableBody);
            return;
        case tagTable:
            // A table inside a table closes the first one and starts again after it.
            if (HasElementInTableScope(tagTable)) {
                // Once the first table is popped, the mode must be worked out again from what is
                // left on the stack, since the table may have stood in a cell, a caption or the
                // body. Only then can the new table's token be processed again.
                PopUntil(tagTable);
                ResetInsertionMode();
                m_reprocess = true;
            }
            return;
        case tagStyle:
        case tagScript:
        case tagTemplate:
            return HandleInHead(token);
        case tagInput:
            // A hidden input displays nothing, so it may stay inside the table. An input of
            // another type, or with no type, leaves the switch and is foster parented.
            if (StrEqI(TokenGetAttribute(token, "type"), "hidden")) {
                InsertVoidElement(token);
                return;
            }
            break;
        case tagForm:
            // A second form is dropped while the form pointer is set, and so is a form start tag
            // with a template on the stack.
            if (m_form != nullptr || IsOnOpenStack(tagTemplate))
                return;
            m_form = InsertElement(token, tnsHtml);
            // The form is popped at once, so it stays in the table as an empty element and the
            // rows that follow do not become its children. m_form still refers to it.
            PopCurrentNode();
            return;
        default:
            break;
        }
        break;
    case tkEndTag:
        switch (m_tag) {
        case tagTable:
            if (HasElementInTableScope(tagTable)) {
                PopUntil(tagTable);
                ResetInsertionMode();
            }
            return;
        case tagBody:
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagHtml:
        case tagTbody:
        case tagTd:
        case tagTfoot:
        case tagTh:
        case tagThead:
        case tagTr:
            return;
        case tagTemplate:
            return HandleInHead(token);
        default:
            break;
        }
        break;
    case tkEndOfFile:
        return HandleInBody(token);
    }
    // Anything else is processed by the "in body" rules with foster parenting: what they insert
    // into a table part goes in front of the table.
    m_fosterParenting = true;
    // The flag covers this one call only. If the "in body" rules ask for the token to be processed
    // again, that pass starts with foster parenting off.
    HandleInBody(token);
    m_fosterParenting = false;
}

// Collects character tokens until another kind of token arrives, because where the run goes
// depends on all of it. A space, an "a" and a space are moved in front of the table together,
// whereas a run of white space alone stays inside. The token that ends the run is not consumed; it
// goes back to the saved mode.
void TTovikTreeBuilder::HandleInTableText(TTovikToken& token) {
    if (token.Kind == tkCharacter) {
        // A NUL is dropped without ending the run. If nothing else was collected, the buffer is
        // still empty below and no text is inserted.
        if (token.CodePoint == 0)
            return;
        m_pendingTableText += token.Data;
        if (!IsHtmlSpace(token.CodePoint))
            m_pendingTextHasNonSpace = true;
        return;
    }
    if (!m_pendingTableText.empty()) {
        if (m_pendingTextHasNonSpace) {
            // Differs from the HTML Standard: the text goes in front of the table directly, not
            // through the "in body" character rules, so no formatting element is reopened around
            // it and frameset-ok is left as it is.
            m_fosterParenting = true;
            InsertText(m_pendingTableText);
            // The flush has to come before the flag is cleared, so that the text is placed while
            // foster parenting is still on.
            FlushTextBuffer();
            m_fosterParenting = false;
        } else {
            InsertText(m_pendingTableText);
        }
    }
    m_pendingTableText.clear();
    m_pendingTextHasNonSpace = false;
    Reprocess(m_savedMode);
}

void TTovikTreeBuilder::HandleInCaption(TTovikToken& token) {
    const bool closesCaption =
        (token.Kind == tkStartTag &&
         (m_tag == tagCaption || m_tag == tagCol || m_tag == tagColgroup || m_tag == tagTbody || m_tag == tagTd ||
          m_tag == tagTfoot || m_tag == tagTh || m_tag == tagThead || m_tag == tagTr)) ||
        (token.Kind == tkEndTag && (m_tag == tagTable || m_tag == tagCaption));
    if (closesCaption) {
        // With no caption in table scope there is nothing to close, and the token is dropped, not
        // passed on to the table.
        if (!HasElementInTableScope(tagCaption))
            return;
        CloseElement(tagCaption);
        ClearFormattingToLastMarker();
        m_mode = imInTable;
        // Only the caption end tag is used up by closing the caption. A caption start tag must
        // still open the next caption, and the table end tag or a table-part start tag has its own
        // work to do in the table, so these are processed again.
        m_reprocess = m_tag != tagCaption || token.Kind == tkStartTag;
        return;
    }
    if (token.Kind == tkEndTag &&
        (m_tag == tagBody || m_tag == tagCol || m_tag == tagColgroup || m_tag == tagHtml || m_tag == tagTbody ||
         m_tag == tagTd || m_tag == tagTfoot || m_tag == tagTh || m_tag == tagThead || m_tag == tagTr))
        return;
    HandleInBody(token);
}

// Accepts only what may stand in a column group: white space, comments, col and template. Other
// content closes the group and is processed again by the table rules, so a tr start tag after a
// col ends the group without an explicit end tag.
void TTovikTreeBuilder::HandleInColumnGroup(TTovikToken& token) {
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
        if (m_tag == tagHtml)
            return HandleInBody(token);
        if (m_tag == tagCol) {
            InsertVoidElement(token);
            return;
        }
        if (m_tag == tagTemplate)
            return HandleInHead(token);
        break;
    case tkEndTag:
        if (m_tag == tagColgroup) {
            if (CurrentIs(tagColgroup)) {
                PopCurrentNode();
                m_mode = imInTable;
            }
            return;
        }
        if (m_tag == tagCol)
            return;
        if (m_tag == tagTemplate)
            return HandleInHead(token);
        break;
    case tkEndOfFile:
        return HandleInBody(token);
    }
    // The current node may be something other than a colgroup, such as a template. Popping it
    // would close the wrong element, so the token is dropped.
    if (!CurrentIs(tagColgroup))
        return;
    PopCurrentNode();
    Reprocess(imInTable);
}

// Handles the tokens that open a row or end the section, and leaves the rest to HandleInTable with
// m_mode still "in table body".
void TTovikTreeBuilder::HandleInTableBody(TTovikToken& token) {
    if (token.Kind == tkStartTag) {
        switch (m_tag) {
        case tagTr:
            ClearStackBackToTableBodyContext();
            InsertElement(token, tnsHtml);
            m_mode = imInRow;
            return;
        case tagTh:
        case tagTd:
            ClearStackBackToTableBodyContext();
            InsertElementNamed(tagTr);
            Reprocess(imInRow);
            return;
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagTbody:
        case tagTfoot:
        case tagThead:
            // Closes whichever section is open. A tbody start tag inside a thead closes the thead
            // and is then inserted by HandleInTable as the thead's sibling.
            if (!HasElementInTableScope(kTableSectionTags))
                return;
            CloseTableSection();
            m_reprocess = true;
            return;
        default:
            break;
        }
    } else if (token.Kind == tkEndTag) {
        switch (m_tag) {
        case tagTbody:
        case tagTfoot:
        case tagThead:
            // The end tag must match an open section by name: a tfoot end tag inside a tbody is
            // ignored and leaves the tbody open.
            if (HasElementInTableScope(m_tag))
                CloseTableSection();
            return;
        case tagTable:
            if (!HasElementInTableScope(kTableSectionTags))
                return;
            CloseTableSection();
            m_reprocess = true;
            return;
        case tagBody:
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagHtml:
        case tagTd:
        case tagTh:
        case tagTr:
            return;
        default:
            break;
        }
    }
    HandleInTable(token);
}

void TTovikTreeBuilder::HandleInRow(TTovikToken& token) {
    if (token.Kind == tkStartTag) {
        switch (m_tag) {
        case tagTh:
        case tagTd:
            ClearStackBackToTableRowContext();
            InsertElement(token, tnsHtml);
            m_mode = imInCell;
            // Bounds the formatting elements opened inside the cell, as the marker in
            // HandleInTable does for a caption.
            AddFormattingMarker();
            return;
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagTbody:
        case tagTfoot:
        case tagThead:
        case tagTr:
            // A new row or another table part ends the current row. The token then goes to
            // HandleInTableBody, where a tr start tag opens the next row and the others close the
            // section as well.
            if (!HasElementInTableScope(tagTr))
                return;
            CloseRow();
            m_reprocess = true;
            return;
        default:
            break;
        }
    } else if (token.Kind == tkEndTag) {
        switch (m_tag) {
        case tagTr:
            if (HasElementInTableScope(tagTr))
                CloseRow();
            return;
        case tagTbody:
        case tagTfoot:
        case tagThead:
            // Tested before the row is touched, so a thead end tag inside a tbody is dropped and
            // does not cut the row short.
            if (!HasElementInTableScope(m_tag))
                return;
            [[fallthrough]];
        case tagTable:
            // The table end tag needs only the row in table scope, like the table-part start tags.
            if (!HasElementInTableScope(tagTr))
                return;
            CloseRow();
            m_reprocess = true;
            return;
        case tagBody:
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagHtml:
        case tagTd:
        case tagTh:
            return;
        default:
            break;
        }
    }
    HandleInTable(token);
}

void TTovikTreeBuilder::HandleInCell(TTovikToken& token) {
    if (token.Kind == tkEndTag) {
        switch (m_tag) {
        case tagTd:
        case tagTh:
            if (HasElementInTableScope(m_tag))
                CloseCell(m_tag);
            return;
        case tagBody:
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagHtml:
            return;
        // The end tag of an enclosing element closes one level per pass. For a table end tag, the
        // cell closes here, the row in HandleInRow, the section in HandleInTableBody and the table
        // in HandleInTable, each pass but the last setting m_reprocess.
        case tagTable:
        case tagTbody:
        case tagTfoot:
        case tagThead:
        case tagTr:
            if (HasElementInTableScope(m_tag))
                CloseCellAndReprocess();
            return;
        default:
            break;
        }
    } else if (token.Kind == tkStartTag) {
        switch (m_tag) {
        case tagCaption:
        case tagCol:
        case tagColgroup:
        case tagTbody:
        case tagTd:
        case tagTfoot:
        case tagTh:
        case tagThead:
        case tagTr:
            CloseCellAndReprocess();
            return;
        default:
            break;
        }
    }
    HandleInBody(token);
}

// Closes the open cell and processes the token again in the row. With no cell open (which the
// standard's whole-document parsing never meets) the mode is reset, and the token is dropped when
// that leaves the mode "in cell", so that it cannot be processed here again and again.
void TTovikTreeBuilder::CloseCellAndReprocess() {
    for (const TTag cell : {tagTd, tagTh})
        if (HasElementInTableScope(cell)) {
            CloseCell(cell);
            m_reprocess = true;
            return;
        }
    ResetInsertionMode();
    m_reprocess = m_mode != imInCell;
}

// The mode to return to is not stored when a select opens; it is worked out from the remaining
// stack, because the select may have stood in the body, a caption or a cell.
void TTovikTreeBuilder::CloseSelect() {
    PopUntil(tagSelect);
    ResetInsertionMode();
}

// Differs from the HTML Standard: an hr start tag has no rule of its own; it is ignored like the
// other start tags.
void TTovikTreeBuilder::HandleInSelect(TTovikToken& token) {
    switch (token.Kind) {
    case tkCharacter:
        if (token.CodePoint != 0)
            InsertText(token.Data);
        return;
    case tkComment:
        InsertComment(token.Data);
        return;
    case tkDoctype:
        return;
    case tkStartTag:
        switch (m_tag) {
        case tagHtml:
            return HandleInBody(token);
        case tagOption:
            // Options do not nest: an open option that is the current node ends where the next one
            // starts.
            if (CurrentTag() == tagOption)
                PopCurrentNode();
            InsertElement(token, tnsHtml);
            return;
        case tagOptgroup:
            // The option goes first, since popping it may make the surrounding optgroup the
            // current node, which the next test then closes. In the other order that optgroup
            // would stay open and the new one would be nested in it.
            if (CurrentTag() == tagOption)
                PopCurrentNode();
            if (CurrentTag() == tagOptgroup)
                PopCurrentNode();
            InsertElement(token, tnsHtml);
            return;
        case tagSelect:
            // Acts as the select end tag; the start tag itself is dropped.
            if (HasElementInSelectScope(tagSelect))
                CloseSelect();
            return;
        case tagInput:
        case tagKeygen:
        case tagTextarea:
            // These controls cannot stand in a select, so they close it and are processed again
            // outside. With no select in select scope, the token is dropped.
            if (!HasElementInSelectScope(tagSelect))
                return;
            CloseSelect();
            m_reprocess = true;
            return;
        case tagScript:
        case tagTemplate:
            return HandleInHead(token);
        default:
            return;
        }
    case tkEndTag:
        switch (m_tag) {
        case tagOptgroup:
            // An open option is closed only if an optgroup lies directly beneath it, so the end
            // tag never closes an option that is not in a group. With select, optgroup and option
            // on the stack, this pops the option and the next test pops the optgroup. The size
            // test keeps the index from going below zero.
            if (CurrentTag() == tagOption && m_openElements.size() >= 2 &&
                m_openElements[m_openElements.size() - 2].Tag == tagOptgroup)
                PopCurrentNode();
            if (CurrentTag() == tagOptgroup)
                PopCurrentNode();
            return;
        case tagOption:
            if (CurrentTag() == tagOption)
                PopCurrentNode();
            return;
        case tagSelect:
            if (HasElementInSelectScope(tagSelect))
                CloseSelect();
            return;
        case tagTemplate:
            return HandleInHead(token);
        default:
            return;
        }
    case tkEndOfFile:
        return HandleInBody(token);
    }
}

// Adds one thing to HandleInSelect: table tags can break out of a select that stands inside a
// table. The select is closed and the tag is processed again in the mode ResetInsertionMode finds,
// so a td start tag goes on to end the cell around the select.
void TTovikTreeBuilder::HandleInSelectInTable(TTovikToken& token) {
    const bool tableTag = m_tag == tagCaption || m_tag == tagTable || m_tag == tagTbody || m_tag == tagTfoot ||
                          m_tag == tagThead || m_tag == tagTr || m_tag == tagTd || m_tag == tagTh;
    if (tableTag && token.Kind == tkStartTag) {
        CloseSelect();
        m_reprocess = true;
        return;
    }
    if (tableTag && token.Kind == tkEndTag) {
        // An end tag with no matching element in table scope is dropped and the select stays open.
        // The start tags above need no such test, since they close the select in any case.
        if (!HasElementInTableScope(m_tag))
            return;
        CloseSelect();
        m_reprocess = true;
        return;
    }
    HandleInSelect(token);
}
