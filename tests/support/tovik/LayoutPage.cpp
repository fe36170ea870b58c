#include "LayoutPage.h"

#include "Tovik.Container.h"
#include "Tovik.RenderItem.h"

namespace {

std::unique_ptr<TTovikRenderNode> MakePlainItem(TTovikElement* element) {
    return std::make_unique<TTovikRenderItem>(element);
}

} // namespace

TTovikSize LayoutDocument(TTovikDocument& document, float width) {
    TTovikSize size{0, 0};
    auto* root = static_cast<TTovikRenderItem*>(document.RootRender.get());
    if (root == nullptr)
        return size;
    TTovikPosition viewport{0, 0, width, 0};
    if (document.Container != nullptr)
        document.Container->GetViewport(viewport);
    TTovikContainingBlockContext cb;
    cb.Init();
    cb.Width = TTovikTypedPixel::Create(width, cbcAbsolute);
    cb.RenderWidth = cb.Width;
    cb.Height = TTovikTypedPixel::Create(viewport.Height, cbcAbsolute);
    root->Render(0, 0, cb, nullptr, false);
    if (root->FetchPositioned()) {
        document.FixedBoxes.clear();
        root->RenderPositioned(rtAbsoluteAndFixed);
    }
    root->CalcDocumentSize(size, 0, 0);
    return size;
}

std::unique_ptr<TTovikDocument> LayoutHtml(std::string_view html, TTovikContainer& container, float width) {
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(html, &container, "", "");
    LayoutDocument(*document, width);
    return document;
}

std::string DumpLayout(const TTovikDocument& document) {
    if (document.RootRender == nullptr)
        return {};
    return TovikDumpRenderTree(static_cast<const TTovikRenderItem&>(*document.RootRender));
}

TPlainInlineBoxes::TPlainInlineBoxes() : m_inline(TovikRenderInlineClass), m_text(TovikRenderTextClass) {
    TovikRenderInlineClass = MakePlainItem;
    TovikRenderTextClass = MakePlainItem;
}

TPlainInlineBoxes::~TPlainInlineBoxes() {
    TovikRenderInlineClass = m_inline;
    TovikRenderTextClass = m_text;
}
