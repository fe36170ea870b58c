#include "Tovik.RenderInput.h"

#include "Tovik.Element.h"

#include <algorithm>

namespace {

std::unique_ptr<TTovikRenderNode> MakeInput(TTovikElement* element) {
    return std::make_unique<TTovikRenderInput>(element);
}

} // namespace

void InitRenderInput() {
    g_tovikRenderInputClass = MakeInput;
}

void FinalizeRenderInput() {
    g_tovikRenderInputClass = nullptr;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderInput::Clone() const {
    return std::make_unique<TTovikRenderInput>(Element);
}

std::string_view TTovikRenderInput::DumpKind() const {
    return "input";
}

float TTovikRenderInput::_Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext*,
                                 bool) {
    const float parentWidth = cb.Width.Value;
    CalcOutlines(parentWidth);
    TTovikContainingBlockContext ret;
    CalculateContainingBlockContext(ret, cb);
    Pos.X = x;
    Pos.Y = y;
    TTovikSize natural{0, 0};
    if (Element != nullptr)
        Element->GetContentSize(natural, parentWidth);

    // The render width already leaves out the horizontal borders and paddings under border-box
    // sizing; the height does not, so they come off here. A content box is never narrower than
    // nothing, however large the outlines.
    Pos.Width = ret.RenderWidth.ValueType == cbcAuto ? natural.Width : std::max(0.0f, ret.RenderWidth.Value);
    if (ret.Height.ValueType == cbcAuto || ret.Height.Value <= 0) {
        Pos.Height = natural.Height;
    } else {
        float height = ret.Height.Value;
        if (Css().BoxSizing == bxBorderBox)
            height -= Borders.Top + Paddings.Top + Borders.Bottom + Paddings.Bottom;
        Pos.Height = std::max(0.0f, height);
    }
    Pos.X += ContentOffsetLeft();
    Pos.Y += ContentOffsetTop();
    return MarginBoxWidth();
}
