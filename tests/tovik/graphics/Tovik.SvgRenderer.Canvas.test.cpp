#include "Tovik.SvgRenderer.Canvas.h"

#include "Platform.FileStream.h"
#include "SvgImageCanvas.h"
#include "Tovik.ImageUtils.h"
#include "Tovik.SimpleXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

constexpr TTovikWebColor kRed = TTovikWebColor::Create(255, 0, 0, 255);

// A 1 x 1 PNG with one opaque red pixel.
constexpr std::string_view kRedPixelPng = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
                                          "QVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==";

// The recording canvas with what the back-end's tests need besides: SVG images and tile renders
// (TSvgImageCanvas), raster files that load (the names in Loadable, each a 2 x 2 image), optional
// blending, copies of the gradient layers it is asked to paint with, and a record of the calls the
// plain recording canvas leaves to the base class.
class TPaintCanvas : public TSvgImageCanvas {
public:
    std::set<std::string, std::less<>> Loadable;
    bool Blending = false;
    std::vector<TTovikLinearGradientLayer> LinearLayers;
    std::vector<TTovikRadialGradientLayer> RadialLayers;

    uint64_t LoadImage(std::string_view url) override {
        if (!Loadable.contains(url))
            return TSvgImageCanvas::LoadImage(url);
        TRecordingCanvas::LoadImage(url); // NOLINT(bugprone-parent-virtual-call): records the call only
        const uint8_t pixels[16] = {};
        return LoadImageFromPixels(2, 2, pixels, 8);
    }
    uint64_t LoadImageFromStream(TStream& stream) override {
        Calls.push_back("LoadImageFromStream");
        return TRecordingCanvas::LoadImageFromStream(stream);
    }
    bool SetBlendMode(TTovikBlendMode mode) override {
        TRecordingCanvas::SetBlendMode(mode);
        return Blending;
    }
    void FillTiledImage(uint64_t image, float x, float y, float tileWidth, float tileHeight, float areaX, float areaY,
                        float areaWidth, float areaHeight) override {
        Calls.push_back("FillTiledImage(" + std::to_string(image) + ", " + Num(x) + ", " + Num(y) + ", " +
                        Num(tileWidth) + ", " + Num(tileHeight) + ", " + Num(areaX) + ", " + Num(areaY) + ", " +
                        Num(areaWidth) + ", " + Num(areaHeight) + ")");
        TRecordingCanvas::FillTiledImage(image, x, y, tileWidth, tileHeight, areaX, areaY, areaWidth, areaHeight);
    }
    void FillPathLinearGradient(const TTovikLinearGradientLayer& layer, TTovikFillRule rule) override {
        LinearLayers.push_back(layer);
        TRecordingCanvas::FillPathLinearGradient(layer, rule);
    }
    void FillPathRadialGradient(const TTovikRadialGradientLayer& layer, TTovikFillRule rule) override {
        RadialLayers.push_back(layer);
        TRecordingCanvas::FillPathRadialGradient(layer, rule);
    }
    void StrokePathLinearGradient(const TTovikLinearGradientLayer& layer, float lineWidth) override {
        LinearLayers.push_back(layer);
        TRecordingCanvas::StrokePathLinearGradient(layer, lineWidth);
    }
    void StrokePathRadialGradient(const TTovikRadialGradientLayer& layer, float lineWidth) override {
        RadialLayers.push_back(layer);
        TRecordingCanvas::StrokePathRadialGradient(layer, lineWidth);
    }

    // The calls whose text begins with prefix.
    TCalls Only(std::string_view prefix) const {
        TCalls result;
        for (const std::string& call : Calls)
            if (call.starts_with(prefix))
                result.push_back(call);
        return result;
    }
    std::size_t Count(std::string_view prefix) const { return Only(prefix).size(); }
    // Saves and restores came in pairs, each restore after its save.
    bool Balanced() const {
        int depth = 0;
        for (const std::string& call : Calls) {
            depth += call == "SaveState()" ? 1 : call == "RestoreState()" ? -1 : 0;
            if (depth < 0)
                return false;
        }
        return depth == 0;
    }

    // The value to three decimals, without trailing zeros.
    static std::string Num(float value) {
        std::string text = std::to_string(std::round(double(value) * 1000) / 1000);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
};

// Loads an SVG text into the renderer: its tree, indexes and root state, with a 100 x 100 viewport.
void Load(TTovikSvgCanvasRenderer& r, std::string_view text) {
    r.ClearDocument();
    r.Document = TovikParseXml(std::string(text));
    ASSERT_NE(r.Document, nullptr) << text;
    r.Root = r.Document->DocumentElement.get();
    r.ViewportWidth = r.ViewportHeight = 100;
    r.BuildIdMap(r.Root);
    r.RootState = r.InheritState(r.Root, r.BaseState);
}

// The resolved state of the element with that id, inherited from the root.
TTovikSvgState StateOf(TTovikSvgCanvasRenderer& r, const std::string& id) {
    return r.InheritState(r.IdMap.at(id), r.RootState);
}

// Emits the outline of a rectangle as the shapes do.
void Rect(TTovikSvgRendererBase& r, float x, float y, float width, float height) {
    r.DoMoveTo(x, y);
    r.DoLineTo(x + width, y);
    r.DoLineTo(x + width, y + height);
    r.DoLineTo(x, y + height);
    r.DoClosePath();
}

struct TRenderer {
    TPaintCanvas Canvas;
    TTovikSvgCanvasRenderer R{Canvas};
};

// ------------------------------------------------------------------------------------------
// Fill and stroke

TEST(TovikSvgCanvas, PathIsForwardedRecordedAndReplayed) {
    TRenderer t;
    t.R.DoMoveTo(1, 2);
    t.R.DoCurveTo(-5, 0, 20, 30, 4, 4);
    t.R.DoClosePath();
    EXPECT_EQ(t.Canvas.Calls, (TCalls{"MoveTo(1, 2)", "CurveTo(-5, 0, 20, 30, 4, 4)", "ClosePath()"}));
    // Control points widen the box too.
    EXPECT_TRUE(t.R.BBoxValid);
    EXPECT_EQ(t.R.BBoxMinX, -5);
    EXPECT_EQ(t.R.BBoxMinY, 0);
    EXPECT_EQ(t.R.BBoxMaxX, 20);
    EXPECT_EQ(t.R.BBoxMaxY, 30);
    ASSERT_EQ(t.R.Path.size(), 3u);

    t.R.DoClipPath(true);
    EXPECT_EQ(t.Canvas.Calls.back(), "ClipPath(1)");
    EXPECT_TRUE(t.R.Path.empty());
    EXPECT_FALSE(t.R.BBoxValid);
}

// What DoFillAndStroke paints for one state, on the square (0, 0)-(10, 10).
struct TPaintCase {
    const char* Name;
    void (*Setup)(TTovikSvgState&);
    TCalls Expected; // the calls after the square, before the closing reset of the stroke style
};

const TCalls kSquareReplay = {"MoveTo(0, 0)", "LineTo(10, 0)", "LineTo(10, 10)", "LineTo(0, 10)", "ClosePath()"};

TCalls Then(TCalls first, const TCalls& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void StrokeRed(TTovikSvgState& s) {
    s.HasStroke = true;
    s.StrokeColor = kRed;
}

const TPaintCase kPaintCases[] = {
    {"colour fill", [](TTovikSvgState&) {}, {"FillPath(#000000FF, 0)"}},
    {"even-odd fill at half opacity",
     [](TTovikSvgState& s) {
         s.EvenOddFill = true;
         s.FillOpacity = 0.5f;
     },
     {"FillPath(#00000080, 1)"}},
    {"neither fill nor stroke", [](TTovikSvgState& s) { s.HasFill = false; }, {"DiscardPath()", "BeginPath()"}},
    {"dashed round stroke only",
     [](TTovikSvgState& s) {
         s.HasFill = false;
         StrokeRed(s);
         s.StrokeWidth = 2;
         s.LineCap = 1;
         s.LineJoin = 2;
         s.DashArray = {4, 2};
         s.DashOffset = 1;
         s.StrokeOpacity = 0.5f;
     },
     {"SetPathStrokeStyle(1, 2)", "SetPathDashStyle([4 2], 1)", "StrokePath(#FF000080, 2)"}},
    {"colour fill and stroke",
     StrokeRed,
     {"SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()", "FillAndStrokePath(#000000FF, #FF0000FF, 0, 1)"}},
    {"paint order stroke first",
     [](TTovikSvgState& s) {
         StrokeRed(s);
         s.StrokeFirst = true;
     },
     Then({"SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()", "StrokePath(#FF0000FF, 1)"},
          Then(kSquareReplay, {"FillPath(#000000FF, 0)"}))},
    {"blend mode refused: stroked, not filled",
     [](TTovikSvgState& s) {
         StrokeRed(s);
         s.BlendMode = 1;
     },
     {"SetBlendMode(1)", "SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()", "StrokePath(#FF0000FF, 1)"}},
    {"blend mode refused without stroke",
     [](TTovikSvgState& s) { s.BlendMode = 2; },
     {"SetBlendMode(2)", "DiscardPath()", "BeginPath()"}},
    {"fill server missing: the colour stroke is still drawn",
     [](TTovikSvgState& s) {
         StrokeRed(s);
         s.FillRef = "nowhere";
     },
     Then({"DiscardPath()", "BeginPath()"},
          Then(kSquareReplay, {"SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()", "StrokePath(#FF0000FF, 1)"}))},
    {"stroke server missing after a colour fill",
     [](TTovikSvgState& s) {
         StrokeRed(s);
         s.StrokeRef = "nowhere";
     },
     Then({"FillPath(#000000FF, 0)"}, Then(kSquareReplay, {"DiscardPath()", "BeginPath()"}))},
    {"stroke server missing without fill",
     [](TTovikSvgState& s) {
         s.HasFill = false;
         StrokeRed(s);
         s.StrokeRef = "nowhere";
     },
     {"DiscardPath()", "BeginPath()"}},
};

TEST(TovikSvgCanvas, FillAndStrokeDecisions) {
    for (const TPaintCase& c : kPaintCases) {
        SCOPED_TRACE(c.Name);
        TRenderer t;
        TTovikSvgState state;
        c.Setup(state);
        Rect(t.R, 0, 0, 10, 10);
        t.Canvas.Calls.clear();
        t.R.DoFillAndStroke(state);
        // Every paint ends with the canvas's stroke style back at its start and the path forgotten.
        const TCalls expected = Then(c.Expected, {"SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()"});
        EXPECT_EQ(t.Canvas.Calls, expected);
        EXPECT_TRUE(t.R.Path.empty());
        EXPECT_FALSE(t.R.BBoxValid);
    }
}

TEST(TovikSvgCanvas, AcceptedBlendModeIsReset) {
    TRenderer t;
    t.Canvas.Blending = true;
    TTovikSvgState state;
    state.BlendMode = 3;
    Rect(t.R, 0, 0, 10, 10);
    t.Canvas.Calls.clear();
    t.R.DoFillAndStroke(state);
    EXPECT_EQ(t.Canvas.Calls, (TCalls{"SetBlendMode(3)", "FillPath(#000000FF, 0)", "ResetBlendMode()",
                                      "SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()"}));
}

TEST(TovikSvgCanvas, StrokesUseSvgsMiterLimit) {
    // Every path stroke has SVG's initial miter limit of 4 (the canvas's own is 10), and the canvas
    // is back at 10 after the paint.
    struct TMiterCanvas : TPaintCanvas {
        std::vector<float> Limits;
        void StrokePath(const TTovikWebColor& color, float lineWidth) override {
            Limits.push_back(MiterLimit);
            TPaintCanvas::StrokePath(color, lineWidth);
        }
        void FillAndStrokePath(const TTovikWebColor& fill, const TTovikWebColor& stroke, TTovikFillRule rule,
                               float lineWidth) override {
            Limits.push_back(MiterLimit);
            TPaintCanvas::FillAndStrokePath(fill, stroke, rule, lineWidth);
        }
        float Limit() const { return MiterLimit; }
    } canvas;
    TTovikSvgCanvasRenderer r(canvas);
    for (const bool filled : {false, true}) {
        TTovikSvgState state;
        state.HasFill = filled;
        state.HasStroke = true;
        Rect(r, 0, 0, 10, 10);
        r.DoFillAndStroke(state);
        EXPECT_EQ(canvas.Limit(), kTovikDefaultMiterLimit);
    }
    EXPECT_EQ(canvas.Limits, (std::vector<float>{4, 4}));
}

TEST(TovikSvgCanvas, GroupsAndTransformsGoToTheCanvas) {
    TRenderer t;
    t.R.DoSaveState();
    t.R.DoSetTransform(TTovikMatrix{2, 0, 0, 3, 4, 5});
    t.R.DoBeginOpacity(0.5f);
    t.R.DoEndOpacity();
    t.R.DoRestoreState();
    EXPECT_EQ(t.Canvas.Calls, (TCalls{"SaveState()", "ConcatMatrix(2, 0, 0, 3, 4, 5)", "PushOpacity(0.5)",
                                      "PopOpacity()", "RestoreState()"}));
}

// ------------------------------------------------------------------------------------------
// Masks

TEST(TovikSvgCanvas, MaskStack) {
    TRenderer t;
    t.Canvas.Loadable = {"m.png"};
    t.R.DoEndMask(); // without a DoBeginMask: nothing
    t.R.DoBeginMask("m.png", 1, 2, 3, 4);
    t.R.DoBeginMask("missing.png", 0, 0, 5, 5); // cannot be loaded: the content stays unmasked
    t.R.DoEndMask();
    EXPECT_EQ(t.Canvas.Count("PopMask"), 0u);
    t.R.DoEndMask();
    t.R.DoEndMask();
    EXPECT_EQ(t.Canvas.Only("PushMask"), (TCalls{"PushMask(1, 1, 2, 3, 4)"}));
    EXPECT_EQ(t.Canvas.Count("PopMask"), 1u);
    EXPECT_EQ(t.Canvas.Calls.back(), "PopMask()");
    EXPECT_TRUE(t.R.MaskPushed.empty());
}

// ------------------------------------------------------------------------------------------
// Text

TEST(TovikSvgCanvas, FontIsReusedWhileTheStyleStays) {
    TRenderer t;
    TTovikSvgState state;
    const auto measure = [&](float size) {
        state.FontSize = size;
        return t.R.DoMeasureTextRun("abc", state);
    };
    EXPECT_EQ(measure(16), 24); // three bytes of half the size
    measure(16.005f);
    EXPECT_EQ(t.Canvas.Count("CreateFont"), 1u);
    measure(16.02f);
    EXPECT_EQ(t.Canvas.Count("CreateFont"), 2u);
    EXPECT_EQ(t.Canvas.Count("DoDeleteFont"), 1u);
    EXPECT_EQ(t.Canvas.FontCount(), 1u);

    for (const auto change :
         {+[](TTovikSvgState& s) { s.FontFamily = "serif"; }, +[](TTovikSvgState& s) { s.FontWeight = 700; },
          +[](TTovikSvgState& s) { s.Italic = true; }}) {
        const std::size_t before = t.Canvas.Count("CreateFont");
        change(state);
        t.R.DoMeasureTextRun("abc", state);
        EXPECT_EQ(t.Canvas.Count("CreateFont"), before + 1);
    }
    EXPECT_TRUE(t.Canvas.Only("CreateFont").back().starts_with("CreateFont(\"serif:sz=16.02:st=1:va=0:w=700:"));
    EXPECT_EQ(t.Canvas.FontCount(), 1u);
}

TEST(TovikSvgCanvas, LetterSpacingWidensTheMeasure) {
    TRenderer t;
    TTovikSvgState state;
    state.FontSize = 10;
    state.LetterSpacing = 2;
    // Three characters, one of them two bytes long: two gaps of spacing.
    EXPECT_EQ(t.R.DoMeasureTextRun("a\xC3\xA9"
                                   "b",
                                   state),
              20 + 4);
    EXPECT_EQ(t.R.DoMeasureTextRun("a", state), 5);
}

TEST(TovikSvgCanvas, DominantBaselineMovesTheBaseline) {
    // The recording canvas's font of size 10 has ascent 8, descent 2, x-height 5 and height 10.
    const struct {
        uint8_t Code;
        const char* Y;
    } cases[] = {{0, "100"}, {1, "106.4"}, {2, "102.5"}, {3, "103"}, {4, "104"}, {5, "98"}, {6, "108"}, {7, "98"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Code));
        TRenderer t;
        TTovikSvgState state;
        state.FontSize = 10;
        state.DominantBaseline = c.Code;
        t.R.DoDrawText("Hi", 5, 100, state);
        EXPECT_EQ(t.Canvas.Only("DrawTextAtBaseline"),
                  (TCalls{"DrawTextAtBaseline(\"Hi\", 1, metrics[8 10], #000000FF, 5, " + std::string(c.Y) + ")"}));
    }
}

TEST(TovikSvgCanvas, TextRunsFillStrokeAndDecorations) {
    TRenderer t;
    TTovikSvgState state;
    state.FontSize = 10;
    state.FillColor = kRed;
    state.HasStroke = true;
    state.StrokeWidth = 0.5f;
    state.StrokeFirst = true;
    state.LetterSpacing = 2;
    state.TextDecoration = 1 | 4;
    t.R.DoDrawText("ab", 0, 100, state);
    // Each character is a run of its own, the stroke first; the lines run across the summed
    // advance without the last spacing, in the fill colour.
    EXPECT_EQ(t.Canvas.Only("StrokeTextAtBaseline").size(), 2u);
    EXPECT_EQ(t.Canvas.Only("DrawTextAtBaseline"),
              (TCalls{"DrawTextAtBaseline(\"a\", 1, metrics[8 10], #FF0000FF, 0, 100)",
                      "DrawTextAtBaseline(\"b\", 1, metrics[8 10], #FF0000FF, 7, 100)"}));
    EXPECT_EQ(t.Canvas.Only("DrawLine"), (TCalls{"DrawLine(0, 101.5, 12, 101.5, #FF0000FF, 0, 0.5)",
                                                 "DrawLine(0, 97.5, 12, 97.5, #FF0000FF, 0, 0.5)"}));
    const auto first = std::find_if(t.Canvas.Calls.begin(), t.Canvas.Calls.end(),
                                    [](const std::string& c) { return c.starts_with("StrokeTextAtBaseline(\"a\""); });
    ASSERT_NE(first, t.Canvas.Calls.end());
    EXPECT_TRUE((first + 1)->starts_with("DrawTextAtBaseline(\"a\""));

    // Neither filled nor stroked (a zero stroke width does not count): nothing.
    t.Canvas.Calls.clear();
    state.HasFill = false;
    state.StrokeWidth = 0;
    t.R.DoDrawText("ab", 0, 100, state);
    EXPECT_TRUE(t.Canvas.Only("Draw").empty() && t.Canvas.Only("Stroke").empty());
}

TEST(TovikSvgCanvas, TextFilledByAGradientTakesItsFirstStop) {
    TRenderer t;
    Load(t.R, "<svg><linearGradient id='g'><stop offset='0' stop-color='#00f'/><stop offset='1'/></linearGradient>"
              "<linearGradient id='clear'><stop stop-color='transparent'/></linearGradient>"
              "<pattern id='p' width='1' height='1'><rect/></pattern></svg>");
    TTovikSvgState state;
    state.FontSize = 10;
    state.FillColor = kRed;
    state.FillOpacity = 0.5f;
    for (const auto& [ref, colour] : {std::pair{"g", "#0000FF80"}, std::pair{"clear", "#FF000080"},
                                      std::pair{"p", "#FF000080"}, std::pair{"missing", "#FF000080"}}) {
        SCOPED_TRACE(ref);
        t.Canvas.Calls.clear();
        state.FillRef = ref;
        t.R.DoDrawText("x", 0, 0, state);
        EXPECT_EQ(t.Canvas.Only("DrawTextAtBaseline"),
                  (TCalls{"DrawTextAtBaseline(\"x\", 1, metrics[8 10], " + std::string(colour) + ", 0, 0)"}));
    }
}

// ------------------------------------------------------------------------------------------
// Images

TEST(TovikSvgCanvas, ImageCache) {
    TRenderer t;
    t.Canvas.Loadable = {"a.png"};
    for (int i = 0; i < 2; ++i) {
        t.R.DoDrawImage("a.png", 1, 2, 3, 4);
        t.R.DoDrawImage("broken.png", 1, 2, 3, 4);
        t.R.DoDrawImage("data:,not an image", 1, 2, 3, 4);
        t.R.DoDrawImage("data:image/svg+xml,<svg/>", 1, 2, 3, 4);
        t.R.DoDrawImage(std::string(kRedPixelPng), 0, 0, 1, 1);
    }
    // A file loads once and draws twice; a broken file is tried at every use; a broken data URI
    // is decoded once per document.
    EXPECT_EQ(t.Canvas.Only("LoadImage("),
              (TCalls{"LoadImage(\"a.png\")", "LoadImage(\"broken.png\")", "LoadImage(\"broken.png\")"}));
    EXPECT_EQ(t.Canvas.Count("LoadImageFromStream"), 2u); // the text and the PNG
    EXPECT_EQ(t.Canvas.Only("LoadSvgFromData"), (TCalls{"LoadSvgFromData(6)"}));
    EXPECT_EQ(t.Canvas.Only("DrawImage"),
              (TCalls{"DrawImage(1, 1, 2, 3, 4)", "DrawImage(2, 1, 2, 3, 4)", "DrawImage(3, 0, 0, 1, 1)",
                      "DrawImage(1, 1, 2, 3, 4)", "DrawImage(2, 1, 2, 3, 4)", "DrawImage(3, 0, 0, 1, 1)"}));
    EXPECT_NE(t.Canvas.ImageSvgRenderer(2), nullptr);
    ASSERT_NE(t.Canvas.ImagePixels(3), nullptr);
    EXPECT_EQ(*t.Canvas.ImagePixels(3), (std::vector<uint8_t>{0, 0, 255, 255}));

    // A new document frees the images and starts a new cache.
    t.R.ClearDocument();
    EXPECT_EQ(t.Canvas.ImageCount(), 0u);
    EXPECT_TRUE(t.R.ImageCache.empty());
    t.Canvas.Calls.clear();
    t.R.DoDrawImage("data:,not an image", 1, 2, 3, 4);
    EXPECT_EQ(t.Canvas.Count("LoadImageFromStream"), 1u);
}

TEST(TovikSvgCanvas, NoCanvasHandleOutlivesTheRenderer) {
    TPaintCanvas canvas;
    canvas.Loadable = {"a.png"};
    {
        TTovikSvgCanvasRenderer r(canvas);
        r.DoDrawImage("a.png", 0, 0, 1, 1);
        r.DoBeginMask(std::string(kRedPixelPng), 0, 0, 1, 1);
        r.DoEndMask();
        r.DoDrawText("x", 0, 0, TTovikSvgState());
        EXPECT_EQ(canvas.ImageCount(), 2u);
        EXPECT_EQ(canvas.FontCount(), 1u);
    }
    EXPECT_EQ(canvas.ImageCount(), 0u);
    EXPECT_EQ(canvas.FontCount(), 0u);
}

// A GIF whose logical screen is width x height pixels, with one 1 x 1 frame: a few dozen bytes that
// decode to width x height x 4 bytes.
std::string GifOfScreen(uint16_t width, uint16_t height) {
    std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    gif[6] = char(width & 0xFF);
    gif[7] = char(width >> 8);
    gif[8] = char(height & 0xFF);
    gif[9] = char(height >> 8);
    gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    return gif + ";";
}

// A "data:" URI of the bytes, every byte but letters and digits percent-encoded.
std::string DataUri(std::string_view type, std::string_view bytes) {
    std::string uri = "data:" + std::string(type) + ",";
    for (const char c : bytes) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            uri += c;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        uri += escaped;
    }
    return uri;
}

// Raster images that cost no memory: decoding takes only the size the header declares and keeps a
// 1 x 1 stand-in, so that pictures of 8192 x 8192 pixels are counted without the 256 MiB each
// would take. Files load the same way; SVG images as on TPaintCanvas.
class TSizeOnlyCanvas : public TPaintCanvas {
public:
    std::size_t Decoded = 0;

    uint64_t LoadImageFromStream(TStream& stream) override {
        uint64_t width = 0, height = 0;
        if (!TovikDeclaredImageSize(stream, width, height))
            return 0;
        ++Decoded;
        const uint8_t pixel[4] = {};
        const uint64_t image = LoadImageFromPixels(1, 1, pixel, 4);
        m_sizes[image] = {float(width), float(height)};
        return image;
    }
    uint64_t LoadImage(std::string_view url) override {
        if (!url.ends_with(".gif"))
            return TPaintCanvas::LoadImage(url);
        TFileStream file(url, fsmOpenRead);
        return LoadImageFromStream(file);
    }
    void GetImageSize(uint64_t image, float& width, float& height) override {
        const auto found = m_sizes.find(image);
        if (found == m_sizes.end())
            return TPaintCanvas::GetImageSize(image, width, height);
        width = found->second.first;
        height = found->second.second;
    }

private:
    std::map<uint64_t, std::pair<float, float>> m_sizes;
};

TEST(TovikSvgCanvas, ThePicturesOfAPageShareItsImageBudget) {
    // Sixteen pictures, each with one 8192 x 8192 image (a page of a few KB that would make 4 GiB of
    // pixels), counting in one budget with room for three such images.
    constexpr uint64_t kBig = uint64_t(8192) * 8192 * 4;
    const std::string gif = GifOfScreen(8192, 8192);
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "svg-budget-8192.gif";
    std::ofstream(file, std::ios::binary) << gif;
    const std::string gifUri = DataUri("image/gif", gif);
    const struct {
        const char* Name;
        std::string Href;
        uint64_t Bytes; // counted in the end
    } cases[] = {
        {"a data URI", gifUri, 3 * kBig},
        {"a file", file.string(), 3 * kBig},
        // Each picture's SVG image (1 x 1 on this canvas) counts too, and hands the budget on to
        // the image it shows.
        {"an SVG image showing it",
         DataUri("image/svg+xml",
                 "<svg width='10' height='10'><image href='" + gifUri + "' width='10' height='10'/></svg>"),
         3 * kBig + 16 * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSizeOnlyCanvas canvas;
        TTovikImageBudget budget;
        budget.Limit = 3 * kBig + 1024;
        std::vector<std::unique_ptr<TTovikSvgCanvasRenderer>> pictures;
        for (int i = 0; i < 16; ++i) {
            auto& r = pictures.emplace_back(std::make_unique<TTovikSvgCanvasRenderer>(canvas));
            r->ImageBudget = &budget;
            float width = 0, height = 0;
            ASSERT_TRUE(
                r->ParseSvg("<svg width='10' height='10'><image href='" + c.Href + "' width='10' height='10'/></svg>",
                            width, height));
            // Drawn twice: an image refused once is not decoded again.
            r->RenderToRect(0, 0, 10, 10);
            r->RenderToRect(0, 0, 10, 10);
        }
        // The images past the budget were refused by their headers, before they were decoded.
        EXPECT_EQ(canvas.Decoded, 3u);
        EXPECT_EQ(budget.Bytes, c.Bytes);
        pictures.clear();
        EXPECT_EQ(canvas.ImageCount(), 0u);
    }
    std::filesystem::remove(file);
}

// ------------------------------------------------------------------------------------------
// Fitting a document into a rectangle

TEST(TovikSvgCanvas, RenderToRectFitsTheViewBox) {
    const struct {
        const char* Name;
        float ViewBox[4];
        bool OverflowVisible;
        TCalls Expected; // between the SaveState and the RestoreState
    } cases[] = {
        {"wide box centred vertically",
         {0, 0, 100, 50},
         true,
         {"ConcatMatrix(1, 0, 0, 1, 10, 20)", "ConcatMatrix(1, 0, 0, 1, 0, 50)", "ConcatMatrix(2, 0, 0, 2, 0, 0)"}},
        {"exact fit, overflow hidden",
         {0, 0, 200, 200},
         false,
         {"ConcatMatrix(1, 0, 0, 1, 10, 20)", "ConcatMatrix(1, 0, 0, 1, 0, 0)",
          "SetClipRect([0 0 200 200], [0 0 0 0 0 0 0 0])"}},
        {"view box origin moved",
         {5, -5, 100, 100},
         true,
         {"ConcatMatrix(1, 0, 0, 1, 10, 20)", "ConcatMatrix(2, 0, 0, 2, 0, 0)", "ConcatMatrix(1, 0, 0, 1, -5, 5)"}},
        {"no usable view box", {0, 0, 0, 50}, true, {"ConcatMatrix(1, 0, 0, 1, 10, 20)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderer t;
        t.R.ViewBoxX = c.ViewBox[0];
        t.R.ViewBoxY = c.ViewBox[1];
        t.R.ViewBoxWidth = c.ViewBox[2];
        t.R.ViewBoxHeight = c.ViewBox[3];
        t.R.OverflowVisible = c.OverflowVisible;
        t.R.RenderToRect(10, 20, 200, 200);
        EXPECT_EQ(t.Canvas.Calls, Then(Then({"SaveState()"}, c.Expected), {"RestoreState()"}));
    }
}

// ------------------------------------------------------------------------------------------
// Gradient paint

// The colour points of a layer as "offset:RRGGBBAA", offsets to three decimals.
std::string Points(const TTovikGradientBase& layer) {
    std::string text;
    for (const TTovikColorPoint& point : layer.ColorPoints) {
        if (!text.empty())
            text += ' ';
        text += TPaintCanvas::Num(point.Offset) + ":" + point.Color.ToString();
    }
    return text;
}

// A document with the gradient markup and a shape "s" filled (or stroked) with url(#g).
void LoadGradient(TTovikSvgCanvasRenderer& r, std::string_view gradient, std::string_view paint = "fill") {
    Load(r, "<svg>" + std::string(gradient) + "<rect id='s' " + std::string(paint) + "='url(#g)'/></svg>");
}

const char kTwoStops[] = "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>";

TEST(TovikSvgCanvas, LinearGradientPeriods) {
    const struct {
        const char* Name;
        const char* Attributes; // on a userSpaceOnUse linearGradient
        float Box[4];
        const char* Start; // the layer's start and end points
        const char* End;
        const char* Points;
    } cases[] = {
        {"pad: the stops once", "x2='10'", {0, 0, 40, 10}, "0,0", "10,0", "0:FF0000FF 1:0000FFFF"},
        {"repeat over four periods",
         "x2='10' spreadMethod='repeat'",
         {0, 0, 40, 10},
         "0,0",
         "40,0",
         "0:FF0000FF 0.25:0000FFFF 0.25:FF0000FF 0.5:0000FFFF 0.5:FF0000FF 0.75:0000FFFF 0.75:FF0000FF 1:0000FFFF"},
        {"reflect reverses every odd period",
         "x2='10' spreadMethod='reflect'",
         {0, 0, 40, 10},
         "0,0",
         "40,0",
         "0:FF0000FF 0.25:0000FFFF 0.25:0000FFFF 0.5:FF0000FF 0.5:FF0000FF 0.75:0000FFFF 0.75:0000FFFF 1:FF0000FF"},
        {"reflect before the start point: period -1 is odd",
         "x2='10' spreadMethod='reflect'",
         {-10, 0, 20, 10},
         "-10,0",
         "10,0",
         "0:0000FFFF 0.5:FF0000FF 0.5:FF0000FF 1:0000FFFF"},
        {"a line too short gets 256 periods around the middle",
         "x2='0.01' spreadMethod='repeat'",
         {0, 0, 100, 10},
         "48.72,0",
         "51.28,0",
         nullptr},
        {"a line of no length is padded", "x2='0' spreadMethod='repeat'", {0, 0, 40, 10}, "0,0", "0,0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderer t;
        LoadGradient(t.R, "<linearGradient id='g' gradientUnits='userSpaceOnUse' " + std::string(c.Attributes) + ">" +
                              kTwoStops + "</linearGradient>");
        Rect(t.R, c.Box[0], c.Box[1], c.Box[2], c.Box[3]);
        t.R.DoFillAndStroke(StateOf(t.R, "s"));
        ASSERT_EQ(t.Canvas.LinearLayers.size(), 1u);
        const TTovikLinearGradientLayer& layer = t.Canvas.LinearLayers[0];
        EXPECT_FALSE(layer.HasTransform);
        EXPECT_EQ(TPaintCanvas::Num(layer.StartPoint.X) + "," + TPaintCanvas::Num(layer.StartPoint.Y), c.Start);
        EXPECT_EQ(TPaintCanvas::Num(layer.EndPoint.X) + "," + TPaintCanvas::Num(layer.EndPoint.Y), c.End);
        const std::size_t expectedCount = c.Points != nullptr ? 0
                                          : std::string_view(c.Start) == "0,0"
                                              ? 2
                                              : 2 * TTovikSvgCanvasRenderer::kMaxGradientPeriods;
        EXPECT_EQ(c.Points != nullptr ? Points(layer) : std::to_string(layer.ColorPoints.size()),
                  c.Points != nullptr ? std::string(c.Points) : std::to_string(expectedCount));
    }
}

TEST(TovikSvgCanvas, HugeProjectionsStayBounded) {
    // A box enormous against the gradient line projects far beyond 32-bit period indexes.
    TRenderer t;
    LoadGradient(t.R, "<linearGradient id='g' gradientUnits='userSpaceOnUse' x2='1e-3' spreadMethod='reflect'>" +
                          std::string(kTwoStops) + "</linearGradient>");
    Rect(t.R, -1e30f, 0, 3e30f, 10);
    t.R.DoFillAndStroke(StateOf(t.R, "s"));
    ASSERT_EQ(t.Canvas.LinearLayers.size(), 1u);
    EXPECT_EQ(t.Canvas.LinearLayers[0].ColorPoints.size(), 2u * TTovikSvgCanvasRenderer::kMaxGradientPeriods);
}

TEST(TovikSvgCanvas, BoundingBoxGradients) {
    const struct {
        const char* Name;
        const char* Gradient;
        float Height; // of the box (0, 0)-(40, height)
        bool Painted;
    } cases[] = {
        {"a box 0.0005 high is too flat", "<linearGradient id='g'>", 0.0005f, false},
        {"a box 0.001 high is enough", "<linearGradient id='g'>", 0.001f, true},
        {"user space needs no box", "<linearGradient id='g' gradientUnits='userSpaceOnUse'>", 0, true},
        {"radial too", "<radialGradient id='g'>", 0.0005f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderer t;
        const std::string tag = std::string_view(c.Gradient).starts_with("<linear") ? "linear" : "radial";
        LoadGradient(t.R, c.Gradient + std::string(kTwoStops) + "</" + tag + "Gradient>");
        Rect(t.R, 0, 0, 40, c.Height);
        t.R.DoFillAndStroke(StateOf(t.R, "s"));
        EXPECT_EQ(t.Canvas.LinearLayers.size() + t.Canvas.RadialLayers.size(), c.Painted ? 1u : 0u);
        EXPECT_EQ(t.Canvas.Count("DiscardPath"), c.Painted ? 0u : 1u);
    }
}

TEST(TovikSvgCanvas, GradientGeometry) {
    TRenderer t;
    LoadGradient(t.R, "<linearGradient id='g' x1='0.5' spreadMethod='repeat'>" + std::string(kTwoStops) +
                          "</linearGradient>");
    Rect(t.R, 10, 20, 30, 40);
    TTovikSvgState state = StateOf(t.R, "s");
    state.FillOpacity = 0.5f;
    t.R.DoFillAndStroke(state);
    // Bounding-box units: the points stay in the unit square and the layer maps it onto the box.
    ASSERT_EQ(t.Canvas.LinearLayers.size(), 1u);
    const TTovikLinearGradientLayer& linear = t.Canvas.LinearLayers[0];
    EXPECT_TRUE(linear.HasTransform);
    EXPECT_EQ(std::vector<float>({linear.Transform.A, linear.Transform.B, linear.Transform.C, linear.Transform.D,
                                  linear.Transform.E, linear.Transform.F}),
              std::vector<float>({30, 0, 0, 40, 10, 20}));
    // The vector from 0.5 to 1 repeats once more to cover the square from 0.
    EXPECT_EQ(linear.StartPoint.X, 0);
    EXPECT_EQ(linear.EndPoint.X, 1);
    EXPECT_EQ(Points(linear), "0:FF000080 0.5:0000FF80 0.5:FF000080 1:0000FF80");

    const struct {
        const char* Transform;
        float RadiusX, RadiusY, CenterX;
    } radials[] = {{"", 0.5f, 0.5f, 0.5f}, {"scale(2)", 1, 1, 1}, {"rotate(90)", 0.5f, 0.5f, -0.5f}};
    for (const auto& c : radials) {
        SCOPED_TRACE(c.Transform);
        TRenderer r;
        LoadGradient(r.R, "<radialGradient id='g' spreadMethod='reflect' gradientTransform='" +
                              std::string(c.Transform) + "'>" + kTwoStops + "</radialGradient>");
        Rect(r.R, 0, 0, 10, 10);
        r.R.DoFillAndStroke(StateOf(r.R, "s"));
        ASSERT_EQ(r.Canvas.RadialLayers.size(), 1u);
        const TTovikRadialGradientLayer& radial = r.Canvas.RadialLayers[0];
        EXPECT_NEAR(radial.RadiusX, c.RadiusX, 1e-6);
        EXPECT_NEAR(radial.RadiusY, c.RadiusY, 1e-6);
        EXPECT_NEAR(radial.Center.X, c.CenterX, 1e-6);
        EXPECT_EQ(Points(radial), "0:FF0000FF 1:0000FFFF"); // no spread for radial gradients
    }
}

TEST(TovikSvgCanvas, UserSpaceGradientsTakeFractionsOfTheViewport) {
    // Percentages and the defaults (x2 100 %, cx, cy and r 50 %) of a user-space gradient are taken
    // of the viewport (200 by 100 here): x of its width, y of its height, r of its normalised
    // diagonal. Plain numbers stay user units.
    const struct {
        const char* Gradient;
        const char* Expected;
    } cases[] = {
        {"<linearGradient id='g' gradientUnits='userSpaceOnUse'>", "0,0 200,0"},
        {"<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10%' y1='50%' x2='30' y2='100%'>", "20,50 30,100"},
        {"<radialGradient id='g' gradientUnits='userSpaceOnUse'>", "100,50 r79.057"},
        {"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='10' r='10%'>", "10,50 r15.811"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gradient);
        TRenderer t;
        const bool linear = std::string_view(c.Gradient).starts_with("<linear");
        LoadGradient(t.R, c.Gradient + std::string(kTwoStops) + (linear ? "</linearGradient>" : "</radialGradient>"));
        t.R.ViewportWidth = 200;
        Rect(t.R, 0, 0, 10, 10);
        t.R.DoFillAndStroke(StateOf(t.R, "s"));
        using P = TPaintCanvas;
        if (linear) {
            ASSERT_EQ(t.Canvas.LinearLayers.size(), 1u);
            const TTovikLinearGradientLayer& l = t.Canvas.LinearLayers[0];
            EXPECT_EQ(P::Num(l.StartPoint.X) + "," + P::Num(l.StartPoint.Y) + " " + P::Num(l.EndPoint.X) + "," +
                          P::Num(l.EndPoint.Y),
                      c.Expected);
        } else {
            ASSERT_EQ(t.Canvas.RadialLayers.size(), 1u);
            const TTovikRadialGradientLayer& l = t.Canvas.RadialLayers[0];
            EXPECT_EQ(P::Num(l.Center.X) + "," + P::Num(l.Center.Y) + " r" + P::Num(l.RadiusX), c.Expected);
        }
    }

    // A user-space pattern's percentages likewise: a tile of 50 % by 10 % is 100 by 10.
    TRenderer p;
    p.Canvas.Loadable = {"a.png"};
    Load(p.R, "<svg><pattern id='p' patternUnits='userSpaceOnUse' width='50%' height='10%'>"
              "<image href='a.png' width='100' height='10'/></pattern><rect id='s' fill='url(#p)'/></svg>");
    p.R.ViewportWidth = 200;
    p.R.PatternDepth = TTovikSvgCanvasRenderer::kMaxPatternDepth;
    Rect(p.R, 0, 0, 100, 10);
    p.R.DoFillAndStroke(StateOf(p.R, "s"));
    EXPECT_EQ(p.Canvas.Only("FillTiledImage"), (TCalls{"FillTiledImage(1, 0, 0, 100, 10, 0, 0, 100, 10)"}));
}

TEST(TovikSvgCanvas, RadialGradientOfRadiusZeroPaintsItsLastStop) {
    for (const char* units : {"", " gradientUnits='userSpaceOnUse'"}) {
        TRenderer t;
        LoadGradient(t.R, "<radialGradient id='g' r='0'" + std::string(units) + ">" + kTwoStops + "</radialGradient>",
                     "stroke='url(#g)' fill");
        Rect(t.R, 0, 0, 10, 10);
        t.R.DoFillAndStroke(StateOf(t.R, "s"));
        EXPECT_TRUE(t.Canvas.RadialLayers.empty());
        EXPECT_EQ(t.Canvas.Only("FillPath"), (TCalls{"FillPath(#0000FFFF, 0)"}));
        EXPECT_EQ(t.Canvas.Only("StrokePath("), (TCalls{"StrokePath(#0000FFFF, 1)"}));
    }
}

TEST(TovikSvgCanvas, GradientStrokes) {
    TRenderer t;
    LoadGradient(t.R, "<linearGradient id='g'>" + std::string(kTwoStops) + "</linearGradient>",
                 "fill='none' stroke-dasharray='3' stroke-linecap='square' stroke");
    Rect(t.R, 10, 20, 30, 40);
    t.Canvas.Calls.clear();
    t.R.DoFillAndStroke(StateOf(t.R, "s"));
    // Strokes take the box geometry into user space; the stroke style comes right before.
    ASSERT_EQ(t.Canvas.LinearLayers.size(), 1u);
    const TTovikLinearGradientLayer& layer = t.Canvas.LinearLayers[0];
    EXPECT_FALSE(layer.HasTransform);
    EXPECT_EQ(TPaintCanvas::Num(layer.StartPoint.X) + "," + TPaintCanvas::Num(layer.EndPoint.X), "10,40");
    EXPECT_EQ(layer.StartPoint.Y, 20);
    EXPECT_EQ(t.Canvas.Calls, (TCalls{"SetPathStrokeStyle(2, 0)", "SetPathDashStyle([3 3], 0)",
                                      "StrokePathLinearGradient(linear[10 20 40 20], 1)", "DiscardPath()",
                                      "BeginPath()", "SetPathStrokeStyle(0, 0)", "ClearPathDashStyle()"}));

    // A one-stop gradient strokes a plain colour with the stroke opacity.
    TRenderer one;
    LoadGradient(one.R, "<linearGradient id='g'><stop stop-color='red'/></linearGradient>",
                 "fill='none' stroke-opacity='0.5' stroke");
    Rect(one.R, 0, 0, 10, 10);
    one.R.DoFillAndStroke(StateOf(one.R, "s"));
    EXPECT_EQ(one.Canvas.Only("StrokePath"), (TCalls{"StrokePath(#FF000080, 1)"}));
}

TEST(TovikSvgCanvas, OneStopGradientFillsAColour) {
    TRenderer t;
    LoadGradient(t.R, "<radialGradient id='g'><stop stop-color='#00ff00'/></radialGradient>");
    Rect(t.R, 0, 0, 10, 10);
    TTovikSvgState state = StateOf(t.R, "s");
    state.FillOpacity = 0.25f;
    t.R.DoFillAndStroke(state);
    EXPECT_EQ(t.Canvas.Only("FillPath"), (TCalls{"FillPath(#00FF0040, 0)"}));
}

// ------------------------------------------------------------------------------------------
// Pattern paint

// A pattern's image stands for its content once three patterns render inside one another; the
// image-mode tests start at that depth.
constexpr int32_t kImageModeDepth = TTovikSvgCanvasRenderer::kMaxPatternDepth;

TEST(TovikSvgCanvas, ImagePatterns) {
    const struct {
        const char* Name;
        const char* Pattern; // the pattern element's attributes, then its content
        const char* Content;
        TCalls Expected; // FillTiledImage and DrawImage calls
    } cases[] = {
        {"image fills the tile: one tiled fill",
         "patternUnits='userSpaceOnUse' width='10' height='10'",
         "<image href='a.png' width='10' height='10'/>",
         {"FillTiledImage(1, 0, 0, 10, 10, 0, 0, 20, 20)", "DrawImage(1, 0, 0, 10, 10)", "DrawImage(1, 10, 0, 10, 10)",
          "DrawImage(1, 0, 10, 10, 10)", "DrawImage(1, 10, 10, 10, 10)"}},
        {"image inside the tile: one draw per tile",
         "patternUnits='userSpaceOnUse' width='10' height='10'",
         "<image href='a.png' x='2' y='3' width='5' height='5'/>",
         {"DrawImage(1, 2, 3, 5, 5)", "DrawImage(1, 12, 3, 5, 5)", "DrawImage(1, 2, 13, 5, 5)",
          "DrawImage(1, 12, 13, 5, 5)"}},
        {"view box scales the image",
         "patternUnits='userSpaceOnUse' width='10' height='10' viewBox='0 0 20 20'",
         "<image href='a.png' width='20' height='20'/>",
         {"FillTiledImage(1, 0, 0, 10, 10, 0, 0, 20, 20)", "DrawImage(1, 0, 0, 10, 10)", "DrawImage(1, 10, 0, 10, 10)",
          "DrawImage(1, 0, 10, 10, 10)", "DrawImage(1, 10, 10, 10, 10)"}},
        {"bounding-box tile and content units",
         "width='0.5' height='0.5' patternContentUnits='objectBoundingBox'",
         "<image href='a.png' width='0.25' height='0.25'/>",
         {"DrawImage(1, 0, 0, 2.5, 2.5)", "DrawImage(1, 10, 0, 2.5, 2.5)", "DrawImage(1, 0, 10, 2.5, 2.5)",
          "DrawImage(1, 10, 10, 2.5, 2.5)"}},
        {"an image that cannot be loaded paints nothing",
         "patternUnits='userSpaceOnUse' width='10' height='10'",
         "<image href='missing.png' width='10' height='10'/>",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderer t;
        t.Canvas.Loadable = {"a.png"};
        Load(t.R, "<svg><pattern id='p' " + std::string(c.Pattern) + ">" + c.Content +
                      "</pattern><rect id='s' fill='url(#p)'/></svg>");
        t.R.PatternDepth = kImageModeDepth;
        Rect(t.R, 0, 0, 20, 20);
        t.R.DoFillAndStroke(StateOf(t.R, "s"));
        TCalls drawn;
        for (const std::string& call : t.Canvas.Calls)
            if (call.starts_with("FillTiledImage") || call.starts_with("DrawImage"))
                drawn.push_back(call);
        EXPECT_EQ(drawn, c.Expected);
        EXPECT_TRUE(t.Canvas.Balanced());
    }
}

TEST(TovikSvgCanvas, PatternClipsTransformsAndFades) {
    TRenderer t;
    t.Canvas.Loadable = {"a.png"};
    Load(t.R, "<svg><pattern id='p' patternUnits='userSpaceOnUse' width='10' height='10' "
              "patternTransform='translate(5 0)'><image href='a.png' width='10' height='10'/></pattern>"
              "<rect id='s' fill='url(#p)' fill-opacity='0.5' fill-rule='evenodd'/></svg>");
    t.R.PatternDepth = kImageModeDepth;
    Rect(t.R, 0, 0, 20, 10);
    t.Canvas.Calls.clear();
    t.R.DoFillAndStroke(StateOf(t.R, "s"));
    // The box is taken into the pattern's space (shifted left by 5) before it is tiled.
    const auto saved = std::find(t.Canvas.Calls.begin(), t.Canvas.Calls.end(), "SaveState()");
    ASSERT_LE(saved + 5, t.Canvas.Calls.end());
    EXPECT_EQ(TCalls(saved, saved + 5),
              (TCalls{"SaveState()", "ClipPath(1)", "PushOpacity(0.5)", "ConcatMatrix(1, 0, 0, 1, 5, 0)",
                      "FillTiledImage(1, 0, 0, 10, 10, -5, 0, 20, 10)"}));
    EXPECT_EQ(t.Canvas.Only("PopOpacity"), (TCalls{"PopOpacity()"}));
    EXPECT_TRUE(t.Canvas.Balanced());
}

TEST(TovikSvgCanvas, PatternTileCountsCannotWrap) {
    // An image that does not fill its 1 x 1 tile is drawn tile by tile, so the tile count decides.
    // The boxes below need more than 100,000 tiles (65,537 x 65,536 tiles, which a 32-bit count
    // wraps to 65,536) or lie beyond any 32-bit tile index; none may draw a tile or take long.
    const struct {
        const char* Name;
        float Box[4];
    } cases[] = {
        {"a million tiles", {0, 0, 1000, 1000}},
        {"65,537 by 65,536 tiles", {0, 0, 65537, 65536}},
        {"indexes beyond 32 bits", {1e12f, 1e12f, 1e12f, 1e12f}},
        {"a box far to the left", {-1e15f, 0, 1, 1}},
        {"a box far to the right", {1e15f, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderer t;
        t.Canvas.Loadable = {"a.png"};
        Load(t.R,
             "<svg><pattern id='p' patternUnits='userSpaceOnUse' width='1' height='1'>"
             "<image href='a.png' x='0.25' width='0.5' height='0.5'/></pattern><rect id='s' fill='url(#p)'/></svg>");
        t.R.PatternDepth = kImageModeDepth;
        Rect(t.R, c.Box[0], c.Box[1], c.Box[2], c.Box[3]);
        t.R.DoFillAndStroke(StateOf(t.R, "s"));
        EXPECT_EQ(t.Canvas.Count("DrawImage"), 0u);
        EXPECT_TRUE(t.Canvas.Balanced());
    }
}

TEST(TovikSvgCanvas, PatternStateIsRestoredWhenDrawingRaises) {
    struct TThrowingCanvas : TPaintCanvas {
        void DrawImage(uint64_t, float, float, float, float) override { throw std::runtime_error("draw"); }
    };
    TThrowingCanvas canvas;
    canvas.Loadable = {"a.png"};
    TTovikSvgCanvasRenderer r(canvas);
    Load(r,
         "<svg><pattern id='p' patternUnits='userSpaceOnUse' width='10' height='10'>"
         "<image href='a.png' width='5' height='5'/></pattern><rect id='s' fill='url(#p)' fill-opacity='0.5'/></svg>");
    r.PatternDepth = kImageModeDepth;
    Rect(r, 0, 0, 20, 20);
    EXPECT_THROW(r.DoFillAndStroke(StateOf(r, "s")), std::runtime_error);
    EXPECT_TRUE(canvas.Balanced());
    EXPECT_EQ(canvas.Count("PopOpacity"), 1u);
}

// ------------------------------------------------------------------------------------------
// Documents drawn through the back-end

// A renderer holding a document parsed from text, drawing onto its own canvas.
struct TDocument {
    TPaintCanvas Canvas;
    TTovikSvgCanvasRenderer R{Canvas};
    explicit TDocument(std::string_view text) {
        float width = 0, height = 0;
        EXPECT_TRUE(R.ParseSvg(text, width, height)) << text;
    }
    // Draws the document into the rectangle and gives the canvas calls it made.
    TCalls Draw(float x, float y, float width, float height) {
        Canvas.Calls.clear();
        R.RenderToRect(x, y, width, height);
        return Canvas.Calls;
    }
};

TEST(TovikSvgCanvas, BlendModeCompositesTheOpacityGroup) {
    // With opacity below 1 the element is painted normally into its group and the group is blended:
    // the blend mode is set before the group opens and reset after it ends.
    TDocument d("<svg viewBox='0 0 10 10'><rect width='4' height='4' stroke='red' opacity='0.5' "
                "style='mix-blend-mode: multiply'/><rect width='2' height='2' style='mix-blend-mode: screen'/>"
                "</svg>");
    d.Canvas.Blending = true;
    const TCalls calls = d.Draw(0, 0, 10, 10);
    TCalls blends;
    for (const std::string& call : calls)
        if (call.starts_with("SetBlendMode") || call.ends_with("Opacity()") || call.starts_with("PushOpacity") ||
            call.starts_with("ResetBlendMode") || call.starts_with("FillAndStroke") || call.starts_with("FillPath"))
            blends.push_back(call);
    EXPECT_EQ(blends, (TCalls{"SetBlendMode(1)", "PushOpacityWithin(0.5, [-2 -2 8 8])",
                              "FillAndStrokePath(#000000FF, #FF0000FF, 0, 1)", "PopOpacity()", "ResetBlendMode()",
                              "SetBlendMode(2)", "FillPath(#000000FF, 0)", "ResetBlendMode()"}));
}

TEST(TovikSvgCanvas, ATranslucentShapeGroupsOnlyWherePaintsOverlap) {
    // The opacity calls and the paints of one element at opacity 0.5.
    const struct {
        const char* Name;
        const char* Element;
        TCalls Expected;
    } cases[] = {
        // One fill or one stroke paints each pixel once: the opacity goes into its alpha.
        {"fill only", "<rect x='1' y='2' width='3' height='4' fill='red' opacity='0.5'/>", {"FillPath(#FF000080, 0)"}},
        {"stroke only",
         "<circle cx='5' cy='5' r='3' fill='none' stroke='blue' stroke-opacity='0.5' opacity='0.5'/>",
         {"StrokePath(#0000FF40, 1)"}},
        // A stroke over its fill: a group as large as the box and the stroke's reach (twice its
        // width, the miter limit).
        {"fill and stroke",
         "<rect x='1' y='2' width='3' height='4' fill='red' stroke='blue' opacity='0.5'/>",
         {"PushOpacityWithin(0.5, [-1 0 7 8])", "FillAndStrokePath(#FF0000FF, #0000FFFF, 0, 1)", "PopOpacity()"}},
        // Markers are drawn in the shape's group too; a group element holds several paints. Both
        // groups are as large as what they paint (see TranslucentGroupsAreAsLargeAsTheirPaint).
        {"markers",
         "<marker id='m'><rect width='1' height='1'/></marker><path d='M1 1 L5 5' fill='none' "
         "stroke='blue' marker-end='url(#m)' opacity='0.5'/>",
         {"PushOpacityWithin(0.5, [-1 -1 8 8])", "StrokePath(#0000FFFF, 1)", "FillPath(#000000FF, 0)", "PopOpacity()"}},
        {"group",
         "<g opacity='0.5'><rect width='4' height='4' fill='red'/></g>",
         {"PushOpacityWithin(0.5, [0 0 4 4])", "FillPath(#FF0000FF, 0)", "PopOpacity()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocument d(std::string("<svg viewBox='0 0 10 10'>") + c.Element + "</svg>");
        TCalls painted;
        for (const std::string& call : d.Draw(0, 0, 10, 10))
            if (call.find("Opacity") != std::string::npos || call.starts_with("FillPath") ||
                call.starts_with("StrokePath") || call.starts_with("FillAndStrokePath"))
                painted.push_back(call);
        EXPECT_EQ(painted, c.Expected);
    }
}

TEST(TovikSvgCanvas, TranslucentGroupsAreAsLargeAsTheirPaint) {
    // The group of an element at opacity 0.5 that holds more than one shape's paint is bounded by
    // the box of what it paints, in the element's user space: fills by their points, strokes by
    // their reach (twice their width), text runs by their advance and a line's height around the
    // font's ascent and descent (the fixed font: ascent 0.8, descent 0.2, every byte half the
    // size), images by their rectangle. Clips and masks inside are left out (they only take away),
    // and what cannot be told is grouped as large as the clip. The calls are those of a second
    // drawing, once the images are loaded.
    const struct {
        const char* Name;
        const char* Content;
        TCalls Expected; // the opacity calls
    } cases[] = {
        {"a group of two shapes",
         "<g opacity='0.5'><rect x='1' y='2' width='3' height='4' fill='red'/>"
         "<circle cx='20' cy='30' r='5' fill='none' stroke='blue' stroke-width='2'/></g>",
         {"PushOpacityWithin(0.5, [1 2 28 37])", "PopOpacity()"}},
        {"transforms inside, the group's own outside",
         "<g opacity='0.5' transform='translate(50 0)'><rect width='10' height='10' transform='matrix(0 2 "
         "-2 0 0 0)'/></g>",
         {"PushOpacityWithin(0.5, [-20 0 20 20])", "PopOpacity()"}},
        {"a group inside a group, each as large as its paint",
         "<g opacity='0.5'><rect width='2' height='2'/><g opacity='0.5'><rect x='10' y='10' width='2' "
         "height='2'/></g></g>",
         {"PushOpacityWithin(0.5, [0 0 12 12])", "PushOpacityWithin(0.5, [10 10 2 2])", "PopOpacity()",
          "PopOpacity()"}},
        {"clipped and masked content counts whole",
         "<clipPath id='c'><rect width='1' height='1'/></clipPath><mask id='k'><rect width='1' "
         "height='1' fill='white'/></mask><g opacity='0.5'><rect width='8' height='8' "
         "clip-path='url(#c)'/><rect x='10' width='8' height='8' mask='url(#k)'/></g>",
         {"PushOpacityWithin(0.5, [0 0 18 8])", "PopOpacity()"}},
        {"a use of a symbol, moved and scaled",
         "<symbol id='s' viewBox='0 0 10 10'><rect x='5' y='5' width='5' height='5'/></symbol>"
         "<use href='#s' x='20' y='30' width='20' height='20' opacity='0.5'/>",
         {"PushOpacityWithin(0.5, [30 40 10 10])", "PopOpacity()"}},
        {"a use of a shape",
         "<rect id='r' width='3' height='3'/><use href='#r' x='7' opacity='0.5'/>",
         {"PushOpacityWithin(0.5, [7 0 3 3])", "PopOpacity()"}},
        {"text",
         "<text x='2' y='20' font-size='10' opacity='0.5'>Hi</text>",
         {"PushOpacityWithin(0.5, [-8 2 30 30])", "PopOpacity()"}},
        {"an image",
         "<image href='a.png' x='3' y='4' width='5' height='6' opacity='0.5'/>",
         {"PushOpacityWithin(0.5, [3 4 5 6])", "PopOpacity()"}},
        {"an SVG image that keeps to its view box",
         "<image href='clipped.svg' x='3' y='4' width='5' height='6' opacity='0.5'/>",
         {"PushOpacityWithin(0.5, [3 4 5 6])", "PopOpacity()"}},
        {"an SVG image that overflows its view box",
         "<image href='overflowing.svg' x='3' y='4' width='5' height='6' opacity='0.5'/>",
         {"PushOpacity(0.5)", "PopOpacity()"}},
        {"a nested svg",
         "<svg x='10' y='10' width='20' height='20' viewBox='0 0 10 10' opacity='0.5'>"
         "<rect width='5' height='5'/></svg>",
         {"PushOpacityWithin(0.5, [10 10 10 10])", "PopOpacity()"}},
        {"a switch",
         "<switch opacity='0.5'><rect width='3' height='3' systemLanguage='fr'/>"
         "<rect x='4' width='3' height='3'/></switch>",
         {"PushOpacityWithin(0.5, [4 0 3 3])", "PopOpacity()"}},
        {"a group that paints nothing",
         "<g opacity='0.5'><rect width='3' height='3' fill='none'/></g>",
         {"PushOpacityWithin(0.5, [0 0 0 0])", "PopOpacity()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocument d(std::string("<svg viewBox='0 0 100 100'>") + c.Content + "</svg>");
        d.Canvas.Loadable = {"a.png"};
        d.Canvas.SvgFiles["clipped.svg"] = "<svg viewBox='0 0 10 10' overflow='hidden'><rect width='20' "
                                           "height='20'/></svg>";
        d.Canvas.SvgFiles["overflowing.svg"] = "<svg viewBox='0 0 10 10'><rect width='20' height='20'/></svg>";
        d.Draw(0, 0, 100, 100);
        d.Draw(0, 0, 100, 100);
        TCalls groups;
        for (const std::string& call : d.Canvas.Calls)
            if (call.find("Opacity") != std::string::npos)
                groups.push_back(call);
        EXPECT_EQ(groups, c.Expected);
        EXPECT_TRUE(d.Canvas.Balanced());
    }
}

TEST(TovikSvgCanvas, MeasuringAGroupLoadsNoImage) {
    // Only an image's box bounds a translucent group, so measuring the group loads no image: the
    // drawing loads it, once, and later drawings take it from the image cache. An image that fails
    // to load is tried once a drawing, by the drawing. An SVG image not loaded yet cannot tell
    // whether it overflows its view box: its first group is as large as the clip.
    const struct {
        const char* Name;
        const char* Href;
        const char* Loads; // the call that loads the image
        std::size_t LoadsPerDrawing[2];
        const char* Groups[2]; // the group call of each drawing
    } cases[] = {
        {"a raster file",
         "a.png",
         "LoadImage(",
         {1, 0},
         {"PushOpacityWithin(0.5, [0 0 9 9])", "PushOpacityWithin(0.5, [0 0 9 9])"}},
        {"a file that fails",
         "missing.png",
         "LoadImage(",
         {1, 1},
         {"PushOpacityWithin(0.5, [0 0 9 9])", "PushOpacityWithin(0.5, [0 0 9 9])"}},
        {"a raster data URI",
         kRedPixelPng.data(),
         "LoadImageFromStream",
         {1, 0},
         {"PushOpacityWithin(0.5, [0 0 9 9])", "PushOpacityWithin(0.5, [0 0 9 9])"}},
        {"an SVG file", "clipped.svg", "LoadImage(", {1, 0}, {"PushOpacity(0.5)", "PushOpacityWithin(0.5, [0 0 9 9])"}},
        {"an SVG data URI",
         "data:image/svg+xml,%3Csvg viewBox='0 0 4 4' overflow='hidden'/%3E",
         "LoadSvgFromData",
         {1, 0},
         {"PushOpacity(0.5)", "PushOpacityWithin(0.5, [0 0 9 9])"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocument d(
            std::string("<svg viewBox='0 0 100 100'><g opacity='0.5'><rect width='2' height='2'/><image href=\"") +
            c.Href + "\" x='1' y='1' width='8' height='8'/></g></svg>");
        d.Canvas.Loadable = {"a.png"};
        d.Canvas.SvgFiles["clipped.svg"] = "<svg viewBox='0 0 10 10' overflow='hidden'/>";
        for (int drawing = 0; drawing < 2; ++drawing) {
            d.Draw(0, 0, 100, 100);
            EXPECT_EQ(d.Canvas.Count(c.Loads), c.LoadsPerDrawing[drawing]) << "drawing " << drawing;
            EXPECT_EQ(d.Canvas.Count("PushOpacity"), 1u);
            EXPECT_EQ(d.Canvas.Only("PushOpacity"), TCalls{c.Groups[drawing]}) << "drawing " << drawing;
        }
    }
}

TEST(TovikSvgCanvas, MeasuringAGroupLeavesTheBudgetsToItsDrawing) {
    // A group whose content spends the element budget: each symbol uses the one before ten times,
    // five levels deep, far more elements beyond the first level than the budget allows. The group
    // is measured by walking its content once, which must leave the budgets to the drawing that
    // follows: the translucent group paints exactly what the opaque one does.
    std::string defs = "<symbol id='s0'><rect width='1' height='1'/></symbol>";
    for (int level = 1; level <= 5; ++level) {
        defs += "<symbol id='s" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            defs += "<use href='#s" + std::to_string(level - 1) + "'/>";
        defs += "</symbol>";
    }
    const auto paints = [&](const char* opacity) {
        TDocument d("<svg viewBox='0 0 10 10'>" + defs + "<g" + opacity + "><use href='#s5'/></g></svg>");
        d.Draw(0, 0, 10, 10);
        return d.Canvas.Count("FillPath");
    };
    const std::size_t opaque = paints("");
    EXPECT_GT(opaque, 10000u);
    EXPECT_LT(opaque, 100000u);
    EXPECT_EQ(paints(" opacity='0.5'"), opaque);
}

TEST(TovikSvgCanvas, MeasuringNestedGroupsStaysWithinItsBudget) {
    // Translucent groups nested 250 deep around 1,000 squares: each group is measured by walking
    // what it holds, about 250,000 elements in all, more than one rendering measures. The outer
    // groups are bounded by the squares; once the measure budget is spent, the inner ones are as
    // large as the clip. Everything is drawn.
    constexpr int kLevels = 250;
    constexpr int kSquares = 1000;
    std::string svg = "<svg viewBox='0 0 10 10'>";
    for (int i = 0; i < kLevels; ++i)
        svg += "<g opacity='0.9'>";
    for (int i = 0; i < kSquares; ++i)
        svg += "<rect x='1' y='1' width='2' height='2'/>";
    for (int i = 0; i < kLevels; ++i)
        svg += "</g>";
    TDocument d(svg + "</svg>");
    d.Draw(0, 0, 10, 10);
    const TCalls bounded = d.Canvas.Only("PushOpacityWithin");
    const std::size_t unbounded = d.Canvas.Count("PushOpacity(");
    EXPECT_EQ(bounded.size() + unbounded, std::size_t(kLevels));
    EXPECT_GT(bounded.size(), 150u);
    EXPECT_GT(unbounded, 0u);
    ASSERT_FALSE(bounded.empty());
    EXPECT_EQ(bounded.front(), "PushOpacityWithin(0.9, [1 1 2 2])");
    EXPECT_EQ(d.Canvas.Count("FillPath"), std::size_t(kSquares));
}

TEST(TovikSvgCanvas, DocumentDrawnOntoTheCanvas) {
    TDocument d("<svg viewBox='0 0 20 10' overflow='hidden'><rect x='1' y='2' width='3' height='4' fill='red' "
                "stroke='blue' stroke-dasharray='2' stroke-linejoin='round'/><image href='a.png' width='5' "
                "height='5'/></svg>");
    d.Canvas.Loadable = {"a.png"};
    EXPECT_EQ(d.Draw(0, 0, 40, 20), (TCalls{"SaveState()",
                                            "ConcatMatrix(1, 0, 0, 1, 0, 0)",
                                            "ConcatMatrix(2, 0, 0, 2, 0, 0)",
                                            "SetClipRect([0 0 20 10], [0 0 0 0 0 0 0 0])",
                                            "SaveState()",
                                            "MoveTo(1, 2)",
                                            "LineTo(4, 2)",
                                            "LineTo(4, 6)",
                                            "LineTo(1, 6)",
                                            "ClosePath()",
                                            "SetPathStrokeStyle(0, 1)",
                                            "SetPathDashStyle([2 2], 0)",
                                            "FillAndStrokePath(#FF0000FF, #0000FFFF, 0, 1)",
                                            "SetPathStrokeStyle(0, 0)",
                                            "ClearPathDashStyle()",
                                            "RestoreState()",
                                            "SaveState()",
                                            "LoadImage(\"a.png\")",
                                            "LoadImageFromPixels(2, 2, 8)",
                                            "DrawImage(1, 0, 0, 5, 5)",
                                            "RestoreState()",
                                            "RestoreState()"}));
}

TEST(TovikSvgCanvas, TextElementsDrawWithTheFontOfTheirState) {
    TDocument d("<svg viewBox='0 0 100 20'><text x='2' y='15' font-size='10' fill='red'>Hi <tspan "
                "font-weight='bold'>there</tspan></text></svg>");
    d.Draw(0, 0, 100, 20);
    // The runs without their font handles (the font changes with the weight, and back).
    TCalls runs = d.Canvas.Only("DrawTextAtBaseline");
    for (std::string& run : runs) {
        const std::size_t handle = run.find(", ") + 2;
        run.erase(handle, run.find(", ", handle) + 2 - handle);
    }
    EXPECT_EQ(runs, (TCalls{"DrawTextAtBaseline(\"Hi \", metrics[8 10], #FF0000FF, 2, 15)",
                            "DrawTextAtBaseline(\"there\", metrics[8 10], #FF0000FF, 17, 15)"}));
    EXPECT_EQ(d.Canvas.FontCount(), 1u);
}

TEST(TovikSvgCanvas, RenderToRectRestoresWhenDrawingRaises) {
    struct TThrowingCanvas : TPaintCanvas {
        bool Throw = true;
        void FillPath(const TTovikWebColor& color, TTovikFillRule rule) override {
            TPaintCanvas::FillPath(color, rule);
            if (Throw)
                throw std::runtime_error("fill");
        }
    };
    TThrowingCanvas canvas;
    TTovikSvgCanvasRenderer r(canvas);
    float width = 0, height = 0;
    ASSERT_TRUE(r.ParseSvg("<svg viewBox='0 0 10 10'><rect width='5' height='5'/></svg>", width, height));
    EXPECT_THROW(r.RenderToRect(0, 0, 10, 10), std::runtime_error);
    EXPECT_EQ(canvas.Calls.back(), "RestoreState()");
    // The nesting of renders was left as well: the next render draws.
    canvas.Throw = false;
    canvas.Calls.clear();
    r.RenderToRect(0, 0, 10, 10);
    EXPECT_EQ(canvas.Count("FillPath"), 1u);
}

// ------------------------------------------------------------------------------------------
// Pattern content

// A document with pattern "p" (attributes and content given) and a shape "s" filled with it.
std::string PatternDocument(std::string_view attributes, std::string_view content, std::string_view shape = "") {
    return "<svg><pattern id='p' " + std::string(attributes) + ">" + std::string(content) +
           "</pattern><rect id='s' fill='url(#p)' " + std::string(shape) + "/></svg>";
}

TEST(TovikSvgCanvas, PatternContentTileByTile) {
    // Four tiles or fewer: the content is rendered once per tile, clipped to it.
    TDocument d(PatternDocument("patternUnits='userSpaceOnUse' width='10' height='10' viewBox='0 0 5 5'",
                                "<rect width='1' height='1' fill='red'/>"));
    d.Canvas.TileRendering = true;
    Rect(d.R, 0, 0, 20, 20);
    d.Canvas.Calls.clear();
    d.R.DoFillAndStroke(StateOf(d.R, "s"));
    EXPECT_EQ(d.Canvas.Count("BeginTileRender"), 0u);
    EXPECT_EQ(d.Canvas.Only("ConcatMatrix"),
              (TCalls{"ConcatMatrix(1, 0, 0, 1, 0, 0)", "ConcatMatrix(2, 0, 0, 2, -0, -0)",
                      "ConcatMatrix(1, 0, 0, 1, 10, 0)", "ConcatMatrix(2, 0, 0, 2, -0, -0)",
                      "ConcatMatrix(1, 0, 0, 1, 0, 10)", "ConcatMatrix(2, 0, 0, 2, -0, -0)",
                      "ConcatMatrix(1, 0, 0, 1, 10, 10)", "ConcatMatrix(2, 0, 0, 2, -0, -0)"}));
    EXPECT_EQ(d.Canvas.Only("FillPath"), TCalls(4, "FillPath(#FF0000FF, 0)"));
    EXPECT_TRUE(d.Canvas.Balanced());
    EXPECT_TRUE(d.R.Path.empty());
}

TEST(TovikSvgCanvas, PatternContentThroughOneTileImage) {
    TDocument d(PatternDocument("width='0.25' height='0.25' patternContentUnits='objectBoundingBox'",
                                "<rect width='0.1' height='0.1' fill='red'/>"));
    d.Canvas.TileRendering = true;
    Rect(d.R, 0, 0, 40, 20);
    d.Canvas.Calls.clear();
    d.R.DoFillAndStroke(StateOf(d.R, "s"));
    // Sixteen tiles of 10 x 5: the content is rendered once, scaled to the box, and tiled.
    const auto begin = std::find(d.Canvas.Calls.begin(), d.Canvas.Calls.end(), "BeginTileRender(10, 5)");
    ASSERT_NE(begin, d.Canvas.Calls.end());
    EXPECT_EQ(*(begin + 1), "ConcatMatrix(1, 0, 0, 1, 0, 0)");
    EXPECT_EQ(*(begin + 2), "ConcatMatrix(40, 0, 0, 20, 0, 0)");
    EXPECT_EQ(d.Canvas.Count("FillPath"), 1u);
    const TCalls tiled = d.Canvas.Only("FillTiledImage");
    ASSERT_EQ(tiled.size(), 1u);
    EXPECT_TRUE(tiled[0].ends_with(", 0, 0, 10, 5, 0, 0, 40, 20)")) << tiled[0];
    EXPECT_EQ(d.Canvas.ImageCount(), 0u); // the tile image is freed at once
    EXPECT_TRUE(d.Canvas.Balanced());
}

TEST(TovikSvgCanvas, PatternInsideItselfStopsAtDepthThree) {
    TDocument d(PatternDocument("patternUnits='userSpaceOnUse' width='10' height='10'",
                                "<rect width='10' height='10' fill='url(#p)'/>"));
    Rect(d.R, 0, 0, 10, 10);
    d.Canvas.Calls.clear();
    d.R.DoFillAndStroke(StateOf(d.R, "s"));
    // Three levels of content, then the innermost shape falls back to an image the pattern lacks.
    EXPECT_EQ(d.Canvas.Count("ClipPath"), 1u + 3u + 2u);
    EXPECT_EQ(d.Canvas.Only("DiscardPath"), (TCalls{"DiscardPath()"}));
    EXPECT_EQ(d.R.PatternDepth, 0);
    EXPECT_TRUE(d.Canvas.Balanced());
}

TEST(TovikSvgCanvas, PatternContentIsBudgeted) {
    // Sixty shapes in the content, each filled with the pattern itself: three levels deep that would
    // be 60 + 3,600 + 216,000 renderings of the content.
    std::string content;
    for (int i = 0; i < 60; ++i)
        content += "<rect width='10' height='10' fill='url(#p)'/>";
    TDocument d(PatternDocument("patternUnits='userSpaceOnUse' width='10' height='10'", content));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        d.Canvas.Calls.clear();
        Rect(d.R, 0, 0, 10, 10);
        d.R.DoFillAndStroke(StateOf(d.R, "s"));
        // Each rendering clips to its tile; the budget of 100,000 units lets about 1,600 through.
        const std::size_t renderings = d.Canvas.Count("ClipPath") / 2;
        EXPECT_GT(renderings, 1000u);
        EXPECT_LT(renderings, 2000u);
        EXPECT_TRUE(d.Canvas.Balanced());
        EXPECT_EQ(d.R.PatternDepth, 0);
    }
}

TEST(TovikSvgCanvas, StrokeKeepsItsStyleAfterAPatternFill) {
    // The pattern's own shape strokes with its style and resets the canvas's stroke style after it;
    // the outer shape's dashes and caps must still apply to its stroke.
    TDocument d(PatternDocument("patternUnits='userSpaceOnUse' width='10' height='10'",
                                "<rect width='5' height='5' fill='red' stroke='green'/>",
                                "stroke='blue' stroke-dasharray='4 2' stroke-linecap='round' stroke-linejoin='bevel'"));
    Rect(d.R, 0, 0, 10, 10);
    d.Canvas.Calls.clear();
    d.R.DoFillAndStroke(StateOf(d.R, "s"));
    const auto stroke = std::find(d.Canvas.Calls.begin(), d.Canvas.Calls.end(), "StrokePath(#0000FFFF, 1)");
    ASSERT_NE(stroke, d.Canvas.Calls.end());
    ASSERT_GE(stroke - d.Canvas.Calls.begin(), 2);
    EXPECT_EQ(*(stroke - 2), "SetPathStrokeStyle(1, 2)");
    EXPECT_EQ(*(stroke - 1), "SetPathDashStyle([4 2], 0)");
    EXPECT_EQ(d.Canvas.LineCap, tlcButt); // and reset once the shape is painted
    EXPECT_TRUE(d.Canvas.Dashes.empty());
}

// ------------------------------------------------------------------------------------------
// SVG images inside SVG images

TEST(TovikSvgCanvas, NestedImageRenderingIsBounded) {
    const std::string self = "<svg viewBox='0 0 10 10'><rect width='1' height='1'/>"
                             "<image href='self.svg' width='10' height='10'/></svg>";
    std::string fanOut = "<svg viewBox='0 0 10 10'><rect width='1' height='1'/>";
    for (int i = 0; i < 12; ++i)
        fanOut += "<image href='fan.svg' width='1' height='1'/>";
    fanOut += "</svg>";
    const struct {
        const char* Name;
        std::string Document;
        std::size_t Renders; // documents drawn, the outermost included
    } cases[] = {
        {"a file that shows itself", self, TTovikSvgCanvasRenderer::kMaxImageNesting},
        {"two files that show each other",
         "<svg viewBox='0 0 10 10'><rect width='1' height='1'/><image href='b.svg' width='10' height='10'/></svg>",
         TTovikSvgCanvasRenderer::kMaxImageNesting},
        {"a file that shows itself twelve times", fanOut, 1 + TTovikSvgCanvasRenderer::kMaxNestedRenders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPaintCanvas canvas;
        canvas.SvgFiles = {{"self.svg", self},
                           {"fan.svg", fanOut},
                           {"a.svg", c.Document},
                           {"b.svg", "<svg viewBox='0 0 10 10'><rect width='1' height='1'/>"
                                     "<image href='a.svg' width='10' height='10'/></svg>"}};
        {
            TTovikSvgCanvasRenderer r(canvas);
            float width = 0, height = 0;
            ASSERT_TRUE(r.ParseSvg(c.Document, width, height));
            for (int pass = 0; pass < 2; ++pass) {
                canvas.Calls.clear();
                r.RenderToRect(0, 0, 10, 10);
                // Each document drawn fills its rectangle once; a second render is bounded alike.
                EXPECT_EQ(canvas.Count("FillPath"), c.Renders);
                EXPECT_TRUE(canvas.Balanced());
            }
        }
        EXPECT_EQ(canvas.ImageCount(), 0u);
    }
}

} // namespace
