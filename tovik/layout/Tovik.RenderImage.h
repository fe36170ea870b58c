// The box of a replaced element (images, inline SVG): sized from the element's natural size and
// its computed width, height, minima and maxima, keeping the natural aspect ratio where one
// dimension is free. Its line height becomes its margin-box height, so that line layout reserves
// the image's height. It has no children to lay out.
#pragma once

#include "Tovik.RenderItem.h"

class TTovikRenderImage : public TTovikRenderItem {
public:
    using TTovikRenderItem::TTovikRenderItem;

    // fmt and secondPass are not used; answers the margin-box width.
    float _Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                  bool secondPass) override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;
    // The computed max-height in pixels against containingHeight, or against naturalHeight when
    // containingHeight is 0.
    float CalcMaxHeight(float naturalHeight, float containingHeight) const;
};

// Installs the factory of replaced boxes (g_tovikRenderImageClass); the finalizer takes it away again.
// Called from TovikInitialize and TovikFinalize.
void InitRenderImage();
void FinalizeRenderImage();
