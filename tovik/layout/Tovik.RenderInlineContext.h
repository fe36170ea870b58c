// The block box whose content is inline-level: text runs, inline boxes, atomic inline boxes
// (inline-block, inline-table, inline-flex, inline-grid, images, line breaks) and floats. It gathers
// its content into line items in document order, places them on line boxes beside the floats of
// its formatting context, cuts text runs that must wrap inside a word, finishes every line and
// reports its content width and height to the block layout. Block boxes become this class through
// g_tovikRenderInlineContextClass, which InitRenderInlineContext sets. It is CSS 2.1's inline
// formatting context (§9.4.2), with line boxes shortened by the floats beside them (§9.5) and the
// first line indented by text-indent (§16.1); TTovikLineBox aligns and sizes each line.
#pragma once

#include "Tovik.Iterators.h"
#include "Tovik.LineBox.h"
#include "Tovik.RenderBlock.h"
#include "Tovik.RenderInline.h"

#include <memory>
#include <string_view>
#include <vector>

class TTovikRenderInlineContext : public TTovikRenderBlock {
public:
    using TTovikRenderBlock::TTovikRenderBlock;
    ~TTovikRenderInlineContext() override;

    float _RenderContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& cb,
                         TTovikFormattingContext* fmt) override;
    // Re-fits the last line after a float of floatSide was placed beside it.
    void FixLineWidth(TTovikElementFloat floatSide, const TTovikContainingBlockContext& cb,
                      TTovikFormattingContext* fmt) override;
    // Moves the lines down inside the content height by the box's vertical-align (middle, bottom).
    void _ApplyVerticalAlign() override;
    float _GetFirstBaseline() const override;
    float _GetLastBaseline() const override;
    bool _HasLine() const override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override { return "ifc"; }
    // "line x,y wxh base=b" for every line (left, top, used width, height, baseline above the
    // bottom), and below it one line per item: its kind ("item", "start", "end", "cont"), the box's
    // text in quotes or its tag, and the item's margin box.
    void DumpExtra(std::string& out, int depth) const override;

    const TTovikPoolVector<std::unique_ptr<TTovikLineBox>>& Lines() const { return m_lines; }

private:
    void InlineIterCallback(TTovikRenderItem* box, TTovikIterateKind kind);
    // Lays an absolute or fixed box inside an inline box out where the next item would go: its
    // static position, which RenderPositioned reads after the normal flow.
    void PlaceStatic(TTovikRenderItem* box);
    void PlaceInline(std::unique_ptr<TTovikLineBoxItem> item, const TTovikContainingBlockContext& cb,
                     TTovikFormattingContext* fmt, bool forceNewLine);
    // Lays an atomic inline box that is not fitted (LayOutToFit) out in the room available at the
    // line's place: a first layout, and a second at the width its content asked when that is less
    // than the box's and its width is auto. Answers the width the box takes on the line.
    float FirstLayoutInLine(TTovikRenderItem* box, const TTovikLineContext& lineContext,
                            const TTovikContainingBlockContext& available, TTovikFormattingContext* fmt);
    float NewBox(const TTovikLineBoxItem& item, TTovikLineContext& lineContext, const TTovikContainingBlockContext& cb,
                 TTovikFormattingContext* fmt);
    TTovikLineItems FinishLastBox(bool lastLine, const TTovikContainingBlockContext& cb);
    std::unique_ptr<TTovikLineBoxItem> TakeWordHead(TTovikLineBoxItem& item, const TTovikLineBox& line,
                                                    const TTovikContainingBlockContext& cb);
    bool BreaksInside(const TTovikLineBoxItem& item, const TTovikContainingBlockContext& cb) const;
    void DiscardWordParts();
    // The first line's extra indent: one font size for an inside list marker, and text-indent.
    float FirstLineIndent(const TTovikContainingBlockContext& cb) const;
    // The height of the box's list marker image, which stands on its first line's baseline; 0
    // when the box is no list item with a marker image of known size.
    float MarkerImageHeight() const;
    void LineLeftRight(TTovikFormattingContext* fmt, float top, float defRight, float& left, float& right) const;
    // The room the floats leave beside a line from top down over height (the line at top when 0).
    void LineRoom(TTovikFormattingContext* fmt, float top, float height, float defRight, float& left,
                  float& right) const;
    // The height a line holding item will have at least: the block's line height, or the item's.
    float LineHeightWith(const TTovikLineBoxItem& item) const;
    // Keeps the last line clear of the floats over the height item gives it, once item joins it.
    void GrowLine(TTovikLineBox& line, const TTovikLineBoxItem& item, const TTovikContainingBlockContext& cb,
                  TTovikFormattingContext* fmt);
    // The white-space value that governs a break between the line's last item and item.
    uint8_t BreakWhiteSpace(const TTovikLineBox& line, const TTovikLineBoxItem& item) const;

    TTovikPoolVector<std::unique_ptr<TTovikLineBox>> m_lines;
    float m_contentWidth = 0;
    // The atomic inline box laid out last and the width it was laid out at (the room it was
    // fitted in when m_atomicFitted: it is at its shrink-to-fit width).
    const TTovikRenderItem* m_atomicBox = nullptr;
    float m_atomicWidth = 0;
    bool m_atomicFitted = false;
    // The height over which the last line was kept clear of the floats.
    float m_lineHeight = 0;
    // The tail parts cut during the current layout, in creation order; the parent's child list owns
    // them.
    std::vector<TTovikRenderText*> m_wordParts;
    bool m_collapseWhiteSpace = false;
    bool m_lastWasSpace = false;
    TTovikContainingBlockContext m_cb{};
    TTovikFormattingContext* m_fmt = nullptr;
    bool m_quirk = false;
    // The document is in no-quirks mode, where every line starts with a strut.
    bool m_noQuirks = true;
};

// Sets g_tovikRenderInlineContextClass and the element factories of inline boxes and text runs;
// FinalizeRenderInlineContext clears them.
void InitRenderInlineContext();
void FinalizeRenderInlineContext();
