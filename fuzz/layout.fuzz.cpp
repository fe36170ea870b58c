// Fuzzes layout, painting and the document's input: the first two bytes give the layout width (0 to
// 4095 px); the rest up to the first NUL byte is an HTML page that is built into a document over
// the recording host (fixed metrics, one line per drawing call); what follows the NUL byte is a
// list of operations of six bytes each (see RunOperation), the pointer, wheel, selection and key
// calls the view makes, at points from the input.
//
// The page is laid out as the document lays it out (TTovikDocument::Render: normal flow with its
// lines, flex, grid and table containers, positioned boxes, document size), then again at the same
// width, and both dumps must agree; it is painted through the document's Draw; the operations run
// (a page without them gets a hover, a press and release and a wheel notch in the middle of the
// first line); then everything is selected and copied, and the page is laid out and painted once
// more.
//
// It defends against crashes, hangs and leaks in building, normalising, laying out, painting and
// hit testing the render tree (text cut inside words included), in hover and press restyles, the
// wheel's walk up the scrolling boxes, the selection and the form controls' clicks, drags and
// keys, and checks that layouts are finite and repeat themselves, that every paint balances its
// state saves, opacity layers and clips, and that the copied text stays within the page's text.
// Exact layouts and paints are pinned by the unit tests.
#include "FakeContainer.h"
#include "FuzzSupport.h"
#include "LayoutPage.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.RenderItem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// At most this many operations run on one page.
constexpr std::size_t kMaxOperations = 64;
constexpr std::size_t kOperationSize = 6;

void CheckFinite(const TTovikRenderItem& box) {
    for (float value : {box.Pos.X, box.Pos.Y, box.Pos.Width, box.Pos.Height, box.Margins.Top, box.Margins.Left,
                        box.Margins.Right, box.Margins.Bottom})
        Check(std::isfinite(value));
    for (std::size_t i = 0; i < box.ChildCount(); ++i)
        CheckFinite(*box.ChildItem(i));
}

// Lays the page out at width; the layout must be finite.
TTovikSize Layout(TTovikDocument& document, float width) {
    const TTovikSize size = LayoutDocument(document, width);
    if (document.RootRender != nullptr)
        CheckFinite(static_cast<const TTovikRenderItem&>(*document.RootRender));
    Check(std::isfinite(size.Width) && std::isfinite(size.Height));
    return size;
}

// Paints the page; every state save, opacity layer and clip opened during the paint is closed by
// it, never before it was opened.
void Paint(TTovikDocument& document, TRecordingContainer& container, float x, float y) {
    container.Calls.clear();
    document.Draw(1, x, y, nullptr);
    int states = 0;
    int layers = 0;
    int clips = 0;
    for (const std::string& call : container.Calls) {
        const std::string_view name(call.data(), call.find('('));
        states += name == "SaveState" ? 1 : name == "RestoreState" ? -1 : 0;
        layers += name == "PushOpacity" ? 1 : name == "PopOpacity" ? -1 : 0;
        clips += name == "SetClip" ? 1 : name == "DelClip" ? -1 : 0;
        Check(states >= 0 && layers >= 0 && clips >= 0);
    }
    Check(states == 0 && layers == 0 && clips == 0);
    container.Calls.clear();
}

// The copied text holds at most the text of the page's elements and, per element, one line feed
// for a block change or a break and one blank.
void CheckCopy(const TTovikDocument& document) {
    const std::string copied = document.GetSelectedText();
    std::size_t limit = 0;
    std::string text;
    for (const auto& element : document.Elements) {
        limit += 2;
        if (element->IsText()) {
            text.clear();
            element->GetText(text);
            limit += std::max(text.size(), element->GetDisplayText().size());
        }
    }
    Check(copied.size() <= limit);
}

// A coordinate from two bytes: half pixels from -16384 to 16383.5, or NaN for 0x7FFF.
float Coordinate(const uint8_t* bytes) {
    const auto value = static_cast<int16_t>(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
    return value == 0x7FFF ? std::numeric_limits<float>::quiet_NaN() : float(value) / 2;
}

// One operation: a code byte, the point's x and y (two bytes each, Coordinate) and an extra byte.
// The view's point lies the extra byte times 8 px above the document's (the page scrolled down).
void RunOperation(TTovikDocument& document, TRecordingContainer& container, float width, const uint8_t* op) {
    const float x = Coordinate(op + 1);
    const float y = Coordinate(op + 3);
    const uint8_t extra = op[5];
    const float clientX = x;
    const float clientY = y - float(extra) * 8;
    std::vector<TTovikPosition> redraw;
    // Codes 14 and 15 are kept for keyboard input.
    switch (op[0] % 16) {
    case 0:
        document.OnMouseOver(&redraw, x, y, clientX, clientY);
        break;
    case 1:
        document.OnLButtonDown(&redraw, (extra & 1) != 0, x, y, clientX, clientY);
        break;
    case 2:
        document.OnLButtonUp(&redraw, x, y, clientX, clientY);
        break;
    case 3:
        document.OnMouseLeave(&redraw);
        break;
    case 4:
        // Delta in tenths of a notch, both ways.
        document.DispatchMouseWheel(x, y, clientX, clientY, int32_t(static_cast<int8_t>(extra)) * 12);
        break;
    case 5:
        document.SelectionStart(x, y, clientX, clientY);
        break;
    case 6:
        document.SelectionMove(x, y, clientX, clientY);
        break;
    case 7:
        document.SelectWord(x, y);
        break;
    case 8:
        document.SelectionMoveWord(x, y, clientX, clientY);
        break;
    case 9:
        document.SelectionEnd();
        CheckCopy(document);
        break;
    case 10:
        document.ClearSelection();
        break;
    case 11:
        // Restyles by hover, press or focus lay out and paint anew, the page where the point is.
        Layout(document, width);
        Paint(document, container, std::isnan(x) ? 0 : x, std::isnan(y) ? 0 : y);
        break;
    case 12:
        // A key to the focused element (a range takes the arrows, Page Up and Down, Home and End): the
        // extra byte is the virtual key code, the low bits of the first x byte the modifiers.
        document.DispatchKeyDown(extra, static_cast<TTovikShiftState>(op[1] & 15));
        break;
    case 13:
        // The pointer dragged with the button down, sent to the focused element.
        document.DispatchMouseDrag(x, y);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const float width = static_cast<float>(((data[0] << 8) | data[1]) & 4095);
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t nul = input.find('\0');
    const std::string_view html = input.substr(0, nul);
    const std::string_view operations = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    TRecordingContainer container;
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(html, &container, "", "");
    if (document->RootRender == nullptr)
        return 0;
    const TTovikSize size1 = Layout(*document, width);
    const std::string first = DumpLayout(*document);
    const TTovikSize size2 = Layout(*document, width);
    const std::string second = DumpLayout(*document);
    // Both dumps go to the error stream on a difference, so that the report shows what moved.
    if (second != first || size2.Width != size1.Width || size2.Height != size1.Height)
        std::fprintf(stderr, "first layout (%g x %g):\n%s\nsecond layout (%g x %g):\n%s\n", size1.Width, size1.Height,
                     first.c_str(), size2.Width, size2.Height, second.c_str());
    Check(size2.Width == size1.Width && size2.Height == size1.Height);
    Check(second == first);
    Paint(*document, container, 0, 0);

    if (operations.empty()) {
        const uint16_t x = static_cast<uint16_t>(std::min(width, 8000.0f));
        const uint16_t y = 16;
        // The wheel turns one notch towards the end of the page.
        for (const uint8_t code : {0, 1, 2, 4}) {
            const uint8_t extra = code == 4 ? 246 : 0;
            const uint8_t op[kOperationSize] = {code, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), extra};
            RunOperation(*document, container, width, op);
        }
    }
    const auto* ops = reinterpret_cast<const uint8_t*>(operations.data());
    for (std::size_t i = 0; i < kMaxOperations && (i + 1) * kOperationSize <= operations.size(); ++i)
        RunOperation(*document, container, width, ops + i * kOperationSize);

    document->SelectAll();
    CheckCopy(*document);
    Layout(*document, width);
    Paint(*document, container, 0, 0);
    return 0;
}
