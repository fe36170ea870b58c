// The limits of one rendering on generated pictures: ordinary pictures that reach their content
// through use draw exactly like their flat versions, and documents that draw one large element over
// and over stay bounded in the work they cause.
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// FNV-1a over the bits of the numbers given.
class THash {
public:
    void Add(float value) {
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            m_hash = (m_hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211u;
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037u;
};

// A renderer that keeps what decides the pixels of a picture: each painted path in device
// coordinates (mapped by the transformation in force) with its paint, and the clip paths in force,
// also in device coordinates. Two documents with the same record paint the same pixels, however
// their structure (use, symbols, groups) led there.
class TDeviceSvgRenderer : public TTovikSvgRendererBase {
public:
    std::vector<std::string> Painted;

    explicit TDeviceSvgRenderer(const std::string& text) {
        float width = 0, height = 0;
        EXPECT_TRUE(ParseSvg(text, width, height));
        RenderDocument();
    }

    void DoMoveTo(float x, float y) override { Point(0, x, y); }
    void DoLineTo(float x, float y) override { Point(1, x, y); }
    void DoCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) override {
        Point(2, x1, y1);
        Point(3, x2, y2);
        Point(4, x3, y3);
    }
    void DoClosePath() override { m_path.Add(5); }
    void DoSaveState() override { m_saved.push_back({m_matrix, m_clips}); }
    void DoRestoreState() override {
        m_matrix = m_saved.back().Matrix;
        m_clips = m_saved.back().Clips;
        m_saved.pop_back();
    }
    void DoSetTransform(const TTovikMatrix& m) override { m_matrix = m_matrix.Multiply(m); }
    void DoFillAndStroke(const TTovikSvgState& state) override {
        char paint[160];
        std::snprintf(paint, sizeof paint, "path %016llx fill %d %02x%02x%02x%02x %g stroke %d %g clips",
                      static_cast<unsigned long long>(m_path.Value()), state.HasFill, state.FillColor.Red,
                      state.FillColor.Green, state.FillColor.Blue, state.FillColor.Alpha, state.FillOpacity,
                      state.HasStroke, state.StrokeWidth);
        Painted.push_back(paint + m_clips);
        m_path = THash();
    }
    void DoBeginOpacity(float alpha) override { Painted.push_back("group " + std::to_string(alpha)); }
    void DoEndOpacity() override { Painted.push_back("end group"); }
    void DoClipPath(bool evenOdd) override {
        char clip[40];
        std::snprintf(clip, sizeof clip, " %016llx%s", static_cast<unsigned long long>(m_path.Value()),
                      evenOdd ? "e" : "n");
        m_clips += clip;
        m_path = THash();
    }
    void DoBeginMask(const std::string&, float, float, float, float) override {}
    void DoEndMask() override {}
    float DoMeasureTextRun(const std::string& text, const TTovikSvgState&) override { return float(text.size()); }

private:
    struct TSaved {
        TTovikMatrix Matrix;
        std::string Clips;
    };
    void Point(int kind, float x, float y) {
        float dx = 0, dy = 0;
        m_matrix.Apply(x, y, dx, dy);
        m_path.Add(float(kind));
        m_path.Add(dx);
        m_path.Add(dy);
    }

    TTovikMatrix m_matrix = TTovikMatrix::Identity();
    std::string m_clips;
    THash m_path;
    std::vector<TSaved> m_saved;
};

std::string Repeated(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Path data of a closed outline with the number of vertices given, around (cx, cy).
std::string Outline(int vertices, float cx, float cy, float radius) {
    std::string d;
    char point[48];
    for (int i = 0; i < vertices; ++i) {
        const double angle = 2 * 3.14159265358979 * i / vertices;
        const double r = radius * (i % 2 == 0 ? 1.0 : 0.97);
        std::snprintf(point, sizeof point, "%c%.3f %.3f ", i == 0 ? 'M' : 'L', cx + r * std::cos(angle),
                      cy + r * std::sin(angle));
        d += point;
    }
    return d + "Z";
}

std::string Cell(int row, int column, const char* extra) {
    char cell[200];
    std::snprintf(cell, sizeof cell, R"~(<rect x="%d" y="%d" width="5" height="5" fill="rgb(%d,%d,90)" %s/>)~",
                  column * 5, row * 5, row * 4, column * 4, extra);
    return cell;
}

TEST(TovikSvgBudget, PicturesThroughUseDrawLikeTheirFlatVersions) {
    // A heat map of 3,600 cells clipped by one outline of 600 vertices (about 10 kB of path data)
    // that the clip path reaches through use, then a square drawn through two levels of use; and a
    // map of 6,000 pins, each a use of a symbol that uses a pin path of 5.3 kB. Their flat versions
    // hold the same outline, square and path in place.
    const std::string outline = Outline(600, 150, 150, 150);
    ASSERT_GT(outline.size(), 9000u);
    std::string cells;
    for (int row = 0; row < 60; ++row)
        for (int column = 0; column < 60; ++column)
            cells += Cell(row, column, R"~(clip-path="url(#cc)")~");
    const std::string square = R"~(x="40" y="40" width="30" height="30" fill="navy")~";
    const std::string heat = R"~(<svg width="300" height="300"><defs><path id="outline" d=")~" + outline +
                             R"~("/><clipPath id="cc"><use href="#outline"/></clipPath><rect id="sq" )~" + square +
                             R"~(/><g id="sq2"><use href="#sq"/></g></defs>)~" + cells +
                             R"~(<use href="#sq2"/></svg>)~";
    const std::string flatHeat = R"~(<svg width="300" height="300"><defs><clipPath id="cc"><path d=")~" + outline +
                                 R"~("/></clipPath></defs>)~" + cells + "<rect " + square + "/></svg>";

    const std::string pin = Outline(380, 0, 0, 6);
    ASSERT_GT(pin.size(), 5000u);
    std::string pins;
    char use[80];
    for (int i = 0; i < 6000; ++i) {
        std::snprintf(use, sizeof use, R"~(<use href="#pin" x="%d" y="%d"/>)~", 10 + (i % 100) * 12,
                      10 + (i / 100) * 12);
        pins += use;
    }
    const std::string pinPath = R"~(fill="crimson" stroke="black" d=")~" + pin + "\"";
    const std::string map = R"~(<svg width="1220" height="740"><defs><path id="pinpath" )~" + pinPath +
                            R"~(/><symbol id="pin"><use href="#pinpath"/></symbol></defs>)~" + pins + "</svg>";
    const std::string flatMap = R"~(<svg width="1220" height="740"><defs><symbol id="pin"><path )~" + pinPath +
                                "/></symbol></defs>" + pins + "</svg>";

    struct Case {
        const char* Name;
        const std::string* Svg;
        const std::string* Flat;
        std::size_t Painted;
    };
    const Case kCases[] = {{"heat map", &heat, &flatHeat, 3601}, {"pin map", &map, &flatMap, 6000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const TDeviceSvgRenderer nested(*c.Svg);
        const TDeviceSvgRenderer flat(*c.Flat);
        EXPECT_EQ(flat.Painted.size(), c.Painted);
        const auto [a, b] =
            std::mismatch(nested.Painted.begin(), nested.Painted.end(), flat.Painted.begin(), flat.Painted.end());
        EXPECT_TRUE(a == nested.Painted.end() && b == flat.Painted.end())
            << "first difference at paint " << (a - nested.Painted.begin()) << " of " << nested.Painted.size() << ": "
            << (a == nested.Painted.end() ? "none" : *a) << " / " << (b == flat.Painted.end() ? "none" : *b);
    }
}

// Counts the work that reaches the back-end: path segments, the bytes of text runs, and the
// attribute bytes of the elements painted.
class TWorkCounter : public TTovikSvgRendererBase {
public:
    int64_t Segments = 0;
    int64_t TextBytes = 0;
    int64_t AttributeBytes = 0;
    int64_t Paints = 0;

    void DoMoveTo(float, float) override { ++Segments; }
    void DoLineTo(float, float) override { ++Segments; }
    void DoCurveTo(float, float, float, float, float, float) override { ++Segments; }
    void DoClosePath() override { ++Segments; }
    void DoSaveState() override {}
    void DoRestoreState() override {}
    void DoSetTransform(const TTovikMatrix&) override {}
    void DoFillAndStroke(const TTovikSvgState&) override { ++Paints; }
    void DoBeginOpacity(float) override {}
    void DoEndOpacity() override {}
    void DoClipPath(bool) override {}
    void DoBeginMask(const std::string&, float, float, float, float) override {}
    void DoEndMask() override {}
    void DoRenderTextRun(const std::string& text, float, float, const TTovikSvgState&) override {
        TextBytes += static_cast<int64_t>(text.size());
    }
    float DoMeasureTextRun(const std::string& text, const TTovikSvgState&) override { return float(text.size()); }
};

// Ten levels that each use the level below ten times, the lowest level being element.
std::string FanOut(const std::string& element) {
    std::string svg = "<svg><defs>" + element;
    for (int level = 1; level <= 6; ++level)
        svg += "<g id=\"s" + std::to_string(level) + "\">" +
               Repeated("<use href=\"#s" + std::to_string(level - 1) + "\"/>", 10) + "</g>";
    return svg + R"~(</defs><use href="#s6"/></svg>)~";
}

TEST(TovikSvgBudget, OneLargeElementDrawnOverAndOverStaysBounded) {
    // A path of 25,000 segments (about 150 kB): 1,400 uses of it at the first level would draw 35
    // million segments, and nested use would draw it 100,000 times. Its data is parsed once, and the
    // segments drawn stay within the budget; so do the bytes of a long text and of a long style.
    const std::string path = R"~(<path id="s0" d="M0 0)~" + Repeated(" L1 1 2 2", 12500) + R"~("/>)~";
    const std::string text = R"~(<text id="s0">)~" + std::string(100000, 'x') + "</text>";
    const std::string style =
        R"~(<rect id="s0" width="1" height="1" style="fill:red;)~" + std::string(100000, ' ') + R"~("/>)~";
    struct Case {
        const char* Name;
        std::string Svg;
        int64_t Bytes; // the attribute bytes each paint reads beyond what an ordinary element does
    };
    const Case kCases[] = {
        {"first-level uses", "<svg><defs>" + path + "</defs>" + Repeated(R"~(<use href="#s0"/>)~", 1400) + "</svg>", 0},
        {"nested uses", FanOut(path), 0},
        {"nested text", FanOut(text), 0},
        {"nested style", FanOut(style), 100000 - 256},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        TWorkCounter r;
        float width = 0, height = 0;
        ASSERT_TRUE(r.ParseSvg(c.Svg, width, height));
        r.RenderDocument();
        const int64_t work = r.Segments + r.TextBytes + r.Paints * c.Bytes;
        EXPECT_GT(work, kSvgSegmentBudget / 2);
        EXPECT_LE(work, kSvgSegmentBudget);
        EXPECT_LE(r.ShapeDataCache.size(), 1u);
    }
}

} // namespace
