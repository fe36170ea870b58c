// The box of the engine's form controls (checkboxes, radios, buttons, text fields, progress bars,
// meters and ranges). It has no children to lay out: its content size is the control's natural size
// (the element's GetContentSize) unless the computed width or height gives one, and the control
// element paints itself into the content box. Minimum and maximum sizes, aspect ratios and the line
// height play no part: a control is either its natural size or the size its style gives.
#pragma once

#include "Tovik.RenderItem.h"

class TTovikRenderInput : public TTovikRenderItem {
public:
    using TTovikRenderItem::TTovikRenderItem;

    // Lays the box out with its margin box at (x, y) and answers its margin-box width; fmt and
    // secondPass are not used.
    float _Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                  bool secondPass) override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;
};

// Installs the factory of form-control boxes (g_tovikRenderInputClass); the finalizer takes it away
// again. Called from TovikInitialize and TovikFinalize.
void InitRenderInput();
void FinalizeRenderInput();
