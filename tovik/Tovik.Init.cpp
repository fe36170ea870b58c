#include "Tovik.Init.h"

#include "Tovik.CssSelector.h"
#include "Tovik.ElBeforeAfter.h"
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

// The order follows what each table reads while it is built: the known names come before
// everything that looks a name up by its id (the media features, the selector unit's shared token,
// the property keyword and shorthand tables, the parser's marker node), and the layout
// registrations come last, after the names and tables they are keyed by. Shut-down runs the
// counterparts in reverse, so no table is freed while a later one may still read it.

namespace {
bool g_initialized = false;
}

void TovikInitialize() {
    if (g_initialized)
        return;
    g_initialized = true;
    InitStringIds();
    InitSupportedFeatures();
    InitCssSelector();
    InitRenderGrid();
    InitElBeforeAfter();
    InitStyleTables();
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
    FinalizeStyleTables();
    FinalizeElBeforeAfter();
    FinalizeRenderGrid();
    FinalizeCssSelector();
    FinalizeSupportedFeatures();
    FinalizeStringIds();
}
