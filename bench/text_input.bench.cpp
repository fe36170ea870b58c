// A keystroke and a paint in a textarea, on the cairo canvas off screen: one of 1 MB (20,000 lines of
// 50 characters, caret in the middle) against the same in one of 1 KB (20 lines), in the same run.
// Each iteration types a character, paints, deletes it with Backspace and paints again. Only the
// visible lines are drawn and only the caret's line is measured, so the 1 MB case should take at
// most twice as long as the 1 KB one: what grows with the text is linear scans for line breaks and
// copies of the value (undo), not drawing or measuring.
#include "Tovik.Document.h"
#include "Tovik.ElTextInput.h"
#include "Tovik.Engine.h"
#include "Tovik.Init.h"
#include "Tovik.NativeContainer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct TStarted {
    TStarted() { TovikInitialize(); }
};

// A page with one textarea of lines lines, focused, caret in the middle line, painted once.
struct TTextareaPage {
    TStarted Started;
    std::unique_ptr<TTovikCanvas> Canvas = TovikNewCanvas();
    std::unique_ptr<TTovikNativeContainer> Container = std::make_unique<TTovikNativeContainer>(Canvas.get());
    std::unique_ptr<TTovikDocument> Document;
    TTovikElTextBase* Area = nullptr;

    explicit TTextareaPage(int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += std::string(49, static_cast<char>('a' + i % 26)) + "\n";
        Document = TTovikDocument::CreateFromString(
            "<body style='margin:0'><textarea style='width:400px;height:300px'>" + text + "</textarea>",
            Container.get(), "", "");
        Document->Render(800);
        for (const std::unique_ptr<TTovikElement>& element : Document->Elements)
            if ((Area = dynamic_cast<TTovikElTextBase*>(element.get())) != nullptr)
                break;
        Document->SetFocus(Area);
        Area->CaretPos = static_cast<int32_t>(lines / 2 * 50 + 25);
        Area->NeedsScrollAdjust = true;
        Container->CaretVisible = true;
        Paint();
    }
    ~TTextareaPage() { Document.reset(); }

    void Paint() {
        Canvas->BeginOffscreen(800, 400, TTovikWebColor::Create(255, 255, 255, 255));
        Document->Draw(0, 0, 0, nullptr);
        Canvas->EndOffscreen();
    }
};

void KeystrokeAndPaint(benchmark::State& state, int lines) {
    TTextareaPage page(lines);
    for (auto _ : state) {
        page.Document->DispatchUtf8KeyPress("x");
        page.Paint();
        page.Document->DispatchKeyDown(kTovikKeyBack, 0);
        page.Paint();
    }
    state.SetLabel(std::to_string(page.Area->TextValue.size()) + " bytes");
}

void BM_TextareaKeystroke1KB(benchmark::State& state) {
    KeystrokeAndPaint(state, 20);
}
void BM_TextareaKeystroke1MB(benchmark::State& state) {
    KeystrokeAndPaint(state, 20000);
}

} // namespace

BENCHMARK(BM_TextareaKeystroke1KB);
BENCHMARK(BM_TextareaKeystroke1MB);
