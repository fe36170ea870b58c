// The two element kinds that carry the document's text: a run of text (TTovikElText) and a run of
// white space (TTovikElSpace). The document makes one per piece that its container's SplitText hands
// out. They have no children and no style of their own: their display is inline-text, and they take
// their text properties from their parent. A text element keeps the line-break class of its first
// and last character, so that line layout can tell whether two neighbouring pieces may be split.
#pragma once

#include "Tovik.Element.h"
#include "Tovik.Utf8.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TTovikContainer;

class TTovikElText : public TTovikElement {
public:
    TTovikElText(std::string_view text, TTovikDocument* document);

    // The text as created.
    const TTovikPoolString& Text() const { return m_text; }
    // The break classes of the text's first and last code point (other for an empty text).
    TTovikBreakClass FirstClass() const { return m_firstClass; }
    TTovikBreakClass LastClass() const { return m_lastClass; }

    // Stays on one line with the earlier text element other when neither is white space, neither
    // touching character allows a break around it, and at least one of them is Hangul.
    bool KeepsWith(const TTovikElement* other) const override;
    // Takes the parent's text properties (font, line height, white-space, text-transform, ...) and
    // makes the display text: transformed, tabs as four spaces, line breaks dropped under
    // white-space normal, a collapsing space as one space. Measures it with the parent's font.
    void ComputeStyles(bool recursive) override;
    // Draws the part of the text that the text run item shows, in the parent's font and colour,
    // with the parent's text decorations when the parent is not an inline box (which draws its
    // own).
    void Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) override;
    bool IsText() const override { return true; }
    // A press, release or click goes to the parent.
    bool OnLButtonDown() override;
    bool OnLButtonUp(bool click) override;
    void OnClick() override;
    // Appends the text as created, not the display text.
    void GetText(std::string& text) const override;
    // The display text once styles made one, else the text.
    std::string_view GetDisplayText() const override;
    // The measured size of the display text.
    void GetContentSize(TTovikSize& size, float availableWidth) override;
    // text: "..." with line feeds, carriage returns and tabs written \n, \r and \t.
    std::string DumpGetName() const override;

protected:
    // Fills the selected part of the run's text (its bytes start at offset start of the display
    // text) with the selection colour under the rectangle pos; spaces between selected words are
    // filled like the words, so that the highlight has no gaps.
    void DrawSelection(uint64_t hdc, TTovikContainer& container, std::string_view text, int32_t start,
                       const TTovikPosition& pos) const;
    // The dump of the text after the kind's name.
    std::string QuotedText() const;

    // What the display text is: the text itself, a single space (collapsed white space), or the
    // text made for display, kept apart since few texts need one.
    enum TDisplayKind : uint8_t { dkText, dkSpace, dkOwn };

    // The one-byte fields come first, where they fill the element base's tail padding.
    TTovikBreakClass m_firstClass;
    TTovikBreakClass m_lastClass;
    bool m_metricsFlag = true;
    TDisplayKind m_display = dkText;
    TTovikSize m_size{};
    // The text and the display text come from the document's pool, as the element does, so that
    // the page's memory limit counts them.
    TTovikPoolString m_text;
    struct TDisplayText : TTovikPooled {
        TTovikPoolString Text;
    };
    // The display text when m_display is dkOwn; null otherwise.
    std::unique_ptr<TDisplayText> m_displayText;
};

class TTovikElSpace : public TTovikElText {
public:
    TTovikElSpace(std::string_view text, TTovikDocument* document) : TTovikElText(text, document) {}

    // The space collapses: white-space is normal, nowrap or pre-line.
    bool IsWhiteSpace() const override;
    bool IsSpace() const override { return true; }
    // A line feed of its own that breaks the line: white-space is pre, pre-line or pre-wrap.
    bool IsBreak() const override;
    // space: "..."
    std::string DumpGetName() const override;
};
