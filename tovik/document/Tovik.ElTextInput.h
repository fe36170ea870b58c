// The engine's own editable text controls: the single-line input (TTovikElTextInput: input types
// text, password, search, email, url, tel, number, or none) and the multi-line textarea
// (TTovikElTextArea), both on TTovikElTextBase. The value is UTF-8 text edited in place: typing,
// deleting, caret moves by character, word and line, selection with the keys and the mouse, the
// clipboard through the container, one level of undo, the maxlength limit, read-only and password
// inputs. The controls scroll their text to keep the caret in view, the textarea shows a scroll
// thumb, and both paint themselves on the native container's canvas.
//
// Every position is a byte offset into the value (0 before the first byte) on a character
// boundary. Text enters the value well-formed: ill-formed bytes of typed or pasted text, of the
// value attribute and of the textarea's text become U+FFFD, so that stepping by lead bytes always
// lands on a boundary.
//
// The value follows its source (the value attribute, the textarea's text) with the HTML Standard's
// dirty value flag: the source sets it when the control is made and again only when the source
// changes before the user has edited. Restyles and rebuilds keep value, caret, selection and undo.
#pragma once

#include "Tovik.HtmlTag.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TTovikCanvas;

// The keys the controls handle, as TVirtualKey codes.
inline constexpr uint16_t kTovikKeyBack = 8;
inline constexpr uint16_t kTovikKeyReturn = 13;
inline constexpr uint16_t kTovikKeyEnd = 35;
inline constexpr uint16_t kTovikKeyHome = 36;
inline constexpr uint16_t kTovikKeyLeft = 37;
inline constexpr uint16_t kTovikKeyUp = 38;
inline constexpr uint16_t kTovikKeyRight = 39;
inline constexpr uint16_t kTovikKeyDown = 40;
inline constexpr uint16_t kTovikKeyDelete = 46;
inline constexpr uint16_t kTovikKeyA = 65;
inline constexpr uint16_t kTovikKeyC = 67;
inline constexpr uint16_t kTovikKeyV = 86;
inline constexpr uint16_t kTovikKeyX = 88;
inline constexpr uint16_t kTovikKeyZ = 90;

// Whether the byte at i ends a word: true outside the text, for bytes up to 0x20 and for
// , . ! ? ; : " ' ( ) /; false for every other ASCII byte and for every byte of 0x80 and above (all
// non-ASCII characters are word characters).
bool IsWordBreak(std::string_view text, std::size_t i);
// The text as a decimal integer when it is made of digits only, fits and is above 0, capped at
// 1000; otherwise defaultValue.
int32_t SizeAttrValue(std::string_view text, int32_t defaultValue);
// CR LF and then lone CR become LF; unless multiline, every LF then becomes the replacement.
std::string NormaliseNewlines(std::string_view text, bool multiline, std::string_view replacement);
// The offset in text whose prefix (measured on the canvas with the font) is nearest to x, ties going
// left; 0 for an empty text or x at or before 0. Measures O(log n) prefixes.
int32_t PrefixPosAtX(TTovikCanvas& canvas, uint64_t font, std::string_view text, float x);

class TTovikElTextBase : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // ---- State ----
    // The edited text; lines of a textarea are separated by LF only.
    std::string TextValue;
    int32_t CaretPos = 0;
    // The fixed and the moving end of the selection; -1 when none.
    int32_t SelAnchor = -1;
    int32_t SelEnd = -1;
    // How far the text is scrolled, in pixels.
    float TextScrollX = 0;
    bool IsPassword = false;
    // Shown while the value is empty.
    std::string Placeholder;
    // The value cannot be edited; the caret still moves.
    bool ReadOnly = false;
    // The most characters the user can bring the value to; -1 for no limit.
    int32_t MaxLength = -1;
    bool Multiline = false;
    float TextScrollY = 0;
    // Set by every change of value or caret: the next paint scrolls the caret into view.
    bool NeedsScrollAdjust = false;
    // One level of undo: the value and caret before the last edit.
    std::string UndoValue;
    int32_t UndoCaret = 0;
    bool UndoAvailable = false;
    // A double click's word selection growing by words while the button is held.
    bool WordDragging = false;
    int32_t WordAnchorStart = 0;
    int32_t WordAnchorEnd = 0;
    // The textarea's scroll thumb is being dragged, held at this distance from its top.
    bool BarThumbDrag = false;
    float BarThumbGrab = 0;

    // ---- Text helpers ----
    bool IsDisabled() const { return IsEffectivelyDisabled(); }
    // The value, or for a password one bullet (U+2022) per character.
    std::string DisplayText() const;
    // The caret's line (the LF bytes before it) and its byte column in that line.
    void CaretToLineCol(int32_t& line, int32_t& col) const;
    // The offset where line n starts (0 for n < 1; the end when there are fewer lines), the offset of
    // the LF that ends it (or the end), the number of lines and the line's bytes.
    int32_t GetLineStart(int32_t n) const;
    int32_t GetLineEnd(int32_t n) const;
    int32_t GetLineCount() const;
    std::string_view GetLineText(int32_t n) const;

    // ---- Editing ----
    void SaveUndo();
    // The value was set from its source: line breaks normalised, the caret kept on a boundary within
    // it, selection and undo dropped.
    void ValueReplaced();
    // Replaces the selection (if any) by the text, within maxlength; nothing for a read-only or
    // disabled control.
    void InsertText(std::string_view text);
    void DeleteSelection();
    void DeleteChar(bool forward);
    void MoveCaret(int32_t direction, bool extend);
    void MoveCaretWord(int32_t direction, bool extend);
    void MoveCaretHome(bool extend);
    void MoveCaretEnd(bool extend);
    // Selects the whole value; the caret stays. (The element's SelectAll over selectors stays too.)
    void SelectAll();
    using TTovikHtmlTag::SelectAll;
    // The word around offset p (the word just before p when p follows it); the whole value of a
    // password. False when there is none.
    bool FindWordBounds(int32_t p, int32_t& start, int32_t& end) const;
    void SelectWordAtCaret();
    void ClearSelection() { SelAnchor = SelEnd = -1; }
    bool HasSelection() const { return SelAnchor >= 0 && SelEnd >= 0 && SelAnchor != SelEnd; }
    std::string GetSelectedText() const;

    // ---- Geometry, pointer and scrolling ----
    // The computed line height when above 0, else the font's height.
    float LineAdvance() const;
    // The document point relative to the content box's top-left corner; false (the point unchanged)
    // without a box.
    bool DocToLocal(float docX, float docY, float& x, float& y) const;
    // The caret relative to the content box, scroll included; false without a canvas.
    bool CaretToPixelXY(float& x, float& y) const;
    // The caret in document pixels with the font's height; false without a box or canvas.
    bool GetCaretDocPos(float& x, float& y, float& height) const;
    // The caret offset for a point relative to the content box; 0 without a canvas.
    int32_t ClickToCaret(float x, float y) const;
    // Whether text-align leaves the text at the left: left, justify, -webkit-left or none given.
    bool AlignsLeft() const;
    // How far text-align moves a text shorter than the content box to the right.
    float AlignDX(std::string_view text) const;
    // AlignDX of the text the caret stands in: the display text, or the caret's line.
    float CaretAlignDX() const;
    // The textarea's scroll thumb for a content box of width x height; false when the text does not
    // overflow it (and always for an input).
    bool ScrollbarMetrics(float width, float height, float& barX, float& barWidth, float& thumbTop, float& thumbLength,
                          float& overflow) const;
    void ScrollToThumbTop(float top, float width, float height);
    // Scrolls so that the caret stays 4 px inside the content box.
    void AdjustScroll(float width, float height);
    // The content of the control: own box, text or placeholder, selection, caret and scroll thumb.
    void DrawContent(TTovikCanvas& canvas, const TTovikPosition& box, float paddingLeft, float paddingRight,
                     float paddingTop, float paddingBottom, bool focused);

    // ---- Element overrides ----
    bool IsReplaced() const override { return true; }
    bool IsFocusable() const override { return !IsDisabled(); }
    bool OnLButtonDown() override;
    bool OnLButtonDblClick() override;
    void OnFocus() override;
    void OnBlur() override;
    bool OnKeyDown(uint16_t key, TTovikShiftState shift) override;
    bool OnUtf8KeyPress(std::string_view text) override;
    bool OnMouseDrag(float x, float y) override;
    std::string CursorForPoint(float x, float y) const override;
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;

protected:
    // What both kinds read from their attributes after their own: disabled, readonly and maxlength.
    void ParseBaseAttributes();
    // The value's source (the value attribute, the textarea's text) was read: it sets the value the
    // first time and when it changed while the user has not edited (the dirty value flag).
    void SetValueFromSource(std::string source);
    // The content width of chars "0" characters in the element's font.
    float CharsWidth(int32_t chars) const;
    // Moves the caret to p; extend grows the selection from the old caret, else it is dropped.
    void SetCaret(int32_t p, bool extend);

private:
    // What the text steps of DrawContent share: the font, text colour and line advance, the text's
    // offset within a line, and the selected byte range (empty when nothing is selected or the
    // control is not focused).
    struct TTextPaint {
        uint64_t Font = 0;
        TTovikWebColor Color;
        float Advance = 0;
        float TextDY = 0;
        std::size_t SelStart = 0;
        std::size_t SelEnd = 0;
    };
    // The steps of DrawContent: the control's own box around the padding box, one line scrolled
    // sideways, the visible lines of a text area, and the caret and the scroll thumb.
    void DrawControlBox(TTovikCanvas& canvas, const TTovikPosition& paddingBox, bool focused);
    void DrawSingleLine(TTovikCanvas& canvas, const TTovikPosition& box, const TTextPaint& paint);
    void DrawTextLines(TTovikCanvas& canvas, const TTovikPosition& box, const TTextPaint& paint);
    void DrawCaretAndThumb(TTovikCanvas& canvas, const TTovikPosition& box, const TTextPaint& paint, bool focused);

    // The source the value was last set from, and whether the user has edited since.
    std::string m_source;
    bool m_sourceSeen = false;
    bool m_dirtyValue = false;
};

class TTovikElTextInput : public TTovikElTextBase {
public:
    using TTovikElTextBase::TTovikElTextBase;

    // type (password or not), placeholder, then the shared attributes.
    void ParseOwnAttributes() override;
    // The value attribute sets the value (SetValueFromSource).
    void OnAttrChanged(std::string_view name) override;
    // The width of size "0" characters (default 20) by one line.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    std::string DumpGetName() const override;
};

class TTovikElTextArea : public TTovikElTextBase {
public:
    explicit TTovikElTextArea(TTovikDocument* document);

    int32_t Rows = 2;
    int32_t Cols = 20;

    // rows, cols, the children's text as the value's source, placeholder, then the shared attributes.
    void ParseOwnAttributes() override;
    // Cols "0" characters by Rows lines.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    // Enter, Ctrl+Home and Ctrl+End, Up and Down; everything else as the input.
    bool OnKeyDown(uint16_t key, TTovikShiftState shift) override;
    // Scrolls three lines when the text overflows.
    bool OnMouseWheel(int32_t delta) override;
    std::string DumpGetName() const override;
};
