// Building the render tree from the element tree, and repairing its tables: table boxes whose
// children or parent have the wrong display are wrapped into anonymous boxes (rows into row groups,
// cells into rows, row groups into tables, and the other way down) as CSS tables do, so that table
// layout always finds table, group, row and cell in that order.
#include "Tovik.Document.h"

#include "Tovik.HtmlTag.h"

#include <algorithm>
#include <string>

namespace {

TTovikDisplay DisplayOf(const TTovikRenderNode* item) {
    return item->Element != nullptr ? item->Element->Css().Display : tdNone;
}

bool IsSkipped(const TTovikRenderNode* item) {
    return item->Element == nullptr || item->Element->IsTableSkip();
}

// A row group is wanted: header and footer groups are row groups too.
bool Matches(TTovikDisplay display, TTovikDisplay wanted) {
    return display == wanted ||
           (wanted == tdTableRowGroup && (display == tdTableHeaderGroup || display == tdTableFooterGroup));
}

// The class of an anonymous box of the display.
TTovikRenderNodeFactory BoxClass(TTovikDisplay display) {
    switch (display) {
    case tdTable:
    case tdInlineTable:
        return g_tovikRenderTableClass;
    case tdTableRow:
        return g_tovikRenderTableRowClass;
    case tdTableCell:
        return g_tovikRenderBlockClass;
    default:
        return g_tovikRenderTablePartClass;
    }
}

} // namespace

void TTovikDocument::RebuildRenderItems() {
    if (RootElement == nullptr)
        return;
    RootRender = RootElement->CreateRenderItem(nullptr);
    FixTablesLayout();
    if (RootRender == nullptr)
        return;
    if (std::unique_ptr<TTovikRenderNode> replacement = RootRender->Init())
        RootRender = std::move(replacement);
}

void TTovikDocument::FixTablesLayout() {
    // Each pass walks the table boxes that exist when it starts; the boxes it makes are looked at
    // by the next cycle.
    const auto pass = [this](auto&& fix) {
        const std::size_t count = TabularItems.size();
        for (std::size_t i = 0; i < count; ++i)
            if (!IsSkipped(TabularItems[i]))
                fix(TabularItems[i], DisplayOf(TabularItems[i]));
    };
    for (;;) {
        const std::size_t before = TabularItems.size();
        pass([this](TTovikRenderNode* item, TTovikDisplay display) {
            if (display == tdTable || display == tdInlineTable)
                FixTableChildren(item, tdTableRowGroup, "table-row-group");
        });
        pass([this](TTovikRenderNode* item, TTovikDisplay display) {
            if (!Matches(display, tdTableRowGroup))
                return;
            if (item->Parent != nullptr && DisplayOf(item->Parent) != tdInlineTable)
                FixTableParent(item, tdTable, "table");
            FixTableChildren(item, tdTableRow, "table-row");
        });
        pass([this](TTovikRenderNode* item, TTovikDisplay display) {
            if (display != tdTableRow)
                return;
            FixTableParent(item, tdTableRowGroup, "table-row-group");
            FixTableChildren(item, tdTableCell, "table-cell");
        });
        pass([this](TTovikRenderNode* item, TTovikDisplay display) {
            if (display == tdTableCell)
                FixTableParent(item, tdTableRow, "table-row");
        });
        if (TabularItems.size() == before)
            break;
    }
}

std::unique_ptr<TTovikRenderNode> TTovikDocument::MakeAnonymousBox(TTovikElement* parent, TTovikDisplay display,
                                                                   std::string_view displayName) {
    auto anonymous = std::make_unique<TTovikHtmlTag>(this);
    anonymous->OwnStyle.Add("display:" + std::string(displayName), "");
    anonymous->SetParent(parent);
    anonymous->CssW().Display = display;
    anonymous->ComputeStyles(false);
    anonymous->Anonymous = true;
    TTovikHtmlTag* element = RegisterElement(std::move(anonymous));
    std::unique_ptr<TTovikRenderNode> box = BoxClass(display)(element);
    TabularItems.push_back(box.get());
    return box;
}

void TTovikDocument::FixTableChildren(TTovikRenderNode* item, TTovikDisplay wanted, std::string_view displayName) {
    // Without the box class (no layout library) the tree stays as it is.
    if (BoxClass(wanted) == nullptr)
        return;
    std::vector<std::size_t> run;
    // Moves the run's boxes into a new box of the wanted display put where the run began; answers
    // the index after the new box.
    const auto flush = [&]() -> std::size_t {
        const std::size_t start = run.front();
        std::unique_ptr<TTovikRenderNode> box = MakeAnonymousBox(item->Element, wanted, displayName);
        std::vector<std::unique_ptr<TTovikRenderNode>> moved;
        for (std::size_t i = run.size(); i-- > 0;)
            moved.push_back(item->DetachChild(run[i]));
        for (std::size_t i = moved.size(); i-- > 0;)
            box->AddChild(std::move(moved[i]));
        run.clear();
        item->InsertChild(start, std::move(box));
        return std::min(start, item->ChildCount() - 1) + 1;
    };
    std::size_t i = 0;
    while (i < item->ChildCount()) {
        const TTovikRenderNode* child = item->Child(i);
        const TTovikDisplay display = DisplayOf(child);
        if (Matches(display, wanted)) {
            i = run.empty() ? i + 1 : flush();
            continue;
        }
        // Captions and columns stay where they are inside a table: they neither join a run of rows
        // nor end it.
        const bool tableExtra = wanted == tdTableRowGroup && (display == tdTableCaption || display == tdTableColumn ||
                                                              display == tdTableColumnGroup);
        if ((!IsSkipped(child) || !run.empty()) && !tableExtra)
            run.push_back(i);
        ++i;
    }
    if (!run.empty())
        flush();
}

void TTovikDocument::FixTableParent(TTovikRenderNode* item, TTovikDisplay wantedParent, std::string_view displayName) {
    TTovikRenderNode* parent = item->Parent;
    if (parent == nullptr || Matches(DisplayOf(parent), wantedParent) || BoxClass(wantedParent) == nullptr)
        return;
    const std::ptrdiff_t index = parent->IndexOfChild(item);
    if (index < 0)
        return;
    const TTovikDisplay display = DisplayOf(item);
    // A new table takes in every table part beside the box (CSS 2.1 section 17.2.1), so that a
    // loose cell next to a row group shares its columns; other boxes take their own kind.
    const bool anyPart = wantedParent == tdTable;
    const auto alike = [&](std::size_t i) {
        const TTovikRenderNode* sibling = parent->Child(i);
        const TTovikDisplay siblingDisplay = DisplayOf(sibling);
        return IsSkipped(sibling) || siblingDisplay == display || (anyPart && TovikIsTableInternal(siblingDisplay));
    };
    std::size_t first = std::size_t(index);
    while (first > 0 && alike(first - 1))
        --first;
    std::size_t last = std::size_t(index);
    while (last + 1 < parent->ChildCount() && alike(last + 1))
        ++last;
    std::unique_ptr<TTovikRenderNode> box = MakeAnonymousBox(parent->Element, wantedParent, displayName);
    std::vector<std::unique_ptr<TTovikRenderNode>> moved;
    for (std::size_t i = last + 1; i-- > first;)
        moved.push_back(parent->DetachChild(i));
    for (std::size_t i = moved.size(); i-- > 0;)
        box->AddChild(std::move(moved[i]));
    parent->InsertChild(first, std::move(box));
}
