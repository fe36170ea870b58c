// The block box whose children are laid out one below the other: it places floats, applies
// clearance, collapses vertical margins (between siblings, through the first child into the box,
// through empty boxes, and of the last child into the box), resolves auto horizontal margins,
// lays absolutely positioned children out at their static position, sets its content height,
// aligns its content vertically (table cells) and reports its baselines.
#pragma once

#include "Tovik.RenderBlock.h"

class TTovikRenderBlockContext : public TTovikRenderBlock {
public:
    using TTovikRenderBlock::TTovikRenderBlock;

    float _RenderContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& cb,
                         TTovikFormattingContext* fmt) override;
    void _ApplyVerticalAlign() override;
    float _GetFirstBaseline() const override;
    float _GetLastBaseline() const override;
    bool _HasLine() const override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;

private:
    // The steps of _RenderContent over the flow of the children and the in-flow child being placed.
    struct TFlowPass;
    struct TFlowChild;
    void PlaceInFlow(TFlowPass& pass, TTovikRenderItem* child, const TTovikContainingBlockContext& cb,
                     TTovikFormattingContext* fmt);
    void ApplyClearance(TFlowChild& flow, TTovikFormattingContext* fmt);
    void FindRoomBesideFloats(TFlowChild& flow, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    void LayOutChild(TFlowChild& flow, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    void SettleTopMargin(const TFlowPass& pass, TFlowChild& flow, TTovikFormattingContext* fmt);
    void MoveFloatsInside(TTovikRenderItem* child, float dy, TTovikFormattingContext* fmt);
    void KeepClearOfFloats(TFlowChild& flow, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    void AdvancePast(TFlowPass& pass, TFlowChild& flow);
    void SizeFromFlow(const TFlowPass& pass, const TTovikContainingBlockContext& cb);
};

// Sets g_tovikRenderBlockContextClass; TovikFinalize clears it.
void InitRenderBlockContext();
void FinalizeRenderBlockContext();
