#include "Tovik.Init.h"

#include "Tovik.CssSelector.h"
#include "Tovik.ElBeforeAfter.h"
#include "Tovik.HtmlEntities.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.RenderBlock.h"
#include "Tovik.RenderBlockContext.h"
#include "Tovik.RenderFlex.h"
#include "Tovik.RenderGrid.h"
#include "Tovik.RenderImage.h"
#include "Tovik.RenderInlineContext.h"
#include "Tovik.RenderInput.h"
#include "Tovik.RenderTable.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.WebColor.h"

// The start-up order is fixed: named colours, known names, media features, the selector unit's
// shared token, the grid layout registration, the SVG animation's number format, the
// generated-content hook, the property keyword and shorthand tables, the named character
// references, the HTML parser's marker node, the block and inline formatting-context registrations
// with the flex container's, and the table, replaced and form-control box factories. Each step is a call into the unit
// that owns the table; shut-down runs the steps' counterparts in reverse order.

namespace {
bool g_initialized = false;
}

void TovikInitialize() {
    if (g_initialized)
        return;
    g_initialized = true;
    InitWebColors();
    InitStringIds();
    InitSupportedFeatures();
    InitCssSelector();
    InitRenderGrid();
    InitElBeforeAfter();
    InitStyleTables();
    InitEntities();
    InitHtmlParser();
    InitRenderBlock();
    InitRenderBlockContext();
    InitRenderInlineContext();
    InitRenderFlex();
    InitRenderTable();
    InitRenderImage();
    InitRenderInput();
}

void TovikFinalize() {
    if (!g_initialized)
        return;
    g_initialized = false;
    FinalizeRenderInput();
    FinalizeRenderImage();
    FinalizeRenderTable();
    FinalizeRenderFlex();
    FinalizeRenderInlineContext();
    FinalizeRenderBlockContext();
    FinalizeRenderBlock();
    FinalizeHtmlParser();
    FinalizeEntities();
    FinalizeStyleTables();
    FinalizeElBeforeAfter();
    FinalizeRenderGrid();
    FinalizeCssSelector();
    FinalizeSupportedFeatures();
    FinalizeStringIds();
    FinalizeWebColors();
}
