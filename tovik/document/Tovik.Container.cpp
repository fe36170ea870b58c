/*
 * Gives a host the fallbacks for what it does not supply: the no-op and empty-answer operations,
 * the division of a text into pieces, and the search for the byte offset under an x position. The
 * text routines walk UTF-8 with ReadUtf8Char, so their offsets fall between code points, and both
 * loops end only because that call moves the position forward. They keep no state in the container
 * between calls.
 */
#include "Tovik.Container.h"

#include "Tovik.AnimatedImage.h"
#include "Tovik.SvgAnimation.h"
#include "Tovik.Utf8.h"

#include <cmath>

void TTovikContainer::UninstallFont(uint64_t) {}

void TTovikContainer::GetImageInfo(std::string_view url, std::string_view baseUrl, TTovikSize& size, bool& hasRatio,
                                   float& ratio) {
    // All outputs are set before the host is asked, so the caller gets defined values even if
    // GetImageSize leaves size alone.
    size = {0, 0};
    hasRatio = false;
    ratio = 0;
    GetImageSize(url, baseUrl, size);
}

TTovikAnimatedImage* TTovikContainer::GetAnimatedImage(std::string_view, std::string_view) {
    return nullptr;
}

TTovikAnimationCursorBase* TTovikContainer::AcquireAnimationCursor(TTovikElement*, TTovikAnimatedImage*) {
    return nullptr;
}

void TTovikContainer::ReleaseAnimationCursor(TTovikAnimationCursorBase*) {}

TTovikAnimationCursorBase* TTovikContainer::AcquireTimedAnimationCursor(TTovikElement*,
                                                                        std::unique_ptr<TTovikSvgAnimTimeline>) {
    // The timeline dies with the parameter.
    return nullptr;
}

std::unique_ptr<TTovikSvgAnimTimeline> TTovikContainer::CreateSvgAnimationTimeline(std::string_view, std::string_view) {
    return nullptr;
}

bool TTovikContainer::OnElementClick(TTovikElement*) {
    return false;
}

void TTovikContainer::SplitText(std::string_view text, TTovikTextPieceCallback callback, void* user) {
    std::size_t pieceStart = 0; // the pending piece is text[pieceStart, position)
    std::size_t position = 0;
    TTovikBreakClass previousClass = tbcOther;
    uint32_t previous = 0;
    // An empty pending piece is skipped, so the callback gets no empty text at the start, between
    // two blanks or at the end. "ab  c" goes out as "ab", the two spaces, then "c".
    const auto sendPending = [&](std::size_t end) {
        if (end > pieceStart)
            callback(text.substr(pieceStart, end - pieceStart), tpText, user);
        pieceStart = end;
    };
    while (position < text.size()) {
        const std::size_t start = position;
        const uint32_t c = ReadUtf8Char(text, position);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            sendPending(start);
            // Only spaces and tabs gather into a run. A line feed, carriage return or form feed
            // keeps the single byte just read, so CR LF gives two pieces.
            if (c == ' ' || c == '\t')
                while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
                    ++position;
            callback(text.substr(start, position - start), tpWhiteSpace, user);
            pieceStart = position;
            continue;
        }
        const TTovikBreakClass breakClass = TovikBreakClass(c);
        // The first code point of a piece is not compared with previousClass, which may still
        // describe text before a blank or start as tbcOther.
        if (start > pieceStart &&
            (breakClass != previousClass ||
             (breakClass == tbcHangul && previousClass == tbcHangul && !TovikHangulJoins(previous, c))))
            sendPending(start);
        // The piece takes the code point's own bytes, so an ill-formed sequence comes back as it was.
        previousClass = breakClass;
        previous = c;
        // Sent at once, because two ideographs in a row have equal classes and the test above
        // would leave them in one piece.
        if (breakClass == tbcIdeographic)
            sendPending(position);
    }
    sendPending(position);
}

void TTovikContainer::PushOpacity(float) {}

void TTovikContainer::PopOpacity() {}

void TTovikContainer::DrawHighlight(uint64_t, const TTovikPosition&, const TTovikWebColor&) {}

void TTovikContainer::DrawLine(uint64_t, const TTovikWebColor&, uint8_t, float, float, float, float, float) {}

TTovikCanvas* TTovikContainer::NativeCanvas() {
    return nullptr;
}

TTovikImageBudget* TTovikContainer::NativeImageBudget() {
    return nullptr;
}

void TTovikContainer::SetClipboardText(std::string_view) {}

std::string TTovikContainer::GetClipboardText() {
    return {};
}

bool TTovikContainer::IsCaretVisible() const {
    return false;
}

// Each prefix is measured whole instead of adding up character widths, at the cost of one
// TextWidth call per code point. With prefixes 10 and 20 wide in one-byte characters, x = 14 gives
// distances 14, 4 and 6, so the result is 1. For x = 15 the last two tie at 5, and the strict
// comparison keeps 1.
std::size_t TTovikContainer::TextOffsetAtX(std::string_view text, uint64_t font, float x) {
    std::size_t best = 0;
    float bestDistance = std::fabs(x);
    std::size_t position = 0;
    while (position < text.size()) {
        ReadUtf8Char(text, position);
        const float distance = std::fabs(x - TextWidth(text.substr(0, position), font));
        if (bestDistance > distance) {
            bestDistance = distance;
            best = position;
        }
    }
    return best;
}
