#include "Tovik.Init.h"

#include "Tovik.CssSelector.h"
#include "Tovik.ElBeforeAfter.h"
#include "Tovik.HtmlEntities.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.RenderBlock.h"
#include "Tovik.RenderBlockContext.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.WebColor.h"

// Why the order matters: interning a name needs the name table, and every known name must hold the
// id its enumeration gives it, with names interned at run time numbered after them; so the known
// names come before the first step that interns a name, the media features (their keyword values).
// The other tables read no other table while they are built and follow the engine's layers, style
// before document. Shut-down runs in reverse, so that no table is freed while one built after it
// might still refer to it.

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
    InitElBeforeAfter();
    InitStyleTables();
    InitEntities();
    InitHtmlParser();
    InitRenderBlock();
    InitRenderBlockContext();
}

void TovikFinalize() {
    if (!g_initialized)
        return;
    g_initialized = false;
    FinalizeRenderBlockContext();
    FinalizeRenderBlock();
    FinalizeHtmlParser();
    FinalizeEntities();
    FinalizeStyleTables();
    FinalizeElBeforeAfter();
    FinalizeCssSelector();
    FinalizeSupportedFeatures();
    FinalizeStringIds();
    FinalizeWebColors();
}
