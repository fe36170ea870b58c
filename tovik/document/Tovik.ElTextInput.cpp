// The text controls' attributes, natural sizes and editing model: how the value, the caret and the
// selection change under typing, keys, the clipboard and undo.
#include "Tovik.ElTextInput.h"

#include "Tovik.Canvas.h"
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.FormControl.h"
#include "Tovik.StringId.h"
#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The largest value the controls hold, so that every offset fits its 32-bit field.
constexpr std::size_t kMaxValueBytes = std::size_t{1} << 30;

// Three bytes in UTF-8, so the masked text of a password is longer than its value and offsets in
// the two do not match: two ASCII letters show as six bytes.
constexpr std::string_view kBullet = "\xE2\x80\xA2";

// A whole text of decimal digits (no sign, no blanks) as a 32-bit number; false when it is anything
// else or does not fit.
bool ParseDigits(std::string_view text, int32_t& value) {
    // Checking for digits first also turns away "-5", which from_chars would accept. An empty text
    // fails here too.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // On overflow from_chars reports an error and leaves value as it was, so "4294967296" returns
    // false without changing the caller's variable.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The number of line feeds among the eight bytes at text: the bytes that equal a line feed become
// zero, a byte is zero when its high bit stays clear after adding 0x7F to its low seven bits, and
// the multiplication adds up the marks of the zero bytes in the top byte.
int LineFeedsInWord(const char* text) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    uint64_t word = 0;
    // Copying through memcpy allows text at any alignment. Byte order does not matter, because the
    // marks are only counted.
    std::memcpy(&word, text, sizeof word);
    word ^= kOnes * '\n';
    // Masking to seven bits first keeps every byte sum at 0xFE or less, so nothing carries into
    // the next byte. A line feed is now 0x00, sums to 0x7F and gets its mark; 'A' is now 0x4B,
    // sums to 0xCA and gets none. Or-ing word back in rules out bytes whose own high bit is set.
    const uint64_t zeroMarks = ~(((word & kLow7) + kLow7) | word) & ~kLow7;
    // The shift leaves a 1 or 0 in each byte; their sum is at most 8, so it fits the top byte.
    return static_cast<int>(((zeroMarks >> 7) * kOnes) >> 56);
}

// The number of line feeds in text, counted eight bytes at a time: a textarea of a megabyte counts
// its lines on every keystroke and paint.
std::size_t CountLineFeeds(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    // Written as i + 8 rather than size - 8, which would wrap around for texts shorter than eight
    // bytes.
    for (; i + 8 <= text.size(); i += 8)
        count += static_cast<std::size_t>(LineFeedsInWord(text.data() + i));
    for (; i < text.size(); ++i)
        count += text[i] == '\n' ? 1 : 0;
    return count;
}

// The offset just past the nth line feed of text (n at least 1); npos when it has fewer.
std::size_t AfterLineFeed(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const auto inWord = static_cast<std::size_t>(LineFeedsInWord(text.data() + i));
        // The wanted line feed is in this word, so the byte loop below takes over from its start.
        // Skipped words held fewer than n, which keeps n at 1 or more: for n = 3 and a first word
        // with two line feeds, the search goes on with n = 1.
        if (inWord >= n)
            break;
        n -= inWord;
    }
    for (; i < text.size(); ++i)
        if (text[i] == '\n' && --n == 0)
            return i + 1;
    return std::string_view::npos;
}

// The offset just past the first count characters of text (its length when it has fewer).
std::size_t CharsPrefix(std::string_view text, std::size_t count) {
    std::size_t position = 0;
    for (; count > 0 && position < text.size(); --count)
        position = Utf8NextCharPos(text, position);
    return position;
}

// Cuts the text back to at most limit bytes on a character boundary.
void CutToBytes(std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return;
    std::size_t position = limit;
    // A byte of the form 10xxxxxx at the cut means that the limit falls inside a character. With
    // two ASCII letters and a three-byte character cut to 4 bytes, the cut moves back to 2 and the
    // whole character goes.
    if (position < text.size() && (static_cast<uint8_t>(text[position]) & 0xC0) == 0x80)
        position = Utf8PrevCharPos(text, position);
    text.resize(position);
}

// Shift is ignored, so Ctrl+Shift+Z counts as Ctrl+Z, while Ctrl+Alt+V is no paste.
bool CtrlOnly(TTovikShiftState shift) {
    return (shift & kTovikCtrlKey) != 0 && (shift & kTovikAltKey) == 0;
}

} // namespace

// ---- Unit routines ----

bool IsWordBreak(std::string_view text, std::size_t i) {
    // The end of the text counts as a break, so callers may ask about the position just past the
    // last byte.
    if (i >= text.size())
        return true;
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // Every byte of a multi-byte character counts as part of a word. That lets the callers step
    // byte by byte through a word and still stop on character boundaries.
    if (c >= 0x80)
        return false;
    if (c <= 0x20)
        return true;
    return std::string_view(",.!?;:\"'()/").find(static_cast<char>(c)) != std::string_view::npos;
}

// Zero, blanks, signs and numbers too big for 32 bits give the default, while a number that parses
// is capped: "5000" gives 1000.
int32_t SizeAttrValue(std::string_view text, int32_t defaultValue) {
    int32_t value = 0;
    if (!ParseDigits(text, value) || value <= 0)
        return defaultValue;
    return std::min(value, 1000);
}

std::string NormaliseNewlines(std::string_view text, bool multiline, std::string_view replacement) {
    const bool hasCR = text.find('\r') != std::string_view::npos;
    // With nothing to convert, the text is returned as it is.
    if (!hasCR && (multiline || text.find('\n') == std::string_view::npos))
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // CR LF is one line break, so the LF is skipped. "a\r\nb\rc" becomes "a\nb\nc" when
            // multiline, and "a b c" for a single line with a blank as the replacement.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            c = '\n';
        }
        if (c == '\n' && !multiline)
            result += replacement;
        else
            result += c;
    }
    return result;
}

// ---- Text helpers ----

std::string TTovikElTextBase::DisplayText() const {
    if (!IsPassword)
        return TextValue;
    std::string bullets;
    // One bullet per character, not per byte, so an accented letter does not show as two.
    const std::size_t count = Utf8CharCount(TextValue);
    bullets.reserve(count * kBullet.size());
    for (std::size_t i = 0; i < count; ++i)
        bullets += kBullet;
    return bullets;
}

// Both results count from zero, and col is in bytes, not characters. For "ab\ncd" with the caret
// at 4, one line feed precedes it, at offset 2, so line is 1 and col is 4 - 2 - 1 = 1.
void TTovikElTextBase::CaretToLineCol(int32_t& line, int32_t& col) const {
    const std::size_t caret = std::min<std::size_t>(static_cast<std::size_t>(std::max(CaretPos, 0)), TextValue.size());
    const std::string_view before(TextValue.data(), caret);
    line = static_cast<int32_t>(CountLineFeeds(before));
    const std::size_t lastBreak = before.rfind('\n');
    col = static_cast<int32_t>(lastBreak == std::string_view::npos ? caret : caret - lastBreak - 1);
}

// Line n begins just past the nth line feed. A line beyond the last gives the length of the text,
// so the result is a valid offset for any n.
int32_t TTovikElTextBase::GetLineStart(int32_t n) const {
    if (n <= 0)
        return 0;
    const std::size_t position = AfterLineFeed(TextValue, static_cast<std::size_t>(n));
    return static_cast<int32_t>(position == std::string_view::npos ? TextValue.size() : position);
}

// The end excludes the line feed itself. For a line beyond the last, start and end are both the
// text's length.
int32_t TTovikElTextBase::GetLineEnd(int32_t n) const {
    const std::size_t lineBreak = TextValue.find('\n', static_cast<std::size_t>(GetLineStart(n)));
    return static_cast<int32_t>(lineBreak == std::string::npos ? TextValue.size() : lineBreak);
}

// An empty text has one line, and a closing line feed opens another: "a\n" has two.
int32_t TTovikElTextBase::GetLineCount() const {
    return 1 + static_cast<int32_t>(CountLineFeeds(TextValue));
}

// The view points into TextValue and must not be kept across an edit.
std::string_view TTovikElTextBase::GetLineText(int32_t n) const {
    const int32_t start = GetLineStart(n);
    return std::string_view(TextValue).substr(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(GetLineEnd(n) - start));
}

std::string TTovikElTextBase::GetSelectedText() const {
    if (!HasSelection())
        return {};
    // A selection made backwards has its anchor after its end, so the smaller offset is the start.
    const int32_t start = std::min(SelAnchor, SelEnd);
    return TextValue.substr(static_cast<std::size_t>(start),
                            static_cast<std::size_t>(std::max(SelAnchor, SelEnd) - start));
}

// ---- Editing ----

void TTovikElTextBase::SaveUndo() {
    // There is a single undo step, and each call overwrites the last. Call this before changing
    // the text, and only once the edit is certain to go ahead.
    UndoValue = TextValue;
    UndoCaret = CaretPos;
    UndoAvailable = true;
    // From here on SetValueFromSource no longer replaces the value. Undoing the edit does not
    // reset this flag.
    m_dirtyValue = true;
}

void TTovikElTextBase::ValueReplaced() {
    // Line breaks in a single-line value are dropped, whereas InsertText turns them into blanks.
    // This comes before the length is taken, since it can shorten the text.
    TextValue = NormaliseNewlines(TextValue, Multiline, "");
    CutToBytes(TextValue, kMaxValueBytes);
    const int32_t length = static_cast<int32_t>(TextValue.size());
    // The caret may now lie past the end or inside a character of the new text. Stepping back and
    // then forward leaves a boundary where it is and otherwise moves to the character's end: 4,
    // inside a character at bytes 3 to 5, becomes 6.
    if (CaretPos >= length)
        CaretPos = length;
    else if (CaretPos > 0)
        CaretPos = static_cast<int32_t>(
            Utf8NextCharPos(TextValue, Utf8PrevCharPos(TextValue, static_cast<std::size_t>(CaretPos))));
    else
        CaretPos = 0;
    ClearSelection();
    // The saved text belongs to the value just replaced, so undo must not bring it back.
    UndoAvailable = false;
    NeedsScrollAdjust = true;
}

void TTovikElTextBase::InsertText(std::string_view text) {
    if (ReadOnly || IsDisabled())
        return;
    // Pasted line breaks become spaces in a single-line input.
    std::string t = NormaliseNewlines(TovikSanitizeUtf8(text), Multiline, " ");
    // Input that would change nothing leaves before SaveUndo and so does not use up the undo step.
    // With a selection the edit goes on even for an empty text, because the selection is still
    // removed.
    if (!HasSelection() &&
        (t.empty() || (MaxLength >= 0 && Utf8CharCount(TextValue) >= static_cast<std::size_t>(MaxLength))))
        return;
    SaveUndo();
    if (HasSelection())
        DeleteSelection();
    if (MaxLength >= 0) {
        // The room is counted in characters and after the selection is gone. With a limit of 5 and
        // "ell" selected in "hello", two remain, so "abcd" is cut to "abc" and gives "habco". The
        // number is signed because a value from the source is not held to the limit and may exceed
        // it.
        const int64_t room = int64_t{MaxLength} - static_cast<int64_t>(Utf8CharCount(TextValue));
        if (room < 1)
            return; // a replaced selection stays deleted
        t.resize(CharsPrefix(t, static_cast<std::size_t>(room)));
    }
    // Keeps the joined text within the size limit, so that the caret offset below still fits 32
    // bits.
    CutToBytes(t, kMaxValueBytes - std::min(kMaxValueBytes, TextValue.size()));
    TextValue.insert(static_cast<std::size_t>(CaretPos), t);
    CaretPos += static_cast<int32_t>(t.size());
    NeedsScrollAdjust = true;
    ClearSelection();
}

// Neither saves undo nor checks ReadOnly; callers must do both first.
void TTovikElTextBase::DeleteSelection() {
    if (!HasSelection())
        return;
    const int32_t start = std::min(SelAnchor, SelEnd);
    TextValue.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(SelAnchor, SelEnd) - start));
    CaretPos = start;
    NeedsScrollAdjust = true;
    ClearSelection();
}

void TTovikElTextBase::DeleteChar(bool forward) {
    if (ReadOnly || IsDisabled())
        return;
    const std::size_t caret = static_cast<std::size_t>(CaretPos);
    // Backspace at the start and Delete at the end return before SaveUndo, which keeps the earlier
    // undo step.
    if (!HasSelection() && (forward ? caret >= TextValue.size() : caret == 0))
        return;
    SaveUndo();
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (forward) {
        TextValue.erase(caret, Utf8NextCharPos(TextValue, caret) - caret);
    } else {
        const std::size_t start = Utf8PrevCharPos(TextValue, caret);
        TextValue.erase(start, caret - start);
        CaretPos = static_cast<int32_t>(start);
    }
    NeedsScrollAdjust = true;
    ClearSelection();
}

void TTovikElTextBase::SetCaret(int32_t p, bool extend) {
    if (extend) {
        // An anchor of -1 means that no selection has begun, so it starts at the old caret, which
        // must be read before CaretPos changes. From 3, extending to 4 and then 5 keeps the anchor
        // at 3 and moves only SelEnd.
        if (SelAnchor == -1)
            SelAnchor = CaretPos;
        SelEnd = p;
    } else {
        ClearSelection();
    }
    CaretPos = p;
    NeedsScrollAdjust = true;
}

void TTovikElTextBase::MoveCaret(int32_t direction, bool extend) {
    const std::size_t caret = static_cast<std::size_t>(CaretPos);
    const std::size_t p = direction < 0 ? Utf8PrevCharPos(TextValue, caret) : Utf8NextCharPos(TextValue, caret);
    SetCaret(static_cast<int32_t>(p), extend);
}

void TTovikElTextBase::MoveCaretWord(int32_t direction, bool extend) {
    const std::size_t length = TextValue.size();
    std::size_t p = static_cast<std::size_t>(CaretPos);
    // A password is crossed in one jump, so that the stops do not give away where its breaks are.
    if (IsPassword) {
        p = direction < 0 ? 0 : length;
    } else if (direction < 0) {
        // Going left skips the breaks before the caret, then the word, and stops at its start:
        // from the end of "foo bar " the caret goes from 8 to 4.
        while (p > 0 && IsWordBreak(TextValue, p - 1))
            --p;
        while (p > 0 && !IsWordBreak(TextValue, p - 1))
            --p;
    } else {
        // Going right skips the rest of the word and then the breaks after it, which lands on the
        // next word's start: in "foo bar" from 0 to 4.
        while (p < length && !IsWordBreak(TextValue, p))
            ++p;
        while (p < length && IsWordBreak(TextValue, p))
            ++p;
    }
    SetCaret(static_cast<int32_t>(p), extend);
}

void TTovikElTextBase::MoveCaretHome(bool extend) {
    int32_t line = 0;
    // For a single line the column is the caret itself, so the subtraction below gives 0.
    int32_t col = CaretPos;
    if (Multiline)
        CaretToLineCol(line, col);
    SetCaret(CaretPos - col, extend);
}

void TTovikElTextBase::MoveCaretEnd(bool extend) {
    int32_t end = static_cast<int32_t>(TextValue.size());
    if (Multiline) {
        // Searching from the caret finds the end of its own line; a caret already at the line feed
        // stays there.
        const std::size_t lineBreak = TextValue.find('\n', static_cast<std::size_t>(CaretPos));
        if (lineBreak != std::string::npos)
            end = static_cast<int32_t>(lineBreak);
    }
    SetCaret(end, extend);
}

// The caret stays where it is and no scrolling is asked for.
void TTovikElTextBase::SelectAll() {
    SelAnchor = 0;
    SelEnd = static_cast<int32_t>(TextValue.size());
}

bool TTovikElTextBase::FindWordBounds(int32_t p, int32_t& start, int32_t& end) const {
    const std::size_t length = TextValue.size();
    if (length == 0)
        return false;
    if (IsPassword) {
        start = 0;
        end = static_cast<int32_t>(length);
        return true;
    }
    // An offset outside the text is brought back into it before any byte is read.
    std::size_t s = std::min(static_cast<std::size_t>(std::max(p, 0)), length);
    std::size_t e = s;
    // In "foo bar", position 3 is the blank, so the search steps back to the last "o" and yields 0
    // to 3. Between two breaks there is no word and the result is false.
    if (IsWordBreak(TextValue, s)) {
        // A position just after a word selects that word.
        if (s == 0)
            return false;
        s = Utf8PrevCharPos(TextValue, s);
        if (IsWordBreak(TextValue, s))
            return false;
        e = s;
    }
    while (s > 0 && !IsWordBreak(TextValue, s - 1))
        --s;
    while (e < length && !IsWordBreak(TextValue, e))
        ++e;
    start = static_cast<int32_t>(s);
    end = static_cast<int32_t>(e);
    return s != e;
}

void TTovikElTextBase::SelectWordAtCaret() {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindWordBounds(CaretPos, start, end))
        return;
    SelAnchor = start;
    SelEnd = end;
    // The caret goes to the end of the word, matching SelEnd, so extending with Shift carries on
    // from there.
    CaretPos = end;
    NeedsScrollAdjust = true;
}

// ---- Keys ----

bool TTovikElTextBase::OnKeyDown(uint16_t key, TTovikShiftState shift) {
    // True means that the key was handled, even if nothing changed, as with Backspace at the
    // start; false leaves it to the caller.
    if (IsDisabled())
        return false;
    const bool extend = (shift & kTovikShiftKey) != 0;
    const bool ctrl = CtrlOnly(shift);
    TTovikContainer* container = GetDocContainer();
    switch (key) {
    case kTovikKeyBack:
        DeleteChar(false);
        return true;
    case kTovikKeyDelete:
        DeleteChar(true);
        return true;
    case kTovikKeyEnd:
        MoveCaretEnd(extend);
        return true;
    case kTovikKeyHome:
        MoveCaretHome(extend);
        return true;
    case kTovikKeyLeft:
    case kTovikKeyRight: {
        const int32_t direction = key == kTovikKeyLeft ? -1 : 1;
        // Ctrl moves by words whatever Alt does.
        if ((shift & kTovikCtrlKey) != 0)
            MoveCaretWord(direction, extend);
        else
            MoveCaret(direction, extend);
        return true;
    }
    case kTovikKeyA:
        if (!ctrl)
            return false;
        SelectAll();
        return true;
    case kTovikKeyC:
        // Password text is not put on the clipboard, either here or by the cut below.
        if (!ctrl || !HasSelection() || IsPassword)
            return false;
        if (container != nullptr)
            container->SetClipboardText(GetSelectedText());
        return true;
    case kTovikKeyV:
        if (!ctrl || ReadOnly)
            return false;
        // An empty clipboard still reaches InsertText, which then removes a selection if there is
        // one.
        InsertText(container != nullptr ? container->GetClipboardText() : std::string());
        return true;
    case kTovikKeyX:
        if (!ctrl || !HasSelection() || ReadOnly || IsPassword)
            return false;
        if (container != nullptr)
            container->SetClipboardText(GetSelectedText());
        // Undo is saved here because DeleteSelection does not do it.
        SaveUndo();
        DeleteSelection();
        return true;
    case kTovikKeyZ:
        if (!ctrl || !UndoAvailable)
            return false;
        // Text and caret are restored together, since the old caret is an offset into the old
        // text. The step is then used up: a second Ctrl+Z returns false, and there is no redo.
        TextValue = UndoValue;
        CaretPos = UndoCaret;
        NeedsScrollAdjust = true;
        UndoAvailable = false;
        ClearSelection();
        return true;
    default:
        return false;
    }
}

bool TTovikElTextBase::OnUtf8KeyPress(std::string_view text) {
    // A carriage return arriving as text is refused below as a control character; the textarea
    // inserts its line feed from the key event instead.
    if (IsDisabled() || ReadOnly)
        return false;
    // Control characters are keys, not text.
    if (text.size() == 1 && (static_cast<uint8_t>(text[0]) < 32 || text[0] == 127))
        return false;
    InsertText(text);
    return true;
}

bool TTovikElTextArea::OnKeyDown(uint16_t key, TTovikShiftState shift) {
    if (IsDisabled())
        return false;
    const bool extend = (shift & kTovikShiftKey) != 0;
    const bool ctrl = (shift & kTovikCtrlKey) != 0;
    switch (key) {
    case kTovikKeyReturn:
        if (ReadOnly)
            return false;
        InsertText("\n");
        return true;
    case kTovikKeyEnd:
        // Without Ctrl the key falls through to the base class, which moves within the current
        // line.
        if (!ctrl)
            break;
        SetCaret(static_cast<int32_t>(TextValue.size()), extend);
        return true;
    case kTovikKeyHome:
        if (!ctrl)
            break;
        SetCaret(0, extend);
        return true;
    case kTovikKeyUp:
    case kTovikKeyDown: {
        int32_t line = 0;
        int32_t col = 0;
        CaretToLineCol(line, col);
        const int32_t target = key == kTovikKeyUp ? line - 1 : line + 1;
        TTovikCanvas* canvas = GetCanvas(*this);
        // On the first or last line the key counts as handled, but caret and selection stay as
        // they are.
        if (target < 0 || target >= GetLineCount() || canvas == nullptr)
            return true;
        const uint64_t font = Css().Font;
        // The caret keeps its horizontal place by measured width, not by column, as characters
        // differ in width. The width is measured afresh on each press, so after passing a shorter
        // line the caret does not return to its earlier place.
        const float x = canvas->MeasureText(GetLineText(line).substr(0, static_cast<std::size_t>(col)), font);
        SetCaret(GetLineStart(target) + PrefixPosAtX(*canvas, font, GetLineText(target), x), extend);
        return true;
    }
    default:
        break;
    }
    return TTovikElTextBase::OnKeyDown(key, shift);
}

// ---- Focus ----

void TTovikElTextBase::OnFocus() {
    // With a selection already set, its caret is kept; otherwise focus puts the caret at the end
    // of the text.
    if (SelAnchor < 0) {
        CaretPos = static_cast<int32_t>(TextValue.size());
        NeedsScrollAdjust = true;
    }
}

void TTovikElTextBase::OnBlur() {
    ClearSelection();
}

// ---- Attributes and sizes ----

void TTovikElTextBase::ParseBaseAttributes() {
    if (FindAttr("disabled") != nullptr)
        SetPseudoClass(tsid_disabled, true);
    ReadOnly = FindAttr("readonly") != nullptr;
    const TTovikPoolString* maxLength = FindAttr("maxlength");
    // -1 means no limit and is also the result for a malformed or overflowing number. "0" is a
    // real limit that lets nothing be typed.
    if (maxLength == nullptr || !ParseDigits(*maxLength, MaxLength))
        MaxLength = -1;
    TTovikHtmlTag::ParseOwnAttributes();
}

void TTovikElTextBase::SetValueFromSource(std::string source) {
    // HTML Standard, the dirty value flag: the source sets the value when the control is made, and
    // again only when the source itself changes before the user has edited. A restyle or a rebuild,
    // which reads the same source again, therefore keeps value, caret, selection and undo.
    source = TovikSanitizeUtf8(std::move(source));
    // The first call replaces the value even if the source is empty, which is why a flag is needed
    // besides the comparison.
    const bool replace = !m_sourceSeen || (!m_dirtyValue && source != m_source);
    // Remembered even when the value is kept, and before newlines are normalised. Sources are thus
    // compared with sources, and a text with CR LF does not look changed when it is read again.
    m_source = std::move(source);
    m_sourceSeen = true;
    if (!replace)
        return;
    TextValue = m_source;
    ValueReplaced();
}

float TTovikElTextBase::CharsWidth(int32_t chars) const {
    // The width is that of a run of zeros in the control's font; without a canvas it is estimated
    // from the font's ChWidth.
    if (TTovikCanvas* canvas = GetCanvas(*this))
        return canvas->MeasureText(std::string(static_cast<std::size_t>(std::max(chars, 0)), '0'), Css().Font);
    return static_cast<float>(chars) * Css().FontMetrics.ChWidth;
}

void TTovikElTextInput::ParseOwnAttributes() {
    // The comparison ignores case, and every type other than "password" is treated as plain text.
    IsPassword = TovikLowerCase(GetAttr("type", "text")) == "password";
    Multiline = false;
    Placeholder = GetAttr("placeholder", "");
    ParseBaseAttributes();
}

void TTovikElTextInput::OnAttrChanged(std::string_view name) {
    // The value is taken in here, not in ParseOwnAttributes, and SetValueFromSource decides
    // whether it replaces what the user has typed.
    if (name == "value")
        SetValueFromSource(GetAttr("value", ""));
    TTovikElTextBase::OnAttrChanged(name);
}

void TTovikElTextInput::GetContentSize(TTovikSize& size, float) {
    // A missing or unusable size falls back to 20 characters.
    size.Width = CharsWidth(SizeAttrValue(GetAttr("size", ""), 20));
    size.Height = Css().IntrinsicLineHeight();
}

std::string TTovikElTextInput::DumpGetName() const {
    return IsPassword ? "input type=\"password\"" : "input type=\"text\"";
}

TTovikElTextArea::TTovikElTextArea(TTovikDocument* document) : TTovikElTextBase(document) {
    // Set at construction, before a value can arrive, since ValueReplaced would otherwise strip
    // the line breaks.
    Multiline = true;
}

void TTovikElTextArea::ParseOwnAttributes() {
    // A missing or empty attribute leaves Rows unchanged, while one that is present but unusable
    // sets it to 2. Cols works the same way with 20.
    if (const std::string rows = GetAttr("rows", ""); !rows.empty())
        Rows = SizeAttrValue(rows, 2);
    if (const std::string cols = GetAttr("cols", ""); !cols.empty())
        Cols = SizeAttrValue(cols, 20);
    std::string text;
    for (const TTovikElement* child : Children())
        child->GetText(text);
    Placeholder = GetAttr("placeholder", "");
    // The children's text is the source, and it is read again on each parse; SetValueFromSource is
    // what keeps the user's edits from being overwritten.
    SetValueFromSource(std::move(text));
    ParseBaseAttributes();
}

void TTovikElTextArea::GetContentSize(TTovikSize& size, float) {
    size.Width = CharsWidth(Cols);
    // The height comes from Rows alone, so it does not grow with the text.
    size.Height = static_cast<float>(Rows) * LineAdvance();
}

std::string TTovikElTextArea::DumpGetName() const {
    return "textarea";
}
