// Fuzzes the text controls' editing: a page with one input and one textarea over the native
// container and the recording canvas takes a sequence of commands from the input. The first byte
// picks the controls' attributes (maxlength, readonly, password, disabled, right alignment, a zero
// font size for the textarea), the second the maxlength, the third the length of the starting text
// that follows it; then come the commands: typed bytes, keys with modifiers, pastes, clicks, drags,
// double clicks, wheel turns, focus and blur, a change of the value attribute, a rebuild, a paint.
//
// After each command it checks: every value is valid UTF-8; caret and selection ends are -1 (the
// selection's) or lie on character boundaries within the value; a single-line value has no line
// break; an insert leaves the value no longer than the larger of maxlength and its length before;
// read-only and disabled controls keep their value; a rebuild changes nothing of value, caret,
// selection and undo; Ctrl+Z right after an edit restores the value and caret before it. Exact
// editing results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "RecordingCanvas.h"
#include "Tovik.Document.h"
#include "Tovik.ElTextInput.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string Bytes(size_t count) {
        count = std::min(count, m_size - std::min(m_pos, m_size));
        std::string text(reinterpret_cast<const char*>(m_data) + m_pos, count);
        m_pos += count;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Everything a rebuild must keep.
struct TState {
    std::string Value;
    int32_t Caret, Anchor, End;
    bool Undo;
    std::string UndoValue;
    bool operator==(const TState&) const = default;
};

TState StateOf(const TTovikElTextBase& control) {
    return {control.TextValue, control.CaretPos,      control.SelAnchor,
            control.SelEnd,    control.UndoAvailable, control.UndoAvailable ? control.UndoValue : std::string()};
}

bool OnBoundary(const std::string& value, int32_t position) {
    if (position < 0 || static_cast<size_t>(position) > value.size())
        return false;
    return static_cast<size_t>(position) == value.size() || (static_cast<uint8_t>(value[position]) & 0xC0) != 0x80;
}

void CheckControl(const TTovikElTextBase& control) {
    Check(TovikSanitizeUtf8(control.TextValue) == control.TextValue);
    Check(OnBoundary(control.TextValue, control.CaretPos));
    for (const int32_t end : {control.SelAnchor, control.SelEnd})
        Check(end == -1 || OnBoundary(control.TextValue, end));
    if (!control.Multiline)
        Check(control.TextValue.find_first_of("\r\n") == std::string::npos);
}

std::string Escape(std::string_view text) {
    std::string escaped;
    for (const char c : text)
        escaped += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return escaped;
}

constexpr uint16_t kKeys[] = {kTovikKeyBack,
                              kTovikKeyReturn,
                              kTovikKeyEnd,
                              kTovikKeyHome,
                              kTovikKeyLeft,
                              kTovikKeyUp,
                              kTovikKeyRight,
                              kTovikKeyDown,
                              kTovikKeyDelete,
                              kTovikKeyA,
                              kTovikKeyC,
                              kTovikKeyV,
                              kTovikKeyX,
                              kTovikKeyZ,
                              9,
                              32};

enum TCommand : uint8_t {
    cType,
    cKey,
    cPaste,
    cClick,
    cDrag,
    cDouble,
    cWheel,
    cBlur,
    cFocus,
    cSetValue,
    cRebuild,
    cPaint,
    cCount
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReader in(data, size);
    const uint8_t flags = in.Byte();
    const int maxLength = in.Byte() % 16;
    const std::string text = in.Bytes(in.Byte() % 64);

    std::string page = "<body style='margin:0;font-size:16px'><input style='display:block;width:120px";
    if (flags & 64)
        page += ";text-align:right";
    page += "'";
    if (flags & 1)
        page += " maxlength=" + std::to_string(maxLength);
    if (flags & 2)
        page += " readonly";
    if (flags & 4)
        page += " type=password";
    if (flags & 16)
        page += " disabled";
    page += "><textarea rows=3 style='display:block;width:120px";
    if (flags & 128)
        page += ";font-size:0";
    page += "'";
    if (flags & 1)
        page += " maxlength=" + std::to_string(maxLength);
    if (flags & 8)
        page += " readonly";
    if (flags & 32)
        page += " disabled";
    page += ">" + Escape(text) + "</textarea>";

    TRecordingCanvas canvas;
    TTovikNativeContainer container(&canvas);
    std::string clipboard;
    container.ClipboardSetHandler = [&](TTovikNativeContainer&, std::string_view copied) { clipboard = copied; };
    container.ClipboardGetHandler = [&](TTovikNativeContainer&) { return clipboard; };
    container.CaretVisible = true;
    std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(page, &container, "", "");
    doc->Render(400);
    TTovikElTextBase* controls[2] = {};
    int found = 0;
    for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
        if (auto* control = dynamic_cast<TTovikElTextBase*>(element.get()); control != nullptr && found < 2)
            controls[found++] = control;
    Check(found == 2);
    controls[0]->SetAttr("value", text);
    for (TTovikElTextBase* control : controls)
        CheckControl(*control);

    for (int steps = 0; !in.AtEnd() && steps < 200; ++steps) {
        const uint8_t op = in.Byte();
        const TCommand command = static_cast<TCommand>(op % cCount);
        const TState before[2] = {StateOf(*controls[0]), StateOf(*controls[1])};
        const size_t countsBefore[2] = {Utf8CharCount(controls[0]->TextValue), Utf8CharCount(controls[1]->TextValue)};
        bool inserts = false;
        bool undoKey = false;
        switch (command) {
        case cType:
            inserts = true;
            doc->DispatchUtf8KeyPress(in.Bytes(in.Byte() % 8));
            break;
        case cKey: {
            const uint16_t key = kKeys[in.Byte() % std::size(kKeys)];
            const TTovikShiftState shift = in.Byte() & 15;
            inserts = key == kTovikKeyV || key == kTovikKeyReturn;
            undoKey = key == kTovikKeyZ;
            doc->DispatchKeyDown(key, shift);
            break;
        }
        case cPaste:
            inserts = true;
            clipboard = in.Bytes(in.Byte() % 32);
            doc->DispatchKeyDown(kTovikKeyV, kTovikCtrlKey);
            break;
        case cClick:
        case cDrag:
        case cDouble: {
            const float x = static_cast<float>(in.Byte()) - 8;
            const float y = static_cast<float>(in.Byte() % 96) - 8;
            doc->OnLButtonDown(nullptr, command == cDouble, x, y, x, y);
            if (command == cDouble)
                doc->DispatchDblClick();
            if (command != cClick) {
                const float x2 = static_cast<float>(in.Byte()) - 8;
                const float y2 = static_cast<float>(in.Byte() % 96) - 8;
                doc->DispatchMouseDrag(x2, y2);
            }
            doc->OnLButtonUp(nullptr, x, y, x, y);
            break;
        }
        case cWheel: {
            const float x = static_cast<float>(in.Byte()) - 8;
            const float y = static_cast<float>(in.Byte() % 96) - 8;
            doc->DispatchMouseWheel(x, y, x, y, (op & 16) ? 120 : -120);
            break;
        }
        case cBlur:
            doc->SetFocus(nullptr);
            break;
        case cFocus:
            doc->SetFocus(controls[(op >> 4) & 1]);
            break;
        case cSetValue:
            controls[(op >> 4) & 1]->SetAttr("value", in.Bytes(in.Byte() % 16));
            break;
        case cRebuild:
            doc->Rebuild();
            doc->Render(400);
            Check(StateOf(*controls[0]) == before[0] && StateOf(*controls[1]) == before[1]);
            break;
        case cPaint:
            container.CaretVisible = (op & 16) != 0;
            doc->Draw(0, 0, 0, nullptr);
            break;
        case cCount:
            break;
        }
        for (int i = 0; i < 2; ++i) {
            TTovikElTextBase& control = *controls[i];
            CheckControl(control);
            if ((control.ReadOnly || control.IsDisabled()) && command != cSetValue)
                Check(control.TextValue == before[i].Value);
            if (inserts && control.MaxLength >= 0)
                Check(Utf8CharCount(control.TextValue) <= std::max<size_t>(control.MaxLength, countsBefore[i]));
        }
        // Undo right after an edit by the user brings back the value and caret before it.
        auto* focused = dynamic_cast<TTovikElTextBase*>(doc->FocusedElement);
        if ((op & 128) && focused != nullptr && command != cSetValue && !undoKey) {
            const TState& old = before[focused == controls[0] ? 0 : 1];
            if (focused->TextValue != old.Value) {
                Check(doc->DispatchKeyDown(kTovikKeyZ, kTovikCtrlKey));
                Check(focused->TextValue == old.Value && focused->CaretPos == old.Caret);
                CheckControl(*focused);
            }
        }
    }
    return 0;
}
