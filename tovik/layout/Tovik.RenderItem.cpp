#include "Tovik.RenderItem.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

const TTovikCssProperties& InitialStyle() {
    // Shared by every document and thread: none of it comes from a document's pool.
    static const TTovikCssProperties style = [] {
        const TTovikPoolScope noPool(nullptr);
        return TTovikCssProperties();
    }();
    return style;
}

bool Scrolls(uint8_t overflow) {
    return overflow == ovScroll || overflow == ovAuto;
}

bool ClipsOverflow(uint8_t overflow) {
    return overflow == ovHidden || Scrolls(overflow);
}

float BorderWidth(const TTovikCssLength& width, const TTovikRenderItem& box) {
    return box.ToPixels(width, 0);
}

void SetTyped(TTovikTypedPixel& t, float value, TTovikCbcValueType type) {
    t.Value = value;
    t.ValueType = type;
}

void AppendNumber(std::string& out, float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendSides(std::string& out, std::string_view name, const TTovikMargins& m) {
    if (m.Top == 0 && m.Right == 0 && m.Bottom == 0 && m.Left == 0)
        return;
    out += ' ';
    out += name;
    AppendNumber(out, m.Top);
    for (float value : {m.Right, m.Bottom, m.Left}) {
        out += ',';
        AppendNumber(out, value);
    }
}

void DumpBox(const TTovikRenderItem& box, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += box.DumpKind();
    out += ' ';
    if (box.Element == nullptr) {
        out += "#none";
    } else if (box.Element->IsText()) {
        out += "#text";
        // A text run shows its text, with line feeds, carriage returns and tabs escaped.
        const std::string text = box.Text();
        if (!text.empty()) {
            out += " \"";
            for (const char c : text)
                out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
            out += '"';
        }
    } else if (box.Element->GetTagName().empty())
        out += "#anon";
    else
        out += box.Element->GetTagName();
    out += ' ';
    AppendNumber(out, box.Pos.X);
    out += ',';
    AppendNumber(out, box.Pos.Y);
    out += ' ';
    AppendNumber(out, box.Pos.Width);
    out += 'x';
    AppendNumber(out, box.Pos.Height);
    AppendSides(out, "m=", box.Margins);
    AppendSides(out, "b=", box.Borders);
    AppendSides(out, "p=", box.Paddings);
    if (box.Skip)
        out += " skip";
    out += '\n';
    box.DumpExtra(out, depth);
    for (std::size_t i = 0; i < box.ChildCount(); ++i)
        DumpBox(*box.ChildItem(i), depth + 1, out);
}

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool SameMargins(const TTovikMargins& a, const TTovikMargins& b) {
    return SameBits(a.Left, b.Left) && SameBits(a.Right, b.Right) && SameBits(a.Top, b.Top) &&
           SameBits(a.Bottom, b.Bottom);
}

bool SameTyped(const TTovikTypedPixel& a, const TTovikTypedPixel& b) {
    return SameBits(a.Value, b.Value) && a.ValueType == b.ValueType;
}

// The limits of a containing block are those of the box that offers it, which derives them for its
// own content: a box laid out in it derives its own (CalculateContainingBlockContext) and reads
// none of them, so that they make no layout of the box differ.
bool SameContext(const TTovikContainingBlockContext& a, const TTovikContainingBlockContext& b) {
    return SameTyped(a.Width, b.Width) && SameTyped(a.RenderWidth, b.RenderWidth) && SameTyped(a.Height, b.Height) &&
           a.ContextIndex == b.ContextIndex && a.SizeMode == b.SizeMode;
}

} // namespace

// What a layout of a box with its own formatting context depends on: the containing block, the
// pass flag and the outlines on entry (a layout of exact size keeps them); and where it was placed,
// which a layout asked elsewhere lays the content out again from.
struct TTovikLayoutKey {
    float X;
    float Y;
    TTovikContainingBlockContext Cb;
    bool SecondPass;
    TTovikMargins Margins;
    TTovikMargins Paddings;
    TTovikMargins Borders;
};

// One remembered layout: its key, and what the layout left in the box that callers read back.
struct TTovikLayoutMemoEntry {
    TTovikLayoutKey Key;
    float Result;
    TTovikPosition Pos;
    TTovikMargins Margins;
    TTovikMargins Paddings;
    TTovikMargins Borders;
    float IntrinsicMinWidth;
    TTovikSize ContentSize;
    float FirstBaseline;
    float LastBaseline;
    bool HasLine;
    // The layout resolved percentages (TovikPercentResolutions): an answer from memory counts one,
    // so that the callers that ask whether a layout followed the sizes offered learn it as well.
    bool ResolvedPercentages;
    // Some of them follow the room the box was offered (TovikRoomPercentages).
    bool RoomPercentages;
    // Some of them are percentages of heights (TovikHeightPercentResolutions): the layout may
    // follow the auto height offered.
    bool HeightPercentages;
    // The layout made decisions that a wider room would change (TovikNoteRoomDecision): an answer
    // from memory notes one.
    bool DecidedByRoom;
    // HoldsForWiderRoom after the layout.
    bool HoldsForWiderRoom;
    // The least slack of the fit tests the layout passed (TovikNoteRoomSlack).
    float Slack;
    // The next remembered layout whose key has the same hash.
    std::size_t NextSameHash;
};

constexpr std::size_t kNoLayout = static_cast<std::size_t>(-1);
// The measures whose answer may hold in another room: widths alone, of the content.
constexpr uint32_t kAnyRoomMode =
    TTovikContainingBlockContext::kSizeModeWidthsOnly | TTovikContainingBlockContext::kSizeModeContent;
// A fit test that passed by less than this is taken to fail in a narrower room, whatever rounding
// the room's width went through.
constexpr float kSlackMargin = 0.01f;
// A box is measured so in a handful of containing blocks that differ in more than the width (the
// height offered, an exact width); more are looked up by their exact key only.
constexpr std::size_t kAnyRoomLayouts = 8;

namespace {

// The layout left the box's content box at its outlines' offsets from where it was placed, as
// Render places it: asked at another place, the same layout puts it there the same way.
bool PlacedAtOutlines(const TTovikLayoutMemoEntry& layout) {
    const TTovikMargins& m = layout.Margins;
    const TTovikMargins& b = layout.Borders;
    const TTovikMargins& p = layout.Paddings;
    return SameBits(layout.Pos.X, layout.Key.X + (m.Left + b.Left + p.Left)) &&
           SameBits(layout.Pos.Y, layout.Key.Y + (m.Top + b.Top + p.Top));
}

} // namespace

struct TTovikLayoutMemo {
    // The pass the layouts were remembered in.
    uint64_t Pass = 0;
    std::vector<TTovikLayoutMemoEntry> Layouts;
    // The last remembered layout of each key hash, so that a box laid out at many widths finds a
    // layout without looking at all of them.
    std::unordered_map<uint64_t, std::size_t> LastOfHash;
    // The first layout (kTovikSizeModeFirstLayout) in the narrowest room that shrank the box to a
    // content that holds for any wider room; kNoLayout for none.
    std::size_t Shrunk = kNoLayout;
    // The measures of widths alone in content mode that no room decided (kAnyRoomMode), at most
    // kAnyRoomLayouts of them.
    std::vector<std::size_t> AnyRoom;
    // The layout the box's outputs come from while its content was left by another one.
    std::size_t Answering = kNoLayout;
    // ApplyVerticalAlign was asked while answering from memory.
    bool AlignPending = false;
};

namespace {

// A hash of the fields of a key that tell a box's layouts in one pass apart: the widths and, where
// the layout may read it, the height offered, and the size mode. Keys that SameKey finds equal hash
// alike.
uint64_t HashKey(const TTovikLayoutKey& key, bool heightCounts) {
    uint64_t hash = 0;
    const auto add = [&hash](uint32_t bits) { hash = (std::rotl(hash, 5) ^ bits) * 0x9E3779B97F4A7C15ull; };
    for (const float value : {key.Cb.Width.Value, key.Cb.RenderWidth.Value})
        add(std::bit_cast<uint32_t>(value));
    if (heightCounts)
        add(std::bit_cast<uint32_t>(key.Cb.Height.Value));
    add(key.Cb.SizeMode | (key.SecondPass ? 0x100u : 0u));
    return hash;
}

// How much wider the room of b is than the room of a (negative when narrower).
float RoomGrowth(const TTovikContainingBlockContext& a, const TTovikContainingBlockContext& b) {
    return std::min(b.Width.Value - a.Width.Value, b.RenderWidth.Value - a.RenderWidth.Value);
}

// A remembered layout (key a) answers for key b: the same containing block, pass flag and outlines.
// The height offered counts only where the layout may have read it (heightCounts, or a percentage
// of a height read). Where the box is placed does not count: its content lies in its own formatting
// context, and only Pos moves with it.
bool SameKey(const TTovikLayoutKey& a, bool readHeightPercentages, bool heightCounts, const TTovikLayoutKey& b) {
    TTovikContainingBlockContext cb = b.Cb;
    if (!readHeightPercentages && !heightCounts)
        cb.Height = a.Cb.Height;
    return a.SecondPass == b.SecondPass && SameContext(a.Cb, cb) && SameMargins(a.Margins, b.Margins) &&
           SameMargins(a.Paddings, b.Paddings) && SameMargins(a.Borders, b.Borders);
}

} // namespace

namespace {

thread_local uint64_t g_roomDecisions = 0;
thread_local uint64_t g_percentagesTakenBack = 0;
thread_local uint64_t g_heightPercentages = 0;
// The least slack of the fit tests passed since the last layout remembered began.
thread_local float g_roomSlack = std::numeric_limits<float>::infinity();

} // namespace

void TovikNoteRoomDecision() {
    ++g_roomDecisions;
}

uint64_t TovikRoomPercentages() {
    return TovikPercentResolutions() - g_heightPercentages - g_percentagesTakenBack;
}

uint64_t TovikHeightPercentResolutions() {
    return g_heightPercentages;
}

float TovikHeightPercent(const TTovikCssLength& length, float base) {
    const uint64_t before = TovikPercentResolutions();
    const float value = length.CalcPercent(base);
    TovikCountHeightPercentagesSince(before);
    return value;
}

void TovikCountHeightPercentagesSince(uint64_t before) {
    g_heightPercentages += TovikPercentResolutions() - before;
}

void TovikNoteRoomSlack(float slack) {
    g_roomSlack = std::min(g_roomSlack, slack);
}

TTovikRoomCount TTovikRoomCount::Now() {
    return {g_roomDecisions, TovikRoomPercentages(), g_roomSlack};
}

bool TTovikRoomCount::FollowedSince() const {
    return g_roomDecisions != Decisions || TovikRoomPercentages() != Percentages;
}

void TTovikRoomCount::TakeBackSince() const {
    g_roomDecisions = std::min(g_roomDecisions, Decisions);
    g_percentagesTakenBack += TovikRoomPercentages() - std::min(TovikRoomPercentages(), Percentages);
    g_roomSlack = Slack;
}

bool TovikZeroMarginDisplay(TTovikDisplay display) {
    // Table parts other than the caption have no margins of their own.
    return display != tdTableCaption && TovikIsTableInternal(display);
}

namespace {

// Rows, row groups, columns and column groups have no paddings (CSS 2.1 §8.4): their boxes are the
// area of the cells they hold, which is also the padding box an absolute box inside takes.
bool ZeroPaddingDisplay(TTovikDisplay display) {
    return display != tdTableCaption && display != tdTableCell && TovikIsTableInternal(display);
}

} // namespace

bool TovikIsAbsoluteOrFixed(const TTovikCssProperties& css) {
    return css.Position == epAbsolute || css.Position == epFixed;
}

std::string TovikDumpRenderTree(const TTovikRenderItem& root) {
    std::string out;
    DumpBox(root, 0, out);
    return out;
}

// ---- Construction ----

TTovikRenderItem::TTovikRenderItem(TTovikElement* element) : TTovikRenderNode(element) {
    if (element == nullptr)
        return;
    const TTovikCssProperties& css = element->Css();
    Margins = {ToPixels(css.Margins.Left, 0), ToPixels(css.Margins.Right, 0), ToPixels(css.Margins.Top, 0),
               ToPixels(css.Margins.Bottom, 0)};
    Paddings = {ToPixels(css.Paddings.Left, 0), ToPixels(css.Paddings.Right, 0), ToPixels(css.Paddings.Top, 0),
                ToPixels(css.Paddings.Bottom, 0)};
    Borders = {BorderWidth(css.Borders().Left.Width, *this), BorderWidth(css.Borders().Right.Width, *this),
               BorderWidth(css.Borders().Top.Width, *this), BorderWidth(css.Borders().Bottom.Width, *this)};
    if (TovikZeroMarginDisplay(css.Display))
        Margins.Init();
    if (ZeroPaddingDisplay(css.Display))
        Paddings.Init();
}

TTovikRenderItem::TTovikRenderItem(TTovikElement* element, TNoOutlines) : TTovikRenderNode(element) {}

TTovikRenderItem::~TTovikRenderItem() = default;

const TTovikCssProperties& TTovikRenderItem::Css() const {
    return Element != nullptr ? Element->Css() : InitialStyle();
}

float TTovikRenderItem::ToPixels(const TTovikCssLength& length, float base) const {
    if (Element != nullptr && Element->GetDocument() != nullptr)
        return Element->GetDocument()->ToPixels(length, Element->Css().FontMetrics, base);
    return length.CalcPercent(base);
}

// ---- Virtual operations ----

float TTovikRenderItem::_Render(float, float, const TTovikContainingBlockContext&, TTovikFormattingContext*, bool) {
    return 0;
}

float TTovikRenderItem::GetIntrinsicMinWidth() const {
    return IntrinsicMinWidth > 0 ? IntrinsicMinWidth : Pos.Width;
}

void TTovikRenderItem::ApplyVerticalAlign() {
    if (m_memo != nullptr && m_memo->Answering != kNoLayout) {
        m_memo->AlignPending = true;
        return;
    }
    _ApplyVerticalAlign();
}

void TTovikRenderItem::_ApplyVerticalAlign() {}

float TTovikRenderItem::GetFirstBaseline() const {
    if (const TTovikLayoutMemoEntry* layout = AnsweringLayout())
        return layout->FirstBaseline;
    return _GetFirstBaseline();
}

float TTovikRenderItem::GetLastBaseline() const {
    if (const TTovikLayoutMemoEntry* layout = AnsweringLayout())
        return layout->LastBaseline;
    return _GetLastBaseline();
}

bool TTovikRenderItem::HasLine() const {
    if (const TTovikLayoutMemoEntry* layout = AnsweringLayout())
        return layout->HasLine;
    return _HasLine();
}

bool TTovikRenderItem::_HasLine() const {
    return false;
}

float TTovikRenderItem::_GetFirstBaseline() const {
    return TTovikRenderNode::GetFirstBaseline();
}

float TTovikRenderItem::_GetLastBaseline() const {
    return _GetFirstBaseline();
}

std::unique_ptr<TTovikRenderItem> TTovikRenderItem::Clone() const {
    return std::make_unique<TTovikRenderItem>(Element);
}

void TTovikRenderItem::AddInlineBox(const TTovikPosition&) {}

void TTovikRenderItem::ClearInlineBoxes() {}

void TTovikRenderItem::YShift(float dy) {
    Pos.Y += dy;
}

std::string_view TTovikRenderItem::DumpKind() const {
    return "box";
}

// ---- Layout ----

float TTovikRenderItem::Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                               bool secondPass) {
    LaidOutInFlow = true;
    const bool ownContext = Element != nullptr && Element->IsBlockFormattingContext();
    // A box without children has no content to spare laying out (and an image's layout also
    // writes its element's line height).
    if (ownContext && ChildCount() != 0 && (cb.SizeMode & TTovikContainingBlockContext::kSizeModeMeasure) != 0 &&
        TTovikLayoutPass::Current() != 0)
        return RenderRemembered(x, y, cb, secondPass);
    if (m_memo != nullptr) {
        m_memo->Answering = kNoLayout;
        m_memo->AlignPending = false;
    }
    return RenderNow(x, y, cb, fmt, secondPass, ownContext);
}

float TTovikRenderItem::RenderNow(float x, float y, const TTovikContainingBlockContext& cb,
                                  TTovikFormattingContext* fmt, bool secondPass, bool ownContext) {
    if ((cb.SizeMode & TTovikContainingBlockContext::kSizeModeContent) != 0)
        CalcOutlines(0);
    else if ((cb.SizeMode & (TTovikContainingBlockContext::kSizeModeExactWidth |
                             TTovikContainingBlockContext::kSizeModeExactHeight)) == 0)
        CalcOutlines(cb.Width.Value);
    Pos = {x + ContentOffsetLeft(), y + ContentOffsetTop(), 0, 0};
    Shifted = false;
    HoldsForWiderRoom = false;
    if (!ownContext && fmt != nullptr) {
        const float dx = x + ContentOffsetLeft();
        const float dy = y + ContentOffsetTop();
        fmt->PushPosition(dx, dy);
        const float result = _Render(x, y, cb, fmt, secondPass);
        fmt->PopPosition(dx, dy);
        return result;
    }
    // The context lives for this call only; unique_ptr frees it when _Render throws too.
    auto context = std::make_unique<TTovikFormattingContext>();
    const float result = _Render(x, y, cb, context.get(), secondPass);
    if ((cb.SizeMode & TTovikContainingBlockContext::kSizeModeWidthsOnly) != 0 && context->HasFloats()) {
        // Floats place what comes after them by the heights of what came before, which a layout of
        // widths alone leaves out: the content is measured whole.
        TTovikContainingBlockContext whole = cb;
        whole.SizeMode &= ~TTovikContainingBlockContext::kSizeModeWidthsOnly;
        return RenderNow(x, y, whole, fmt, secondPass, ownContext);
    }
    context->ApplyRelativeShift(cb);
    return result;
}

float TTovikRenderItem::RenderRemembered(float x, float y, const TTovikContainingBlockContext& cb, bool secondPass) {
    if (m_memo == nullptr)
        m_memo = std::make_unique<TTovikLayoutMemo>();
    TTovikLayoutMemo& memo = *m_memo;
    const uint64_t pass = TTovikLayoutPass::Current();
    if (memo.Pass != pass) {
        memo.Pass = pass;
        memo.Layouts.clear();
        memo.LastOfHash.clear();
        memo.Shrunk = kNoLayout;
        memo.AnyRoom.clear();
        memo.Answering = kNoLayout;
        memo.AlignPending = false;
    }
    TTovikLayoutKey key{x, y, cb, secondPass, Margins, Paddings, Borders};
    // A first layout differs from another only where the box's width limits or fit-content would lay
    // its content out again (a first layout that shrinks leaves that to its caller): a box without
    // them lays out alike either way, and both layouts are remembered as one.
    const TTovikCssProperties& css = Css();
    if (css.MaxWidth.IsPredefined() && css.MinWidth.IsPredefined() &&
        !(css.Width.IsPredefined() && css.Width.Predef() == skFitContent))
        key.Cb.SizeMode &= ~kTovikSizeModeFirstLayout;
    // The height offered reaches the layout only as the height the box is given, or through a
    // percentage of it (which a percentage height reads by its type too); else it is room that the
    // content sees as an auto height, whose value sizes nothing.
    const bool heightCounts = (cb.SizeMode & TTovikContainingBlockContext::kSizeModeExactHeight) != 0 ||
                              css.Height.PercentRelative() || css.MinHeight.PercentRelative() ||
                              css.MaxHeight.PercentRelative();
    const uint64_t hash = HashKey(key, heightCounts);
    memo.AlignPending = false;
    const auto answer = [&](std::size_t i, bool samePlace) {
        const TTovikLayoutMemoEntry& layout = memo.Layouts[i];
        // Its fit tests passed in this room with the slack left by the room's width.
        TovikNoteRoomSlack(layout.Slack + RoomGrowth(layout.Key.Cb, cb));
        // The percentages counted again as the layout counted them: of the room, of a height, or
        // neither (taken back).
        if (layout.RoomPercentages)
            TovikNotePercentResolution();
        if (layout.HeightPercentages) {
            TovikNotePercentResolution();
            ++g_heightPercentages;
        }
        if (layout.ResolvedPercentages && !layout.RoomPercentages && !layout.HeightPercentages) {
            TovikNotePercentResolution();
            ++g_percentagesTakenBack;
        }
        if (layout.DecidedByRoom)
            TovikNoteRoomDecision();
        Margins = layout.Margins;
        Paddings = layout.Paddings;
        Borders = layout.Borders;
        Pos = layout.Pos;
        if (!samePlace) {
            Pos.X = x + ContentOffsetLeft();
            Pos.Y = y + ContentOffsetTop();
        }
        IntrinsicMinWidth = layout.IntrinsicMinWidth;
        ContentSize = layout.ContentSize;
        HoldsForWiderRoom = layout.HoldsForWiderRoom;
        Shifted = false;
        memo.Answering = i;
        TTovikLayoutPass::NoteAnswer();
        return layout.Result;
    };
    // A first layout that shrank the box to a content holding for any wider room is the one the
    // narrowest such room gave.
    const auto noteShrunk = [&](std::size_t i, float result) {
        if ((cb.SizeMode & kTovikSizeModeFirstLayout) != 0 && HoldsForWiderRoom && result < MarginBoxWidth() &&
            (memo.Shrunk == kNoLayout || cb.Width.Value < memo.Layouts[memo.Shrunk].Key.Cb.Width.Value))
            memo.Shrunk = i;
    };
    const auto last = memo.LastOfHash.find(hash);
    const std::size_t first = last == memo.LastOfHash.end() ? kNoLayout : last->second;
    for (std::size_t i = first; i != kNoLayout; i = memo.Layouts[i].NextSameHash) {
        const TTovikLayoutMemoEntry& layout = memo.Layouts[i];
        const bool samePlace = SameBits(layout.Key.X, x) && SameBits(layout.Key.Y, y);
        if (SameKey(layout.Key, layout.HeightPercentages, heightCounts, key) &&
            (samePlace || PlacedAtOutlines(layout))) {
            const float result = answer(i, samePlace);
            // Remembered as another layout, it may not have been noted as a first one.
            noteShrunk(i, result);
            return result;
        }
    }
    // A measure of widths alone in content mode that no limit of its room decided, and that read no
    // percentage of it, answers as well in any wider room, and in a room narrower by less than the
    // least slack of its fit tests: every line and item it held would fit again, and nothing else
    // of it follows the room.
    if ((cb.SizeMode & kAnyRoomMode) == kAnyRoomMode) {
        for (const std::size_t i : memo.AnyRoom) {
            const TTovikLayoutMemoEntry& layout = memo.Layouts[i];
            TTovikLayoutKey same = key;
            same.Cb.Width.Value = layout.Key.Cb.Width.Value;
            same.Cb.RenderWidth.Value = layout.Key.Cb.RenderWidth.Value;
            const bool samePlace = SameBits(layout.Key.X, x) && SameBits(layout.Key.Y, y);
            if (RoomGrowth(layout.Key.Cb, cb) >= kSlackMargin - layout.Slack &&
                SameKey(layout.Key, layout.HeightPercentages, heightCounts, same) &&
                (samePlace || PlacedAtOutlines(layout)))
                return answer(i, samePlace);
        }
    }
    // A first layout in a wider room than one that shrank the box to a content holding for any
    // wider room answers as that one: the same width, and still less than the box would take. So
    // does one in a room narrower by less than the least slack of its fit tests, where every line
    // and item it held fits again, while the box, narrower by as much as the room, is still wider
    // than its content: the box is given that width, which its limits could only widen.
    if ((cb.SizeMode & kTovikSizeModeFirstLayout) != 0 && memo.Shrunk != kNoLayout) {
        const TTovikLayoutMemoEntry& layout = memo.Layouts[memo.Shrunk];
        TTovikLayoutKey same = key;
        same.Cb.Width.Value = layout.Key.Cb.Width.Value;
        same.Cb.RenderWidth.Value = layout.Key.Cb.RenderWidth.Value;
        const bool samePlace = SameBits(layout.Key.X, x) && SameBits(layout.Key.Y, y);
        const float growth = RoomGrowth(layout.Key.Cb, cb);
        const float narrowed = layout.Pos.Width + std::min(growth, 0.0f);
        const float outlines = layout.Margins.Width() + layout.Borders.Width() + layout.Paddings.Width();
        const bool fits = growth >= 0 ||
                          (growth >= kSlackMargin - layout.Slack && layout.Result + kSlackMargin < narrowed + outlines);
        if (fits && SameKey(layout.Key, layout.HeightPercentages, heightCounts, same) &&
            (samePlace || PlacedAtOutlines(layout))) {
            const float result = answer(memo.Shrunk, samePlace);
            Pos.Width = narrowed;
            return result;
        }
    }
    memo.Answering = kNoLayout;
    const uint64_t percentages = TovikPercentResolutions();
    const uint64_t heightPercentages = g_heightPercentages;
    const TTovikRoomCount room = TTovikRoomCount::Now();
    g_roomSlack = std::numeric_limits<float>::infinity();
    const float result = RenderNow(x, y, cb, nullptr, secondPass, true);
    const float slack = g_roomSlack;
    g_roomSlack = std::min(room.Slack, slack);
    memo.Layouts.push_back({key, result, Pos, Margins, Paddings, Borders, IntrinsicMinWidth, ContentSize,
                            _GetFirstBaseline(), _GetLastBaseline(), _HasLine(),
                            TovikPercentResolutions() != percentages, TovikRoomPercentages() != room.Percentages,
                            g_heightPercentages != heightPercentages, g_roomDecisions != room.Decisions,
                            HoldsForWiderRoom, slack, first});
    memo.LastOfHash[hash] = memo.Layouts.size() - 1;
    const TTovikLayoutMemoEntry& remembered = memo.Layouts.back();
    if ((cb.SizeMode & kAnyRoomMode) == kAnyRoomMode && !remembered.DecidedByRoom && !remembered.RoomPercentages &&
        memo.AnyRoom.size() < kAnyRoomLayouts)
        memo.AnyRoom.push_back(memo.Layouts.size() - 1);
    noteShrunk(memo.Layouts.size() - 1, result);
    TTovikLayoutPass::NoteRemembered();
    return result;
}

const TTovikLayoutMemoEntry* TTovikRenderItem::AnsweringLayout() const {
    if (m_memo == nullptr || m_memo->Answering == kNoLayout)
        return nullptr;
    const TTovikLayoutMemoEntry& layout = m_memo->Layouts[m_memo->Answering];
    if (!m_memo->AlignPending && SameBits(Pos.Width, layout.Pos.Width) && SameBits(Pos.Height, layout.Pos.Height) &&
        SameMargins(Margins, layout.Margins) && SameMargins(Paddings, layout.Paddings) &&
        SameMargins(Borders, layout.Borders))
        return &layout;
    // The callers changed what the baselines depend on: the box is queried as it now stands. The
    // box is never const itself; only the query is.
    const_cast<TTovikRenderItem*>(this)->LayOutContentAgain();
    return nullptr;
}

void TTovikRenderItem::LayOutContentAgain() {
    TTovikLayoutMemo& memo = *m_memo;
    const TTovikLayoutKey key = memo.Layouts[memo.Answering].Key;
    const bool align = memo.AlignPending;
    memo.Answering = kNoLayout;
    memo.AlignPending = false;
    const TTovikPosition pos = Pos;
    const TTovikMargins margins = Margins;
    const TTovikMargins paddings = Paddings;
    const TTovikMargins borders = Borders;
    const float intrinsicMinWidth = IntrinsicMinWidth;
    const TTovikSize contentSize = ContentSize;
    const bool shifted = Shifted;
    Margins = key.Margins;
    Paddings = key.Paddings;
    Borders = key.Borders;
    RenderNow(key.X, key.Y, key.Cb, nullptr, key.SecondPass, true);
    Pos = pos;
    Margins = margins;
    Paddings = paddings;
    Borders = borders;
    IntrinsicMinWidth = intrinsicMinWidth;
    ContentSize = contentSize;
    Shifted = shifted;
    if (align)
        _ApplyVerticalAlign();
}

float TTovikRenderItem::RenderFirstLayout(float x, float y, const TTovikContainingBlockContext& cb,
                                          TTovikFormattingContext* fmt) {
    TTovikContainingBlockContext measuring = cb;
    measuring.SizeMode |= TTovikContainingBlockContext::kSizeModeMeasure | kTovikSizeModeFirstLayout;
    return Render(x, y, measuring, fmt, false);
}

void TTovikRenderItem::FinishFirstLayout(float x, float y, const TTovikContainingBlockContext& cb,
                                         TTovikFormattingContext* fmt, uint64_t answers) {
    // In a measuring room the layout again would measure as well, and lay the content out as the
    // first one did (a first layout that did not shrink the box is like any other): the layout
    // around the box lays it out for good, and that layout finishes it.
    if (TTovikLayoutPass::Answers() != answers && (cb.SizeMode & TTovikContainingBlockContext::kSizeModeMeasure) == 0)
        Render(x, y, cb, fmt, false);
}

void TTovikRenderItem::EndLayoutPass() {
    if (m_memo != nullptr) {
        if (m_memo->Answering != kNoLayout)
            LayOutContentAgain();
        m_memo.reset();
    }
    TTovikRenderNode::EndLayoutPass();
}

void TTovikRenderItem::CalcOutlines(float parentWidth) {
    if (Element == nullptr)
        return;
    const TTovikCssProperties& css = Css();
    Paddings.Left = css.Paddings.Left.CalcPercent(parentWidth);
    Paddings.Right = css.Paddings.Right.CalcPercent(parentWidth);
    if (!CollapsedBorders) {
        Borders.Left = css.Borders().Left.Width.CalcPercent(parentWidth);
        Borders.Right = css.Borders().Right.Width.CalcPercent(parentWidth);
    }
    Margins.Left = css.Margins.Left.CalcPercent(parentWidth);
    Margins.Right = css.Margins.Right.CalcPercent(parentWidth);
    Margins.Top = css.Margins.Top.CalcPercent(parentWidth);
    Margins.Bottom = css.Margins.Bottom.CalcPercent(parentWidth);
    Paddings.Top = css.Paddings.Top.CalcPercent(parentWidth);
    Paddings.Bottom = css.Paddings.Bottom.CalcPercent(parentWidth);
    if (TovikZeroMarginDisplay(css.Display))
        Margins.Init();
    if (ZeroPaddingDisplay(css.Display))
        Paddings.Init();
}

void TTovikRenderItem::CalcCBLength(const TTovikCssLength& length, float base, TTovikTypedPixel& t) const {
    if (length.IsPredefined())
        return;
    if (length.Units() == cssUnitsCalc)
        SetTyped(t, length.CalcPercent(base), length.PercentRelative() ? cbcPercentage : cbcAbsolute);
    else if (length.Units() == cssUnitsPercentage)
        SetTyped(t, length.CalcPercent(base), cbcPercentage);
    else
        SetTyped(t, ToPixels(length, 0), cbcAbsolute);
}

void TTovikRenderItem::CalcHeightLength(const TTovikCssLength& length, float base, TTovikTypedPixel& t) const {
    const uint64_t before = TovikPercentResolutions();
    CalcCBLength(length, base, t);
    TovikCountHeightPercentagesSince(before);
}

void TTovikRenderItem::CalculateContainingBlockContext(TTovikContainingBlockContext& ret,
                                                       const TTovikContainingBlockContext& cb) const {
    const TTovikCssProperties& css = Css();
    ret.Init();
    ret.ContextIndex = cb.ContextIndex + 1;
    ret.SizeMode = cb.SizeMode & TTovikContainingBlockContext::kSizeModeCarried;
    // Outlines wider than the room leave the content no room at all, however much wider they are.
    ret.Width.Value = std::max(0.0f, cb.Width.Value - ContentOffsetWidth());
    if (!TovikIsAbsoluteOrFixed(css))
        ret.Height.Value = cb.Height.Value - ContentOffsetHeight();

    const bool exactWidth = (cb.SizeMode & TTovikContainingBlockContext::kSizeModeExactWidth) != 0;
    const bool exactHeight = (cb.SizeMode & TTovikContainingBlockContext::kSizeModeExactHeight) != 0;
    const TTovikRenderItem* parent = ParentItem();
    const TTovikCssProperties* parentCss = parent != nullptr ? &parent->Css() : nullptr;
    if (css.Display == tdTableCell) {
        if (!css.Height.IsPredefined() && !css.Height.PercentRelative()) {
            CalcHeightLength(css.Height, cb.Height.Value, ret.Height);
            if (Element != nullptr && Element->GetDocument() != nullptr && Element->GetDocument()->Mode == tdmQuirks &&
                css.BoxSizing != bxBorderBox)
                ret.Height.Value -= ContentOffsetHeight();
        }
    } else {
        // A flex item's basis stands in for its width (its height in a column) while it is measured
        // (CSS Flexbox §9.2, step 3E): a length, or content and the sizing keywords, which size it
        // by its content whatever width it names. auto keeps the width.
        const bool flexBasisSet = !css.Rare().FlexBasis.IsPredefined() && css.Rare().FlexBasis.Val() >= 0;
        const bool flexBasisKeyword = css.Rare().FlexBasis.IsPredefined() && css.Rare().FlexBasis.Predef() != fbAuto;
        const bool parentFlex =
            parentCss != nullptr && (parentCss->Display == tdFlex || parentCss->Display == tdInlineFlex);
        const bool row = parentFlex && parentCss->FlexDirection <= fdRowReverse;
        const bool column = parentFlex && !row;
        if (exactWidth)
            SetTyped(ret.Width, cb.Width.Value, cbcAbsolute);
        else if (row && flexBasisSet)
            SetTyped(ret.Width, 0, cbcAuto);
        else if (!(row && flexBasisKeyword))
            CalcCBLength(css.Width, cb.Width.Value, ret.Width);

        if (exactHeight)
            SetTyped(ret.Height, cb.Height.Value, cbcAbsolute);
        else if (column && flexBasisSet)
            SetTyped(ret.Height, 0, cbcAuto);
        else if (!(column && flexBasisKeyword) && !(css.Height.PercentRelative() && cb.Height.ValueType == cbcAuto))
            CalcHeightLength(css.Height, cb.Height.Value, ret.Height);
        if (css.Rare().AspectRatio > 0 && ret.Height.ValueType == cbcAuto && ret.Width.ValueType != cbcAuto &&
            ret.Width.Value > 0)
            SetTyped(ret.Height, SanitizePixels(ret.Width.Value / css.Rare().AspectRatio), cbcAbsolute);

        // A table lays its rows out in its content box: with border-box sizing its height, like
        // every box's width below, loses its borders and paddings (never its margins).
        if (css.Display == tdTable && css.BoxSizing == bxBorderBox && ret.Height.ValueType != cbcAuto)
            ret.Height.Value -= Borders.Height() + Paddings.Height();
    }
    ret.RenderWidth = ret.Width;
    // A percentage min-width or max-width of a containing block whose width waits on its content
    // is cyclic, and takes no part in measuring that content (CSS Box Sizing 3 §5.2.1: max-width
    // counts as none, min-width as 0); the layout at the width found applies it.
    constexpr uint32_t kFollows = TTovikContainingBlockContext::kSizeModeWidthFollowsContent;
    const bool cyclic = (cb.SizeMode & kFollows) != 0;
    if (!exactWidth) {
        if (!(cyclic && css.MinWidth.PercentRelative()))
            CalcCBLength(css.MinWidth, cb.Width.Value, ret.MinWidth);
        if (!(cyclic && css.MaxWidth.PercentRelative()))
            CalcCBLength(css.MaxWidth, cb.Width.Value, ret.MaxWidth);
    }
    // An exact width that follows the content too (a box laid out at its own intrinsic width while
    // measuring, TTovikRenderBlock::LayOutToFit) leaves the percentages inside as cyclic as none.
    const bool exactFollows = exactWidth && cyclic;
    if ((ret.SizeMode & TTovikContainingBlockContext::kSizeModeContent) != 0 &&
        (ret.Width.ValueType != cbcAbsolute || exactFollows))
        ret.SizeMode |= kFollows;
    else
        ret.SizeMode &= ~kFollows;
    if (!exactHeight) {
        if (!(css.MinHeight.PercentRelative() && cb.Height.ValueType == cbcAuto))
            CalcHeightLength(css.MinHeight, cb.Height.Value, ret.MinHeight);
        if (!(css.MaxHeight.PercentRelative() && cb.Height.ValueType == cbcAuto))
            CalcHeightLength(css.MaxHeight, cb.Height.Value, ret.MaxHeight);
    }
    if (css.BoxSizing == bxBorderBox) {
        const float bpH = Borders.Left + Paddings.Left + Borders.Right + Paddings.Right;
        const float bpV = Borders.Top + Paddings.Top + Borders.Bottom + Paddings.Bottom;
        if (ret.Width.ValueType != cbcAuto)
            ret.RenderWidth.Value = ret.Width.Value - bpH;
        for (TTovikTypedPixel* t : {&ret.MinWidth, &ret.MaxWidth})
            if (t->ValueType != cbcNone)
                t->Value -= bpH;
        for (TTovikTypedPixel* t : {&ret.MinHeight, &ret.MaxHeight})
            if (t->ValueType != cbcNone)
                t->Value -= bpV;
    }
}

float TTovikRenderItem::CalcAutoMargins(float parentWidth) {
    const TTovikCssProperties& css = Css();
    switch (css.Display) {
    case tdBlock:
    case tdTable:
    case tdFlex:
    case tdInlineFlex:
    case tdGrid:
    case tdInlineGrid:
    case tdFlowRoot:
        break;
    default:
        return 0;
    }
    if (TovikIsAbsoluteOrFixed(css) || css.Float != efNone)
        return 0;
    const TTovikElement* parentElement = Element != nullptr ? Element->Parent() : nullptr;
    const uint8_t align = parentElement != nullptr ? parentElement->Css().TextAlign : uint8_t(taLeft);
    const bool webkit = align == taWebkitCenter || align == taWebkitLeft || align == taWebkitRight;
    const bool leftAuto = css.Margins.Left.IsPredefined();
    const bool rightAuto = css.Margins.Right.IsPredefined();
    const float w = Borders.Left + Pos.Width + Borders.Right + Paddings.Left + Paddings.Right;
    if ((leftAuto && rightAuto) || webkit) {
        if (align == taWebkitLeft || align == taWebkitRight) {
            const float avail = std::max(0.0f, parentWidth - w);
            Margins.Left = align == taWebkitRight ? avail : 0;
            Margins.Right = align == taWebkitRight ? 0 : avail;
        } else if (parentWidth < w) {
            Margins.Left = Margins.Right = 0;
        } else {
            Margins.Left = 0.5f * (parentWidth - w);
            Margins.Right = (parentWidth - w) - Margins.Left;
        }
        return Margins.Left;
    }
    if (leftAuto) {
        Margins.Left = std::max(0.0f, parentWidth - (w + Margins.Right));
        return Margins.Left;
    }
    if (rightAuto)
        Margins.Right = std::max(0.0f, parentWidth - (w + Margins.Left));
    return 0;
}

// A box that starts a block formatting context (a table cell, an inline-block, a float, a flex or
// grid item, a box that clips its overflow…) never collapses its margins with its children's (CSS
// 2.1 §8.3.1).
bool TTovikRenderItem::CollapseTopMargin() const {
    const TTovikCssProperties& css = Css();
    if (Borders.Top != 0 || Paddings.Top != 0 || Element == nullptr || !Element->InNormalFlow() ||
        css.Float != efNone || Margins.Top < 0 || IsFlexItem() || IsGridItem() || Parent == nullptr ||
        Element->IsBlockFormattingContext())
        return false;
    return !ClipsOverflow(css.Overflow);
}

bool TTovikRenderItem::CollapseBottomMargin() const {
    const TTovikCssProperties& css = Css();
    if (Borders.Bottom != 0 || Paddings.Bottom != 0 || Element == nullptr || !Element->InNormalFlow() ||
        css.Float != efNone || Margins.Bottom < 0 || Parent == nullptr || Element->IsBlockFormattingContext())
        return false;
    return !ClipsOverflow(css.Overflow);
}

bool TTovikRenderItem::IsFlexItem() const {
    const TTovikRenderItem* parent = ParentItem();
    return parent != nullptr && (parent->Css().Display == tdFlex || parent->Css().Display == tdInlineFlex);
}

bool TTovikRenderItem::IsGridItem() const {
    const TTovikRenderItem* parent = ParentItem();
    return parent != nullptr && (parent->Css().Display == tdGrid || parent->Css().Display == tdInlineGrid);
}

namespace {

// The offset of a box of the style: its left or right, top or bottom offsets when it is relatively
// positioned, added to dx and dy. A percentage of a containing block whose height is auto, which
// waits on its content, resolves to nothing: that offset is taken as auto, as a percentage height
// is (CSS 2.1 §10.5).
void AddRelativeOffset(const TTovikCssProperties& css, const TTovikContainingBlockContext& cb, float& dx, float& dy) {
    if (css.Position != epRelative)
        return;
    if (!css.Offsets.Left.IsPredefined())
        dx += css.Offsets.Left.CalcPercent(cb.Width.Value);
    else if (!css.Offsets.Right.IsPredefined())
        dx -= css.Offsets.Right.CalcPercent(cb.Width.Value);
    const auto set = [&cb](const TTovikCssLength& offset) {
        return !offset.IsPredefined() && !(offset.PercentRelative() && cb.Height.ValueType == cbcAuto);
    };
    if (set(css.Offsets.Top))
        dy += TovikHeightPercent(css.Offsets.Top, cb.Height.Value);
    else if (set(css.Offsets.Bottom))
        dy -= TovikHeightPercent(css.Offsets.Bottom, cb.Height.Value);
}

} // namespace

void TTovikRenderItem::GetRelativeOffset(const TTovikContainingBlockContext& cb, float& dx, float& dy) const {
    dx = dy = 0;
    AddRelativeOffset(Css(), cb, dx, dy);
}

void TTovikRenderItem::ApplyRelativeShift(const TTovikContainingBlockContext& cb) {
    // A text run moves with the box it belongs to (whose style it shares), never by itself.
    if (Shifted || Css().Display == tdInlineText)
        return;
    float dx = 0;
    float dy = 0;
    GetRelativeOffset(cb, dx, dy);
    // A block in the flow that split inline boxes moves with those of them that are relatively
    // positioned (CSS 2.1 §9.2.1.1).
    bool inRelativeInline = false;
    if (Element != nullptr && Element->IsBlockBox() && !Element->IsFloat_() && !TovikIsAbsoluteOrFixed(Css()))
        for (const TTovikElement* inl = Element->Parent(); inl != nullptr && inl->Css().Display == tdInline;
             inl = inl->Parent())
            if (inl->Css().Position == epRelative) {
                AddRelativeOffset(inl->Css(), cb, dx, dy);
                inRelativeInline = true;
            }
    if (Css().Position != epRelative && !inRelativeInline)
        return;
    Pos.X += dx;
    Pos.Y += dy;
    Shifted = true;
}

void TTovikRenderItem::ShiftPlacedItem(float contentWidth, float contentHeight) {
    if (Css().Position != epRelative)
        return;
    TTovikContainingBlockContext cb;
    cb.Init();
    SetTyped(cb.Width, contentWidth, cbcAbsolute);
    cb.RenderWidth = cb.Width;
    if (contentHeight >= 0)
        SetTyped(cb.Height, contentHeight, cbcAbsolute);
    else
        SetTyped(cb.Height, 0, cbcAuto);
    // The container has just set the item's position whole: whatever shift an earlier layout gave it
    // is gone with it.
    Shifted = false;
    ApplyRelativeShift(cb);
}

TTovikSplitResult TTovikRenderItem::SplitInlines() {
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        TTovikElement* element = child->Element;
        if (element == nullptr)
            continue;
        TTovikSplitResult nested;
        const bool isBlock = element->IsBlockBox() && !element->IsFloat_() && !TovikIsAbsoluteOrFixed(element->Css());
        if (!isBlock) {
            if (child->ChildCount() == 0 || element->Css().Display != tdInline)
                continue;
            nested = child->SplitInlines();
            if (!nested)
                continue;
        }
        TTovikSplitResult result;
        result.Before = Clone();
        result.After = Clone();
        // The children before the split one go to Before, those after it to After; this box is
        // left empty.
        TTovikRenderNodeList children = TakeChildren();
        for (std::size_t j = 0; j < i; ++j)
            result.Before->AddChild(std::move(children[j]));
        std::unique_ptr<TTovikRenderNode> split = std::move(children[i]);
        for (std::size_t j = i + 1; j < children.size(); ++j)
            result.After->AddChild(std::move(children[j]));
        if (isBlock) {
            result.Block = std::move(split);
        } else {
            // The nested box gave its children to the nested result and is freed here, empty.
            result.Before->AddChild(std::move(nested.Before));
            result.Block = std::move(nested.Block);
            result.After->InsertChild(0, std::move(nested.After));
        }
        return result;
    }
    return {};
}

namespace {

// Clamps one content size between its min and max lengths; for border-box sizing those lengths
// include borders and paddings, which come off before the clamp to 0.
float ClampContentSize(const TTovikRenderItem* box, float size, float containing, const TTovikCssLength& minSize,
                       const TTovikCssLength& maxSize, float bordersAndPaddings, bool vertical) {
    const uint64_t before = TovikPercentResolutions();
    if (!maxSize.IsPredefined())
        size = std::min(size, maxSize.CalcPercent(containing));
    if (!minSize.IsPredefined())
        size = std::max(size, minSize.CalcPercent(containing));
    if (vertical)
        TovikCountHeightPercentagesSince(before);
    if (box->Css().BoxSizing == bxBorderBox)
        size -= bordersAndPaddings;
    return std::max(0.0f, size);
}

} // namespace

float FixWidthMinMax(const TTovikRenderItem* box, float width, float containingWidth) {
    const TTovikCssProperties& css = box->Css();
    const float bp = box->Borders.Left + box->Borders.Right + box->Paddings.Left + box->Paddings.Right;
    return ClampContentSize(box, width, containingWidth, css.MinWidth, css.MaxWidth, bp, false) + box->Margins.Left +
           box->Margins.Right + bp;
}

float FixHeightMinMax(const TTovikRenderItem* box, float height, float containingHeight) {
    const TTovikCssProperties& css = box->Css();
    const float bp = box->Borders.Top + box->Borders.Bottom + box->Paddings.Top + box->Paddings.Bottom;
    return ClampContentSize(box, height, containingHeight, css.MinHeight, css.MaxHeight, bp, true) + box->Margins.Top +
           box->Margins.Bottom + bp;
}

// ---- Positioned boxes ----

namespace {

int32_t ZIndexOf(const TTovikRenderItem* box) {
    return box->Css().GetZIndex();
}

// One axis of an absolutely positioned box: the start and end offsets (top and bottom, or left and
// right), the size, and what the placement reads and writes of the box on that axis.
struct TPositionAxis {
    const TTovikCssLength& Start;
    const TTovikCssLength& End;
    const TTovikCssLength& Size;
    const TTovikCssLength& MaxSize;
    const TTovikCssLength& MarginStartLength;
    const TTovikCssLength& MarginEndLength;
    float& MarginStart;
    float& MarginEnd;
    float ContainingSize;
    float StaticPos;
    bool Horizontal;
};

// Places the margin box on one axis by the CSS 2.1 rules for absolutely positioned, non-replaced
// elements (§10.3.7 and §10.6.4), with the replaced-element case of auto size between two
// offsets. Answers the margin-box start and extent.
void PlaceOnAxis(TTovikRenderItem* box, const TPositionAxis& axis, bool replaced, float& start, float& extent) {
    const bool startSet = !axis.Start.IsPredefined();
    const bool endSet = !axis.End.IsPredefined();
    const bool sizeSet = !axis.Size.IsPredefined();
    const bool marginStartAuto = axis.MarginStartLength.IsPredefined();
    const bool marginEndAuto = axis.MarginEndLength.IsPredefined();
    const float cbSize = axis.ContainingSize;
    const auto resolve = [&](const TTovikCssLength& length) {
        return axis.Horizontal ? length.CalcPercent(cbSize) : TovikHeightPercent(length, cbSize);
    };
    const float startValue = resolve(axis.Start);
    const float endValue = resolve(axis.End);
    const auto offsetStart = [&] { return axis.Horizontal ? box->ContentOffsetLeft() : box->ContentOffsetTop(); };
    const auto offsetSize = [&] { return axis.Horizontal ? box->ContentOffsetWidth() : box->ContentOffsetHeight(); };
    const auto current = [&] { return axis.Horizontal ? box->MarginBoxWidth() : box->MarginBoxHeight(); };
    const auto fixed = [&] {
        const float size = resolve(axis.Size);
        return axis.Horizontal ? FixWidthMinMax(box, size, cbSize) : FixHeightMinMax(box, size, cbSize);
    };
    // The remainder shared by the auto margins, equally when both are auto.
    const auto splitAmongAuto = [&](float rem) {
        const float share = marginStartAuto && marginEndAuto ? rem * 0.5f : rem;
        if (marginStartAuto)
            axis.MarginStart = share;
        if (marginEndAuto)
            axis.MarginEnd = share;
    };
    if (!(startSet && endSet && sizeSet)) {
        if (marginStartAuto)
            axis.MarginStart = 0;
        if (marginEndAuto)
            axis.MarginEnd = 0;
    }
    if (startSet && endSet && sizeSet) {
        extent = fixed();
        const float rem = cbSize - extent - startValue - endValue;
        if (marginStartAuto && marginEndAuto) {
            axis.MarginStart = axis.MarginEnd = rem * 0.5f;
            if (axis.Horizontal && axis.MarginStart < 0) {
                axis.MarginStart = 0;
                axis.MarginEnd = rem;
            }
            extent += rem;
        } else if (marginStartAuto || marginEndAuto) {
            (marginStartAuto ? axis.MarginStart : axis.MarginEnd) = rem;
            extent += rem;
        }
        start = startValue;
    } else if (startSet && endSet) {
        start = startValue;
        if (replaced) {
            const float content = axis.Horizontal ? box->Pos.Width : box->Pos.Height;
            const float rem = cbSize - startValue - endValue - content - offsetSize();
            if (axis.Horizontal ? rem != 0 : rem > 0)
                splitAmongAuto(rem);
            extent = content + offsetSize();
        } else {
            extent = cbSize - startValue - endValue;
            if (!axis.MaxSize.IsPredefined()) {
                const float max = resolve(axis.MaxSize);
                if (extent - offsetSize() > max) {
                    const float rem = extent - offsetSize() - max;
                    splitAmongAuto(rem);
                    extent = max + offsetSize();
                }
            }
        }
    } else if (startSet) {
        extent = sizeSet ? fixed() : current();
        start = startValue;
    } else if (endSet) {
        extent = sizeSet ? fixed() : current();
        start = cbSize - extent - endValue;
    } else {
        extent = sizeSet ? fixed() : current();
        start = axis.StaticPos - offsetStart();
    }
}

} // namespace

TTovikPointF TTovikRenderItem::ScrollOffset() const {
    if (!ScrollView)
        return {0, 0};
    return {ScrollView->GetLeft(), ScrollView->GetTop()};
}

bool TTovikRenderItem::IsScrollable(bool vertical, float delta) const {
    if (!ScrollView)
        return false;
    return vertical ? ScrollView->IsVScrollable(delta) : ScrollView->IsHScrollable(delta);
}

void TTovikRenderItem::ScrollBy(bool vertical, float delta) {
    if (!ScrollView)
        return;
    if (vertical)
        ScrollView->VScroll(delta);
    else
        ScrollView->HScroll(delta);
}

bool TTovikRenderItem::FetchPositioned() {
    if (PositionedBoxes)
        PositionedBoxes->clear();
    bool result = false;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        const TTovikCssProperties& css = child->Css();
        child->Positioned = css.Position != epStatic;
        if (child->Positioned) {
            AddPositioned(child);
            if (TovikIsAbsoluteOrFixed(css))
                result = true;
        }
        if (child->FetchPositioned())
            result = true;
    }
    return result;
}

void TTovikRenderItem::AddPositioned(TTovikRenderItem* box) {
    if (Css().Position == epStatic && Parent != nullptr) {
        ParentItem()->AddPositioned(box);
        return;
    }
    if (!PositionedBoxes)
        PositionedBoxes = std::make_unique<std::vector<TTovikRenderItem*>>();
    PositionedBoxes->push_back(box);
}

TTovikPointF TTovikRenderItem::ElementStaticOffset(const TTovikRenderItem* box) const {
    const bool fixed = box->Css().Position == epFixed;
    const TTovikRenderNode* container = this;
    if (fixed)
        while (container->Parent != nullptr)
            container = container->Parent;
    // Table-internal boxes hold Pos in their table's coordinates: the chain of position parents
    // steps from them straight to the table. So it passes over a containing row or row group and
    // meets the table instead, in whose frame the row's own Pos lies: the offset is then taken from
    // the row's place in it.
    const TTovikRenderNode* frame = !fixed && TovikIsTableInternal(Css().Display) ? PositionParent() : nullptr;
    TTovikPointF offset{0, 0};
    for (const TTovikRenderNode* node = box->PositionParent(); node != nullptr && node != container;
         node = node->PositionParent()) {
        if (node == frame) {
            offset.X -= container->Pos.X;
            offset.Y -= container->Pos.Y;
            break;
        }
        offset.X += node->Pos.X;
        offset.Y += node->Pos.Y;
    }
    if (fixed || (Parent == nullptr && Css().Position == epStatic)) {
        offset.X += container->Pos.X;
        offset.Y += container->Pos.Y;
    } else {
        offset.X += Paddings.Left;
        offset.Y += Paddings.Top;
    }
    return offset;
}

void TTovikRenderItem::RenderPositioned(TTovikRenderType renderType) {
    TTovikPosition viewport{};
    if (Element != nullptr && Element->GetDocument() != nullptr && Element->GetDocument()->Container != nullptr)
        Element->GetDocument()->Container->GetViewport(viewport);
    if (!PositionedBoxes)
        return;
    for (std::size_t i = 0; i < PositionedBoxes->size(); ++i) {
        TTovikRenderItem* box = (*PositionedBoxes)[i];
        const TTovikCssProperties& css = box->Css();
        if (css.Display != tdNone && ((css.Position == epAbsolute && renderType != rtFixedOnly) ||
                                      (css.Position == epFixed && renderType != rtAbsoluteOnly)))
            LayoutPositioned(box, viewport);
        box->RenderPositioned(rtAbsoluteAndFixed);
    }
    // A stable sort: equal z-indexes keep their order of registration, which is tree order.
    // Painting and hit testing take the list in this order.
    std::stable_sort(PositionedBoxes->begin(), PositionedBoxes->end(),
                     [](const TTovikRenderItem* a, const TTovikRenderItem* b) { return ZIndexOf(a) < ZIndexOf(b); });
}

void TTovikRenderItem::LayoutPositioned(TTovikRenderItem* box, const TTovikPosition& viewport) {
    TTovikContainingBlockContext cb;
    cb.Init();
    if (box->Css().Position == epFixed || (Parent == nullptr && Css().Position == epStatic)) {
        SetTyped(cb.Width, viewport.Width, cbcAbsolute);
        SetTyped(cb.Height, viewport.Height, cbcAbsolute);
    } else {
        SetTyped(cb.Width, Pos.Width + Paddings.Left + Paddings.Right, cbcAbsolute);
        SetTyped(cb.Height, Pos.Height + Paddings.Top + Paddings.Bottom, cbcAbsolute);
    }
    cb.RenderWidth = cb.Width;
    // A box no layout reached starts from its parent's origin with its outlines from its style, as
    // on the page's first layout, and not from what the last pass left: a fixed box keeps page
    // coordinates, which taken as its static position would move it by its ancestors' offset on
    // every layout, and auto margins keep the values they were given.
    if (!box->LaidOutInFlow) {
        box->Pos = {};
        box->CalcOutlines(cb.Width.Value);
    }
    PlaceAbsolute(box, cb, ElementStaticOffset(box));
    box->LaidOutInFlow = false;
}

void TTovikRenderItem::PlaceRoot(const TTovikContainingBlockContext& cb, const TTovikPosition& viewport) {
    const TTovikCssProperties& css = Css();
    if (css.Position == epRelative) {
        ApplyRelativeShift(cb);
        return;
    }
    if (!TovikIsAbsoluteOrFixed(css))
        return;
    TTovikContainingBlockContext initial = cb;
    if (css.Position == epFixed) {
        SetTyped(initial.Width, viewport.Width, cbcAbsolute);
        SetTyped(initial.Height, viewport.Height, cbcAbsolute);
        initial.RenderWidth = initial.Width;
    }
    // Its static position is the canvas origin, where the layout put it.
    PlaceAbsolute(this, initial, {0, 0});
}

void TTovikRenderItem::PlaceAbsolute(TTovikRenderItem* box, const TTovikContainingBlockContext& cb,
                                     const TTovikPointF& offset) {
    const TTovikCssProperties& css = box->Css();
    const bool fixed = css.Position == epFixed;
    const bool replaced = box->Element != nullptr && box->Element->IsReplaced();
    bool relayout = false;

    float top = 0;
    float height = 0;
    PlaceOnAxis(box,
                {css.Offsets.Top, css.Offsets.Bottom, css.Height, css.MaxHeight, css.Margins.Top, css.Margins.Bottom,
                 box->Margins.Top, box->Margins.Bottom, cb.Height.Value, offset.Y + box->Pos.Y, false},
                replaced, top, height);
    box->Pos.Y = top + box->ContentOffsetTop();
    if (box->Pos.Height != height - box->ContentOffsetHeight()) {
        box->Pos.Height = height - box->ContentOffsetHeight();
        relayout = true;
    }

    float left = 0;
    float width = 0;
    PlaceOnAxis(box,
                {css.Offsets.Left, css.Offsets.Right, css.Width, css.MaxWidth, css.Margins.Left, css.Margins.Right,
                 box->Margins.Left, box->Margins.Right, cb.Width.Value, offset.X + box->Pos.X, true},
                replaced, left, width);
    box->Pos.X = left + box->ContentOffsetLeft();
    if (box->Pos.Width != width - box->ContentOffsetWidth()) {
        box->Pos.Width = width - box->ContentOffsetWidth();
        relayout = true;
    }

    if (!fixed) {
        box->Pos.X -= offset.X;
        box->Pos.Y -= offset.Y;
    }
    if (relayout) {
        const TTovikPosition placed = box->Pos;
        const bool borderBox = css.BoxSizing == bxBorderBox;
        const float hExtra = borderBox ? box->Borders.Width() + box->Paddings.Width() : 0;
        const float vExtra = borderBox ? box->Borders.Height() + box->Paddings.Height() : 0;
        box->Render(placed.X - box->ContentOffsetLeft(), placed.Y - box->ContentOffsetTop(),
                    cb.NewWidthHeight(placed.Width + hExtra, placed.Height + vExtra,
                                      TTovikContainingBlockContext::kSizeModeExactWidth |
                                          TTovikContainingBlockContext::kSizeModeExactHeight),
                    nullptr, true);
        box->Pos = placed;
    }
    // A fixed root is the whole page, which then never scrolls: there is nothing to repaint apart.
    if (fixed && box->Parent != nullptr && box->Element != nullptr && box->Element->GetDocument() != nullptr) {
        TTovikPosition redraw = box->Pos;
        box->GetRedrawBox(redraw, 0, 0);
        box->Element->GetDocument()->AddFixedBox(redraw);
    }
}

// ---- Document size and redraw boxes ----

void TTovikRenderItem::CalcDocumentSize(TTovikSize& size, float x, float y) {
    const TTovikCssProperties& css = Css();
    if (css.Display == tdInline || css.Display == tdTableRow) {
        std::vector<TTovikPosition> boxes;
        GetInlineBoxes(boxes);
        for (const TTovikPosition& b : boxes) {
            size.Width = std::max(size.Width, x + b.X + b.Width);
            size.Height = std::max(size.Height, y + b.Y + b.Height);
        }
        return;
    }
    if (Skip || css.Display == tdNone)
        return;
    if (css.Position != epFixed) {
        size.Width = std::max(size.Width, x + MarginBoxRight());
        size.Height = std::max(size.Height, y + MarginBoxBottom());
    }
    if (!Scrolls(css.Overflow) && !Scrolls(css.OverflowX)) {
        if (css.Overflow == ovVisible && css.Display != tdTable && css.Position != epFixed) {
            for (std::size_t i = 0; i < ChildCount(); ++i)
                ChildItem(i)->CalcDocumentSize(size, x + Pos.X, y + Pos.Y);
        } else {
            // Clipped content does not extend the page, nor does a fixed box's (it stays in the
            // viewport however far the page scrolls), but scroll boxes inside still get their views.
            TTovikSize scratch{0, 0};
            for (std::size_t i = 0; i < ChildCount(); ++i)
                ChildItem(i)->CalcDocumentSize(scratch, 0, 0);
        }
        return;
    }
    TTovikSize content{0, 0};
    for (std::size_t i = 0; i < ChildCount(); ++i)
        ChildItem(i)->CalcDocumentSize(content, 0, 0);
    if (ScrollView)
        ScrollView->SetViewport(Pos, content);
    else
        ScrollView = std::make_unique<TTovikScrollView>(Pos, content);
}

namespace {

void Unite(TTovikPosition& box, float left, float top, float right, float bottom) {
    const float l = std::min(box.X, left);
    const float t = std::min(box.Y, top);
    box.Width = std::max(box.Right(), right) - l;
    box.Height = std::max(box.Bottom(), bottom) - t;
    box.X = l;
    box.Y = t;
}

} // namespace

void TTovikRenderItem::GetRedrawBox(TTovikPosition& box, float x, float y) const {
    const TTovikCssProperties& css = Css();
    if (Skip || css.Display == tdNone)
        return;
    const float left = x + Pos.X - Paddings.Left - Borders.Left;
    const float top = y + Pos.Y - Paddings.Top - Borders.Top;
    const float right = x + Pos.X + Pos.Width + Paddings.Right + Borders.Right;
    const float bottom = y + Pos.Y + Pos.Height + Paddings.Bottom + Borders.Bottom;
    const auto growByChildren = [&](TTovikPosition& area) {
        if (css.Overflow != ovVisible)
            return;
        for (std::size_t i = 0; i < ChildCount(); ++i)
            if (ChildItem(i)->Css().Position != epFixed)
                ChildItem(i)->GetRedrawBox(area, x + Pos.X, y + Pos.Y);
    };
    TTovikMatrix m;
    if (!BuildTransformMatrix(x, y, m)) {
        Unite(box, left, top, right, bottom);
        growByChildren(box);
        return;
    }
    if (IsDegenerateMatrix(m))
        return;
    TTovikPosition local{left, top, right - left, bottom - top};
    growByChildren(local);
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;
    const float corners[4][2] = {
        {local.X, local.Y}, {local.Right(), local.Y}, {local.X, local.Bottom()}, {local.Right(), local.Bottom()}};
    for (int i = 0; i < 4; ++i) {
        float px = 0;
        float py = 0;
        m.Apply(corners[i][0], corners[i][1], px, py);
        minX = i == 0 ? px : std::min(minX, px);
        minY = i == 0 ? py : std::min(minY, py);
        maxX = i == 0 ? px : std::max(maxX, px);
        maxY = i == 0 ? py : std::max(maxY, py);
    }
    Unite(box, minX, minY, maxX, maxY);
}

bool TTovikRenderItem::BuildTransformMatrix(float x, float y, TTovikMatrix& m) const {
    const TTovikCssProperties& css = Css();
    if (css.Rare().TransformOps.empty())
        return false;
    const float width = Pos.Width + Paddings.Width() + Borders.Width();
    const float height = Pos.Height + Paddings.Height() + Borders.Height();
    const float originX = x + Pos.X - Paddings.Left - Borders.Left + ToPixels(css.Rare().TransformOriginX, width);
    const float originY = y + Pos.Y - Paddings.Top - Borders.Top + ToPixels(css.Rare().TransformOriginY, height);
    TTovikMatrix matrix = TTovikMatrix::Identity();
    for (const TTovikTransformOp& op : css.Rare().TransformOps) {
        TTovikMatrix step = TTovikMatrix::Identity();
        switch (op.Kind) {
        case 0:
            step = TTovikMatrix::CreateTranslate(ToPixels(op.TranslateX, width), ToPixels(op.TranslateY, height));
            break;
        case 1:
            step = TTovikMatrix::CreateScale(op.Values[0], op.Values[1]);
            break;
        case 2:
            step = TTovikMatrix::CreateRotate(op.Values[0]);
            break;
        case 3:
            step = TTovikMatrix::CreateSkew(op.Values[0], op.Values[1]);
            break;
        case 4:
            step = {op.Values[0], op.Values[1], op.Values[2], op.Values[3], op.Values[4], op.Values[5]};
            break;
        default:
            break;
        }
        matrix = matrix.Multiply(step);
    }
    m = TTovikMatrix::CreateTranslate(originX, originY)
            .Multiply(matrix)
            .Multiply(TTovikMatrix::CreateTranslate(-originX, -originY));
    return true;
}

bool IsDegenerateMatrix(const TTovikMatrix& m) {
    for (float v : {m.A, m.B, m.C, m.D, m.E, m.F})
        if (std::fabs(v) > 1e7f)
            return true;
    return std::fabs(m.A * m.D - m.C * m.B) <= 1e-9f * (m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D);
}
