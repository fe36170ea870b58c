// Laying the page out and painting it, and the text positions selection reads: where a box's frame
// lies in the document and which byte of a text is nearest to a point.
#include "Tovik.Container.h"
#include "Tovik.Document.h"

#include <algorithm>

float TTovikDocument::Render(float maxWidth) {
    if (RootElement == nullptr)
        return 0;
    const TTovikPoolScope pool(Pool());
    if (RenderTreeDirty)
        RebuildRenderTree();
    if (RootRender == nullptr)
        return 0;
    TTovikPosition viewport{};
    if (Container != nullptr)
        Container->GetViewport(viewport);
    TTovikContainingBlockContext cb;
    cb.Init();
    cb.Width = TTovikTypedPixel::Create(maxWidth, cbcAbsolute);
    cb.RenderWidth = cb.Width;
    cb.Height = TTovikTypedPixel::Create(viewport.Height, cbcAbsolute);
    const TTovikLayoutPass pass;
    const float result = RootRender->Render(0, 0, cb, nullptr, false);
    RootRender->PlaceRoot(cb, viewport);
    // Fixed boxes are recorded again only when the positioned pass runs; a page without absolute
    // or fixed boxes keeps the list it had.
    if (RootRender->FetchPositioned()) {
        FixedBoxes.clear();
        RootRender->RenderPositioned(rtAbsoluteAndFixed);
    }
    if (pass.AnyRemembered())
        RootRender->EndLayoutPass();
    TTovikSize size{0, 0};
    RootRender->CalcDocumentSize(size, 0, 0);
    TovikInvalidatePaintedAreas();
    m_width = size.Width;
    m_height = size.Height;
    return result;
}

void TTovikDocument::RenderOrigin(const TTovikRenderNode* item, float& x, float& y) const {
    x = y = 0;
    for (const TTovikRenderNode* node = item->PositionParent(); node != nullptr; node = node->PositionParent()) {
        const TTovikPointF scroll = node->ScrollOffset();
        x += node->Pos.X - scroll.X;
        y += node->Pos.Y - scroll.Y;
    }
}

TTovikPointF TTovikDocument::ContentOrigin(const TTovikRenderNode& item) const {
    float x = 0;
    float y = 0;
    RenderOrigin(&item, x, y);
    return {x + item.Pos.X, y + item.Pos.Y};
}

int32_t TTovikDocument::ComputeTextOffset(const TTovikElement* element, float x, float y) const {
    const TTovikRenderNode* item = element->GetRenderItem();
    const TTovikElement* parent = element->Parent();
    if (item == nullptr || parent == nullptr || parent->Css().Font == 0 || Container == nullptr)
        return 0;
    float ox = 0;
    float oy = 0;
    RenderOrigin(item, ox, oy);
    const TTovikRenderNode* part = item->TextPartAt(y - oy);
    if (part == nullptr)
        return 0;
    const std::string text = part->Text();
    const std::size_t offset = Container->TextOffsetAtX(text, parent->Css().Font, x - ox - part->Pos.X);
    return part->TextStart() + static_cast<int32_t>(std::min(offset, text.size()));
}
