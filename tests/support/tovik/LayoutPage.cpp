#include "LayoutPage.h"

#include "Tovik.RenderItem.h"

namespace {

std::unique_ptr<TTovikRenderNode> MakePlainItem(TTovikElement* element) {
    return std::make_unique<TTovikRenderItem>(element);
}

} // namespace

TTovikSize LayoutDocument(TTovikDocument& document, float width) {
    document.Render(width);
    return {document.Width(), document.Height()};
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

TPlainInlineBoxes::TPlainInlineBoxes()
    : m_inline(TovikRenderInlineClass), m_text(TovikRenderTextClass), m_context(TovikRenderInlineContextClass) {
    TovikRenderInlineClass = MakePlainItem;
    TovikRenderTextClass = MakePlainItem;
    TovikRenderInlineContextClass = nullptr;
}

TPlainInlineBoxes::~TPlainInlineBoxes() {
    TovikRenderInlineClass = m_inline;
    TovikRenderTextClass = m_text;
    TovikRenderInlineContextClass = m_context;
}
