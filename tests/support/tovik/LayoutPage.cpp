/*
 * Lays out HTML through the document's Render and turns the resulting boxes into text that tests
 * can compare. BodyBoxes chains the steps: it builds a page over its own fake host, dumps the tree
 * and filters the lines. The inline-box guard works apart from that, by replacing global
 * factories, so it must be alive before the page's boxes are made.
 */
#include "LayoutPage.h"

#include "FakeContainer.h"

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
    // The cast is unchecked: the root must be a TTovikRenderItem, so this cannot be used on trees
    // made of TFakeRenderNode.
    return TovikDumpRenderTree(static_cast<const TTovikRenderItem&>(*document.RootRender));
}

TPlainInlineBoxes::TPlainInlineBoxes()
    : m_inline(g_tovikRenderInlineClass), m_text(g_tovikRenderTextClass), m_context(g_tovikRenderInlineContextClass) {
    g_tovikRenderInlineClass = MakePlainItem;
    g_tovikRenderTextClass = MakePlainItem;
    g_tovikRenderInlineContextClass = nullptr;
}

TPlainInlineBoxes::~TPlainInlineBoxes() {
    g_tovikRenderInlineClass = m_inline;
    g_tovikRenderTextClass = m_text;
    g_tovikRenderInlineContextClass = m_context;
}

std::string Nest(std::string_view open, std::string_view close, int depth, std::string_view body) {
    std::string html;
    for (int i = 0; i < depth; ++i)
        html += open;
    html += body;
    for (int i = 0; i < depth; ++i)
        html += close;
    return html;
}

std::string BodyBoxes(std::string_view html) {
    // Declared before the document, so that it is destroyed after it.
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> document =
        LayoutHtml(std::string("<body style='margin:0'>") + std::string(html), container);
    const std::string dump = DumpLayout(*document);
    std::string out;
    int skipped = 0;
    std::size_t start = 0;
    while (start < dump.size()) {
        std::size_t end = dump.find('\n', start);
        // Moves past the line feed, so each kept line carries its own.
        end = end == std::string::npos ? dump.size() : end + 1;
        const std::string_view line(dump.data() + start, end - start);
        const std::string_view rest = line.substr(line.find_first_not_of(' '));
        start = end;
        // Tested before the count below, so these lines never use up one of the two skips. Kept
        // lines retain their indentation from the full tree.
        if (rest.starts_with("line ") || rest.starts_with("item ") || rest.starts_with("text "))
            continue;
        // The html and body lines.
        if (skipped < 2) {
            ++skipped;
            continue;
        }
        out += line;
    }
    return out;
}
