// The SVG renderer's geometry: the basic shapes and path data (arcs and quadratic curves become
// cubic curves), the markers at the ends of lines, polylines and paths, and the clip paths and masks
// whose content is turned into one outline.
#include "Tovik.SvgRenderer.h"

#include "Tovik.Utils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace {

// A quarter ellipse of radius r is one cubic curve whose control points lie this far, times r,
// from its ends along the tangents.
constexpr float kCircle = 0.5522848f;
// The largest difference from the identity that IsIdentity accepts in an entry of a matrix.
constexpr float kTolerance = 0.0001f;

// Commas count like blanks, so "10,,20" reads as two numbers.
bool IsSeparator(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}

bool IsCommandLetter(char c) {
    // The letter e is no command, so the exponent in "1e5" does not end the number list.
    return std::string_view("ACHLMQSTVZachlmqstvz").find(c) != std::string_view::npos && c != 0;
}

// Lets clip content that is not transformed skip the copy and rewriting of its path data. An entry
// that is NaN fails its comparison, so such a matrix counts as a transform.
bool IsIdentity(const TTovikMatrix& m) {
    return std::fabs(m.A - 1) <= kTolerance && std::fabs(m.B) <= kTolerance && std::fabs(m.C) <= kTolerance &&
           std::fabs(m.D - 1) <= kTolerance && std::fabs(m.E) <= kTolerance && std::fabs(m.F) <= kTolerance;
}

// Products of transforms, each finite, can overflow single precision: keep every entry finite.
TTovikMatrix Finite(TTovikMatrix m) {
    // Each entry is clamped on its own, through pointers into the copy that is returned.
    for (float* entry : {&m.A, &m.B, &m.C, &m.D, &m.E, &m.F})
        *entry = TovikClampSvgNumber(*entry);
    return m;
}

float Degrees(double radians) {
    return static_cast<float>(radians * 180 / std::numbers::pi);
}

// The numbers a command consumes at a time; 0 for close path.
std::size_t GroupSize(char upper) {
    // Expects an upper case letter. Callers divide by the result, so close path must be handled
    // before: "L 1 2 3 4" has four numbers and so two groups of 2.
    switch (upper) {
    case 'M':
    case 'L':
    case 'T':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
    case 'Q':
        return 4;
    case 'A':
        return 7;
    default:
        return 0;
    }
}

// The visibility that an element of clip or mask content declares (its declarations, else its
// attribute): 1 hidden or collapse, 0 visible, -1 none (inherited).
int DeclaredVisibility(const TTovikSvgRendererBase& r, const TDOMElement* node) {
    // A declaration in the style wins, and the attribute is read only when there is none. Any
    // other value, "inherit" included, gives -1, so the caller keeps the inherited state.
    std::string value = TTovikSvgRendererBase::ParseStyleAttribute(r.ResolveNodeStyle(node), "visibility");
    if (value.empty())
        value = r.GetAttr(node, "visibility", "");
    if (value == "visible")
        return 0;
    return value == "hidden" || value == "collapse" ? 1 : -1;
}

// Where outline points go: straight to the back-end, or mapped by a matrix first (clip and mask
// content).
class TOutline {
public:
    // Holds a reference and a pointer, so the renderer and the matrix must outlive it. A null
    // matrix sends the points on unmapped.
    TOutline(TTovikSvgRendererBase& renderer, const TTovikMatrix* m) : m_renderer(renderer), m_matrix(m) {}

    void Move(float x, float y) {
        Map(x, y);
        m_renderer.EmitMoveTo(x, y);
    }
    void Line(float x, float y) {
        Map(x, y);
        m_renderer.EmitLineTo(x, y);
    }
    void Curve(float x1, float y1, float x2, float y2, float x3, float y3) {
        Map(x1, y1);
        Map(x2, y2);
        Map(x3, y3);
        m_renderer.EmitCurveTo(x1, y1, x2, y2, x3, y3);
    }
    void Close() { m_renderer.EmitClosePath(); }

    // A rectangle, its corners rounded clockwise from the top edge when a radius is above 0.
    void Rect(float x, float y, float w, float h, float rx, float ry) {
        // The sharp form needs both radii to be 0 or less. With just one above 0 the rounded form
        // runs, with corners that are flat in one direction.
        if (rx <= 0 && ry <= 0) {
            Move(x, y);
            Line(x + w, y);
            Line(x + w, y + h);
            Line(x, y + h);
            Close();
            return;
        }
        // A radius beyond half the side is cut to it: a width of 10 with rx 8 gives 5, and the top
        // edge shrinks to a point. The width and height must not be negative, since std::clamp
        // requires its bounds in order; callers draw only when both are above 0.
        rx = std::clamp(rx, 0.0f, w / 2);
        ry = std::clamp(ry, 0.0f, h / 2);
        const float kx = kCircle * rx;
        const float ky = kCircle * ry;
        // Starts just after the top left corner. For a 100 by 50 rectangle at the origin with
        // radii of 10, it moves to (10, 0), draws to (90, 0), then curves with the control points
        // (95.52, 0) and (100, 4.48) to (100, 10).
        Move(x + rx, y);
        Line(x + w - rx, y);
        Curve(x + w - rx + kx, y, x + w, y + ry - ky, x + w, y + ry);
        Line(x + w, y + h - ry);
        Curve(x + w, y + h - ry + ky, x + w - rx + kx, y + h, x + w - rx, y + h);
        Line(x + rx, y + h);
        Curve(x + rx - kx, y + h, x, y + h - ry + ky, x, y + h - ry);
        Line(x, y + ry);
        Curve(x, y + ry - ky, x + rx - kx, y, x + rx, y);
        Close();
    }

    // An ellipse as four quarters, left open. SVG 2 (section 10.3 and 10.4) starts it at the point
    // (cx + rx, cy) and runs it through (cx, cy + ry) first, which places the dashes of a dashed
    // outline.
    void Ellipse(float cx, float cy, float rx, float ry) {
        // For a circle of radius 10 around the origin the offset is 5.52, and the first quarter
        // runs from (10, 0) by (10, 5.52) and (5.52, 10) to (0, 10). A caller that needs a closed
        // outline adds Close itself.
        const float kx = kCircle * rx;
        const float ky = kCircle * ry;
        Move(cx + rx, cy);
        Curve(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
        Curve(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
        Curve(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
        Curve(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    }

    // The pairs of a points list: a move to the first, lines to every further complete pair.
    void Points(const TTovikSingleArray& points) {
        // Needs at least one pair; the callers ask for two. A number left over at the end is
        // ignored, so five numbers make two points.
        Move(points[0], points[1]);
        for (std::size_t i = 2; i + 1 < points.size(); i += 2)
            Line(points[i], points[i + 1]);
    }

private:
    void Map(float& x, float& y) const {
        if (m_matrix != nullptr)
            m_matrix->Apply(x, y, x, y);
    }

    TTovikSvgRendererBase& m_renderer;
    const TTovikMatrix* m_matrix;
};

// Rewrites path data into absolute commands with every point mapped by m (clip and mask content
// under a transform). Relative commands are made absolute first, so the current point follows every
// command; H and V become L; arcs map their end point only, their radii and rotation unchanged.
// Incomplete groups are dropped.
void TransformPathCommands(TTovikSvgPathCmdList& list, const TTovikMatrix& m) {
    // The current point and the start of the subpath are kept in the path's own coordinates,
    // before mapping. Relative offsets and the coordinate that H or V leaves out refer to those,
    // so only the output may be mapped.
    float curX = 0, curY = 0, startX = 0, startY = 0;
    for (TTovikSvgPathCmd& cmd : list) {
        const bool relative = std::islower(static_cast<unsigned char>(cmd.Command)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd.Command)));
        if (upper == 'Z') {
            // Close path takes the current point back to the start of the subpath, which a
            // relative command after it counts from.
            curX = startX;
            curY = startY;
            continue;
        }
        const std::size_t group = GroupSize(upper);
        TTovikSingleArray& n = cmd.Numbers;
        // Dropping the incomplete tail lets the loop below read a full group without checking: an
        // L with seven numbers keeps six. The remainder is defined because Z, the one command with
        // a group of 0, was handled above.
        n.resize(n.size() - n.size() % group);
        TTovikSingleArray out;
        // A number of H or V becomes a whole point, so the output is twice as long.
        out.reserve(upper == 'H' || upper == 'V' ? n.size() * 2 : n.size());
        for (std::size_t g = 0; g < n.size(); g += group) {
            // Read anew for every group, because each one counts from the end of the one before:
            // "l 1 0 1 0" from the origin goes to (1, 0) and then to (2, 0).
            const float ox = relative ? curX : 0;
            const float oy = relative ? curY : 0;
            const auto put = [&](float x, float y) {
                float tx, ty;
                m.Apply(x, y, tx, ty);
                out.push_back(tx);
                out.push_back(ty);
            };
            if (upper == 'H' || upper == 'V') {
                // Just one coordinate changes, but both are mapped: under a rotation a horizontal
                // line is no longer horizontal, which is why the command has to become L.
                if (upper == 'H')
                    curX = n[g] + ox;
                else
                    curY = n[g] + oy;
                put(curX, curY);
                continue;
            }
            if (upper == 'A') {
                // Copies the two radii, the rotation and the two flags; the end point follows as
                // the sixth and seventh number.
                out.insert(out.end(), n.begin() + static_cast<std::ptrdiff_t>(g),
                           n.begin() + static_cast<std::ptrdiff_t>(g + 5));
                curX = n[g + 5] + ox;
                curY = n[g + 6] + oy;
                put(curX, curY);
                continue;
            }
            // Control points count from the start of the group just like its end point, so all
            // pairs take the same offset. S and T can keep their short form, because an affine map
            // preserves the reflection that supplies their missing control point.
            for (std::size_t i = g; i < g + group; i += 2)
                put(n[i] + ox, n[i + 1] + oy);
            // The last pair of a group is its end point, whatever the command.
            curX = n[g + group - 2] + ox;
            curY = n[g + group - 1] + oy;
            // Only the first pair of a move starts a subpath; further pairs are lines and must not
            // change where a close returns to.
            if (upper == 'M' && g == 0) {
                startX = curX;
                startY = curY;
            }
        }
        // The numbers are absolute now, so the letter has to be upper case, or a reader would add
        // the current point again.
        cmd.Command = upper == 'H' || upper == 'V' ? 'L' : upper;
        n = std::move(out);
    }
}

// Whether RenderMarkers draws anything for a shape of that state.
bool DrawsMarkers(const TTovikSvgState& state) {
    return !state.MarkerStart.empty() || !state.MarkerEnd.empty();
}

// A length of a shape: a percentage is taken of reference, em of the element's font size and rem of
// the root's.
float ShapeLength(const TTovikSvgRendererBase& r, const TDOMElement* node, std::string_view name, float reference,
                  const TTovikSvgState& state) {
    // A missing attribute counts as 0.
    const std::string text = r.GetAttr(node, name, "0");
    const std::string_view trimmed = TovikTrimBlanks(text);
    if (trimmed.ends_with("em")) {
        // "rem" also ends in "em", so it is told apart inside this branch. With a font size of 16,
        // "2em" becomes 32; the product is clamped because it can outgrow the range of the
        // factors.
        const float fontSize = trimmed.ends_with("rem") ? r.RootState.FontSize : state.FontSize;
        return TovikClampSvgNumber(TTovikSvgRendererBase::ParseSvgFloat(trimmed) * fontSize);
    }
    return TTovikSvgRendererBase::ParseSvgLength(text, reference);
}

} // namespace

// --- Shapes ---

void TTovikSvgRendererBase::RenderRect(const TDOMElement* node, const TTovikSvgState& state) {
    // Percentages of horizontal lengths are taken of the viewport's width, those of vertical ones
    // of its height; each radius follows its own axis.
    const float x = ShapeLength(*this, node, "x", ViewportWidth, state);
    const float y = ShapeLength(*this, node, "y", ViewportHeight, state);
    const float w = ShapeLength(*this, node, "width", ViewportWidth, state);
    const float h = ShapeLength(*this, node, "height", ViewportHeight, state);
    float rx = ShapeLength(*this, node, "rx", ViewportWidth, state);
    float ry = ShapeLength(*this, node, "ry", ViewportHeight, state);
    if (w <= 0 || h <= 0)
        return;
    // A radius that is not given follows the other one; one given as 0 stays 0.
    if (rx > 0 && ry == 0 && GetAttr(node, "ry", "").empty())
        ry = rx;
    // Looking at the attribute tells a missing radius from one written as 0. With ry="5" alone rx
    // becomes 5 as well; with rx="0" beside it rx stays 0.
    if (ry > 0 && rx == 0 && GetAttr(node, "rx", "").empty())
        rx = ry;
    // The drawing is a callable because it is handed to the paint scope as well as run here. It
    // captures the locals by reference, so it must not be called after this method returns. The
    // other shapes follow the same pattern.
    const auto draw = [&] {
        TOutline(*this, nullptr).Rect(x, y, w, h, rx, ry);
        DoFillAndStroke(state);
    };
    TTovikSvgPaintScope scope(*this, node, state, true, TTovikSvgContent(draw));
    draw();
    scope.End();
}

void TTovikSvgRendererBase::RenderCircle(const TDOMElement* node, const TTovikSvgState& state) {
    const float cx = ShapeLength(*this, node, "cx", ViewportWidth, state);
    const float cy = ShapeLength(*this, node, "cy", ViewportHeight, state);
    // A radius belongs to neither axis, so its percentage is taken of PctDiagonal.
    const float r = ShapeLength(*this, node, "r", PctDiagonal(), state);
    if (r <= 0)
        return;
    const auto draw = [&] {
        EmitBezierEllipse(cx, cy, r, r);
        DoFillAndStroke(state);
    };
    TTovikSvgPaintScope scope(*this, node, state, true, TTovikSvgContent(draw));
    draw();
    scope.End();
}

void TTovikSvgRendererBase::RenderEllipse(const TDOMElement* node, const TTovikSvgState& state) {
    const float cx = ShapeLength(*this, node, "cx", ViewportWidth, state);
    const float cy = ShapeLength(*this, node, "cy", ViewportHeight, state);
    const float rx = ShapeLength(*this, node, "rx", ViewportWidth, state);
    const float ry = ShapeLength(*this, node, "ry", ViewportHeight, state);
    // Unlike a rectangle's, a missing radius does not follow the other one: it is 0, and nothing
    // is drawn.
    if (rx <= 0 || ry <= 0)
        return;
    const auto draw = [&] {
        EmitBezierEllipse(cx, cy, rx, ry);
        DoFillAndStroke(state);
    };
    TTovikSvgPaintScope scope(*this, node, state, true, TTovikSvgContent(draw));
    draw();
    scope.End();
}

void TTovikSvgRendererBase::RenderLine(const TDOMElement* node, const TTovikSvgState& state) {
    if (!state.HasStroke)
        return;
    const float x1 = ShapeLength(*this, node, "x1", ViewportWidth, state);
    const float y1 = ShapeLength(*this, node, "y1", ViewportHeight, state);
    const float x2 = ShapeLength(*this, node, "x2", ViewportWidth, state);
    const float y2 = ShapeLength(*this, node, "y2", ViewportHeight, state);
    const auto draw = [&] {
        DoMoveTo(x1, y1);
        DoLineTo(x2, y2);
        DoFillAndStroke(state);
        // The differences are taken in double, since two large floats of opposite sign could
        // overflow in single precision. A line has one direction for both ends: from (0, 0) to
        // (10, 10) it is 45 degrees, and with equal end points it is 0.
        const float angle = Degrees(std::atan2(double(y2) - y1, double(x2) - x1));
        RenderMarkers(node, state, x1, y1, x2, y2, angle, angle);
    };
    // The flag is false when a start or end marker is named, because the callable then draws more
    // than the line itself. RenderPolyline and RenderPath follow the same rule.
    TTovikSvgPaintScope scope(*this, node, state, !DrawsMarkers(state), TTovikSvgContent(draw));
    draw();
    scope.End();
}

void TTovikSvgRendererBase::RenderPolyline(const TDOMElement* node, const TTovikSvgState& state, bool closed) {
    const TTovikSingleArray& points = ShapeData(node, "points").Points;
    // Four numbers are the two points a line needs. The segments are charged before anything is
    // drawn, one for each point and one for the close, so three points cost 4; when the budget
    // refuses, the whole shape is left out.
    if (points.size() < 4 || !ChargeSegments(static_cast<int64_t>(points.size() / 2) + 1))
        return;
    const auto draw = [&] {
        TOutline(*this, nullptr).Points(points);
        if (closed)
            DoClosePath();
        DoFillAndStroke(state);
        if (closed)
            return;
        // The index of the last complete pair's x. Seven numbers hold three pairs, so it is (3 -
        // 1) * 2 = 4 and the seventh number is ignored.
        const std::size_t last = (points.size() / 2 - 1) * 2;
        const double startAngle = std::atan2(double(points[3]) - points[1], double(points[2]) - points[0]);
        // Runs from the last point but one to the last. With only two points it equals the start
        // angle; the check for four numbers above keeps the indices valid.
        const double endAngle =
            std::atan2(double(points[last + 1]) - points[last - 1], double(points[last]) - points[last - 2]);
        RenderMarkers(node, state, points[0], points[1], points[last], points[last + 1], Degrees(startAngle),
                      Degrees(endAngle));
    };
    TTovikSvgPaintScope scope(*this, node, state, closed || !DrawsMarkers(state), TTovikSvgContent(draw));
    draw();
    scope.End();
}

void TTovikSvgRendererBase::RenderPath(const TDOMElement* node, const TTovikSvgState& state) {
    const TTovikSvgShapeData& data = ShapeData(node, "d");
    // An empty path costs no budget, as it is tested first; a path the budget refuses is left out
    // whole.
    if (data.Empty || !ChargeSegments(data.Segments))
        return;
    const TTovikSvgPathStats stats = data.Stats;
    const auto draw = [&] {
        EmitPathCommands(data.Commands);
        DoFillAndStroke(state);
        float startAngle = 0;
        float endAngle = 0;
        // Without a drawn segment, as in a path of a single move, there is no direction and both
        // angles stay 0.
        if (stats.Valid) {
            // The start angle points from the start to the first control or end point, and the end
            // angle from the last control point to the end. "M0 0 C0 10 10 20 20 20" gives 90
            // degrees at the start and 0 at the end.
            startAngle = Degrees(std::atan2(double(stats.FirstY) - stats.StartY, double(stats.FirstX) - stats.StartX));
            endAngle = Degrees(std::atan2(double(stats.EndY) - stats.LastY, double(stats.EndX) - stats.LastX));
        }
        RenderMarkers(node, state, stats.StartX, stats.StartY, stats.EndX, stats.EndY, startAngle, endAngle);
    };
    TTovikSvgPaintScope scope(*this, node, state, !DrawsMarkers(state), TTovikSvgContent(draw));
    draw();
    scope.End();
}

// --- Path data ---

TTovikSvgPathCmdList TTovikSvgRendererBase::ParsePathData(std::string_view d) {
    // A number longer than this is cut, and the rest of its digits is read as the next number.
    constexpr std::size_t kMaxToken = 255;
    TTovikSvgPathCmdList list;
    std::size_t pos = 0;
    while (pos < d.size()) {
        while (pos < d.size() && IsSeparator(d[pos]))
            ++pos;
        if (pos >= d.size())
            break;
        // Anything before a command letter is stepped over one character at a time, so numbers
        // that follow no command are lost and the loop still moves on.
        if (!IsCommandLetter(d[pos])) {
            ++pos;
            continue;
        }
        TTovikSvgPathCmd cmd;
        cmd.Command = d[pos++];
        const bool arc = cmd.Command == 'A' || cmd.Command == 'a';
        // Reads numbers until the text ends, the next command begins or a character cannot start a
        // number.
        for (;;) {
            while (pos < d.size() && IsSeparator(d[pos]))
                ++pos;
            if (pos >= d.size() || IsCommandLetter(d[pos]))
                break;
            // The two flags of an arc are single digits and need no separator.
            const std::size_t slot = cmd.Numbers.size() % 7;
            // The slot is the place within the arc's group of seven. In "a5 5 0 0110 10" slots 3
            // and 4 take the 0 and the 1 singly, and the end point is then read as 10 and 10; as
            // an ordinary number "0110" would swallow both flags.
            if (arc && (slot == 3 || slot == 4) && (d[pos] == '0' || d[pos] == '1')) {
                cmd.Numbers.push_back(d[pos] == '1' ? 1.0f : 0.0f);
                ++pos;
                continue;
            }
            const std::size_t start = pos;
            if (d[pos] == '+' || d[pos] == '-')
                ++pos;
            bool seenPoint = false;
            while (pos < d.size() && pos - start < kMaxToken) {
                const char c = d[pos];
                if (TovikIsDigit(c)) {
                    ++pos;
                } else if (c == '.') {
                    // A second point begins a new number, so "1.5.5" reads as 1.5 and .5.
                    if (seenPoint)
                        break;
                    seenPoint = true;
                    ++pos;
                } else if (c == 'e' || c == 'E') {
                    // A sign straight after the exponent letter belongs to the number, while any
                    // other sign ends it: "1e-5" is one number, "1-5" is 1 and -5.
                    ++pos;
                    if (pos < d.size() && pos - start < kMaxToken && (d[pos] == '+' || d[pos] == '-'))
                        ++pos;
                } else {
                    break;
                }
            }
            // No character was taken, so staying would loop forever. The outer loop steps over the
            // character and goes on to the next command.
            if (pos == start)
                break;
            cmd.Numbers.push_back(SvgStrToFloat(d.substr(start, pos - start)));
        }
        // Added even without numbers, as close path has none.
        list.push_back(std::move(cmd));
    }
    return list;
}

// Turns the commands into absolute moves, lines and cubic curves for the Emit methods. It carries
// the current point, the start of the subpath and the last control points from command to command,
// since relative and shortened forms depend on them.
void TTovikSvgRendererBase::EmitPathCommands(const TTovikSvgPathCmdList& list) {
    float curX = 0, curY = 0, startX = 0, startY = 0;
    // Meaningful only while the previous command is of the same family; the tests on previous
    // guard each use.
    float lastCubicX = 0, lastCubicY = 0, lastQuadX = 0, lastQuadY = 0;
    char previous = 0;
    for (const TTovikSvgPathCmd& cmd : list) {
        const char letter = cmd.Command;
        const bool relative = std::islower(static_cast<unsigned char>(letter)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        const TTovikSingleArray& n = cmd.Numbers;
        if (upper == 'Z') {
            EmitClosePath();
            curX = startX;
            curY = startY;
            previous = letter;
            continue;
        }
        const std::size_t group = GroupSize(upper);
        // A group that is not complete is skipped, and with it a command that has too few numbers.
        for (std::size_t g = 0; g + group <= n.size(); g += group) {
            const float ox = relative ? curX : 0;
            const float oy = relative ? curY : 0;
            switch (upper) {
            case 'M':
            case 'L': {
                const float x = n[g] + ox;
                const float y = n[g + 1] + oy;
                // Further pairs after a move are lines: "M0 0 10 0" moves to the origin and draws
                // to (10, 0). The start that a close returns to stays the first pair.
                if (upper == 'M' && g == 0) {
                    EmitMoveTo(x, y);
                    startX = x;
                    startY = y;
                } else {
                    EmitLineTo(x, y);
                }
                curX = x;
                curY = y;
                break;
            }
            case 'H':
                curX = n[g] + ox;
                EmitLineTo(curX, curY);
                break;
            case 'V':
                curY = n[g] + oy;
                EmitLineTo(curX, curY);
                break;
            case 'C':
            case 'S': {
                // An S that does not follow a C or S uses the current point as its first control
                // point.
                float x1 = curX, y1 = curY;
                std::size_t i = g;
                if (upper == 'C') {
                    x1 = n[i++] + ox;
                    y1 = n[i++] + oy;
                } else if (std::string_view("CScs").find(previous) != std::string_view::npos && previous != 0) {
                    // Mirrors the last control point about the current point, so that the curves
                    // join smoothly: with the current point (10, 0) and the control point (8, 5)
                    // it is (12, -5).
                    x1 = 2 * curX - lastCubicX;
                    y1 = 2 * curY - lastCubicY;
                }
                // The index stands after the first control point for C and at the start of the
                // group for S, so the same reads serve both.
                const float x2 = n[i] + ox, y2 = n[i + 1] + oy;
                const float x = n[i + 2] + ox, y = n[i + 3] + oy;
                EmitCurveTo(x1, y1, x2, y2, x, y);
                lastCubicX = x2;
                lastCubicY = y2;
                curX = x;
                curY = y;
                // Set within the loop, because a second group of the same S has to mirror the
                // first. After an L, the first group finds L here and the second finds S.
                if (upper == 'S')
                    previous = letter;
                break;
            }
            case 'Q':
            case 'T': {
                // A T that follows neither Q nor T keeps the current point as its control point,
                // which makes a straight line.
                float qx = curX, qy = curY;
                std::size_t i = g;
                if (upper == 'Q') {
                    qx = n[i++] + ox;
                    qy = n[i++] + oy;
                } else if (std::string_view("QTqt").find(previous) != std::string_view::npos && previous != 0) {
                    qx = 2 * curX - lastQuadX;
                    qy = 2 * curY - lastQuadY;
                }
                const float x = n[i] + ox, y = n[i + 1] + oy;
                // The cubic curve equal to a quadratic one has its control points two thirds of
                // the way from each end to the quadratic's. From (0, 0) by (3, 3) to (6, 0) they
                // are (2, 2) and (4, 2).
                EmitCurveTo(curX + 2.0f / 3 * (qx - curX), curY + 2.0f / 3 * (qy - curY), x + 2.0f / 3 * (qx - x),
                            y + 2.0f / 3 * (qy - y), x, y);
                // For a T this stores the mirrored point, so a run of T commands mirrors each time
                // from the one before.
                lastQuadX = qx;
                lastQuadY = qy;
                curX = x;
                curY = y;
                if (upper == 'T')
                    previous = letter;
                break;
            }
            case 'A': {
                const float x = n[g + 5] + ox, y = n[g + 6] + oy;
                ArcToBezier(curX, curY, n[g], n[g + 1], n[g + 2], n[g + 3] != 0, n[g + 4] != 0, x, y);
                // The current point is the end point as written, not the last one computed for the
                // arc, so rounding does not build up. It also moves when the arc emitted nothing.
                curX = x;
                curY = y;
                break;
            }
            default:
                break;
            }
        }
        // S and T have set it group by group in the loop above; the other commands need it only
        // once they are done.
        if (upper != 'S' && upper != 'T')
            previous = letter;
    }
}

// Gives the cost that ChargeSegments is asked for, without working out any curve. An arc counts as
// 4, the most curves ArcToBezier emits for one, so the count may be above what is drawn but not
// below: an A with 14 numbers counts 8, an L with six counts 3 and a close counts 1.
int64_t TTovikSvgRendererBase::CountPathSegments(const TTovikSvgPathCmdList& list) {
    int64_t count = 0;
    for (const TTovikSvgPathCmd& cmd : list) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd.Command)));
        const std::size_t group = GroupSize(upper);
        if (group == 0)
            ++count;
        else
            count += static_cast<int64_t>(cmd.Numbers.size() / group) * (upper == 'A' ? 4 : 1);
    }
    return count;
}

// While OutlineSink is set the segment is recorded there, otherwise it goes to the back-end. The
// same shape and path code therefore serves both drawing and the collecting of clip outlines; the
// other Emit methods switch in the same way.
void TTovikSvgRendererBase::EmitMoveTo(float x, float y) {
    if (OutlineSink != nullptr)
        OutlineSink->push_back({TTovikSvgPathSegment::pkMove, x, y, 0, 0, 0, 0});
    else
        DoMoveTo(x, y);
}

void TTovikSvgRendererBase::EmitLineTo(float x, float y) {
    if (OutlineSink != nullptr)
        OutlineSink->push_back({TTovikSvgPathSegment::pkLine, x, y, 0, 0, 0, 0});
    else
        DoLineTo(x, y);
}

void TTovikSvgRendererBase::EmitCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (OutlineSink != nullptr)
        OutlineSink->push_back({TTovikSvgPathSegment::pkCurve, x1, y1, x2, y2, x3, y3});
    else
        DoCurveTo(x1, y1, x2, y2, x3, y3);
}

void TTovikSvgRendererBase::EmitClosePath() {
    if (OutlineSink != nullptr)
        OutlineSink->push_back({TTovikSvgPathSegment::pkClose, 0, 0, 0, 0, 0, 0});
    else
        DoClosePath();
}

// Walks the commands like EmitPathCommands but draws nothing, and keeps just the points that the
// marker positions and angles in RenderPath need.
void TTovikSvgRendererBase::ComputePathStats(const TTovikSvgPathCmdList& list, TTovikSvgPathStats& stats) {
    stats = TTovikSvgPathStats();
    float curX = 0, curY = 0, startX = 0, startY = 0;
    // On a straight piece the point before the end is the old current point, so it must be saved
    // before the current point moves. The first target is recorded once for the whole path.
    const auto straight = [&](float x, float y) {
        stats.LastX = curX;
        stats.LastY = curY;
        if (!stats.Valid) {
            stats.FirstX = x;
            stats.FirstY = y;
            stats.Valid = true;
        }
        curX = x;
        curY = y;
    };
    // On a curve the control points take the place of the neighbouring points, because the curve
    // leaves and arrives along them.
    const auto curve = [&](float x1, float y1, float x2, float y2, float x, float y) {
        if (!stats.Valid) {
            stats.FirstX = x1;
            stats.FirstY = y1;
            stats.Valid = true;
        }
        stats.LastX = x2;
        stats.LastY = y2;
        curX = x;
        curY = y;
    };
    for (std::size_t index = 0; index < list.size(); ++index) {
        const TTovikSvgPathCmd& cmd = list[index];
        const bool relative = std::islower(static_cast<unsigned char>(cmd.Command)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd.Command)));
        const TTovikSingleArray& n = cmd.Numbers;
        if (upper == 'Z') {
            // A close draws a line only if the current point is elsewhere. Counting one of no
            // length would make the last point equal the end and lose the direction of the segment
            // before it.
            if (curX != startX || curY != startY)
                straight(startX, startY);
            continue;
        }
        const std::size_t group = GroupSize(upper);
        for (std::size_t g = 0; g + group <= n.size(); g += group) {
            const float ox = relative ? curX : 0;
            const float oy = relative ? curY : 0;
            switch (upper) {
            case 'M':
                if (g == 0) {
                    curX = startX = n[g] + ox;
                    curY = startY = n[g + 1] + oy;
                    // Later moves begin new subpaths but leave the start of the whole path, where
                    // the start marker goes, alone.
                    if (index == 0) {
                        stats.StartX = curX;
                        stats.StartY = curY;
                    }
                } else {
                    straight(n[g] + ox, n[g + 1] + oy);
                }
                break;
            case 'L':
            case 'T':
                straight(n[g] + ox, n[g + 1] + oy);
                break;
            case 'H':
                straight(n[g] + ox, curY);
                break;
            case 'V':
                straight(curX, n[g] + oy);
                break;
            case 'C':
                curve(n[g] + ox, n[g + 1] + oy, n[g + 2] + ox, n[g + 3] + oy, n[g + 4] + ox, n[g + 5] + oy);
                break;
            case 'Q':
            case 'S':
                curve(n[g] + ox, n[g + 1] + oy, n[g] + ox, n[g + 1] + oy, n[g + 2] + ox, n[g + 3] + oy);
                break;
            case 'A':
                straight(n[g + 5] + ox, n[g + 6] + oy);
                break;
            default:
                break;
            }
        }
    }
    stats.EndX = curX;
    stats.EndY = curY;
}

// Converts the arc from its end points to a centre, a start angle and a sweep, then emits one
// cubic curve for each quarter turn or less. Arcs that cannot be computed become a straight line
// or nothing. The work is done in double, because the squares and differences would lose too much
// in single precision.
void TTovikSvgRendererBase::ArcToBezier(float x1f, float y1f, float rxf, float ryf, float anglef, bool largeArc,
                                        bool sweep, float x2f, float y2f) {
    constexpr double kHuge = 1e9;
    const double x1 = x1f, y1 = y1f, x2 = x2f, y2 = y2f, angle = anglef;
    double rx = rxf, ry = ryf;
    // The comparison is negated so that NaN counts as huge too.
    const auto huge = [](double v) { return !(std::fabs(v) <= kHuge); };
    if (huge(x1) || huge(y1) || huge(x2) || huge(y2) || huge(rx) || huge(ry) || huge(angle)) {
        // Falls back to a line if at least the end point is usable; otherwise nothing is emitted.
        if (!huge(x2) && !huge(y2))
            EmitLineTo(x2f, y2f);
        return;
    }
    // End points that coincide leave the ellipse undetermined, so the arc is left out.
    if (std::fabs(x2 - x1) < 0.001 && std::fabs(y2 - y1) < 0.001)
        return;
    // The sign of a radius does not matter. One near 0 makes the arc a line, which also keeps the
    // divisions below away from 0.
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx < 0.001 || ry < 0.001) {
        EmitLineTo(x2f, y2f);
        return;
    }
    const double phi = angle * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx2 = (x1 - x2) / 2;
    const double dy2 = (y1 - y2) / 2;
    // Half the chord, turned into the ellipse's own axes. Seen from the middle of the chord this
    // is the start point, and its negative is the end point.
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;
    // Radii too small for the end points grow until the arc fits.
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // From (0, 0) to (40, 0) with radii of 10 the half chord is 20 and lambda is 400 / 100 = 4, so
    // both radii are doubled to 20 and just reach.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double d = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    if (d <= 0) {
        EmitLineTo(x2f, y2f);
        return;
    }
    // Rounding can push the numerator slightly below 0, above all after the radii were enlarged,
    // and the square root would then be NaN. At 0 the centre lies in the middle of the chord.
    double f = std::sqrt(std::max(0.0, (rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p) / d));
    // Two ellipses pass through both points, and the flags pick the centre. From (0, 0) to (10,
    // 10) with radii of 10 and the small arc, f is 1 and the centre (0, 10) with sweep set;
    // without sweep f is -1 and the centre (10, 0).
    if (largeArc == sweep)
        f = -f;
    const double cxp = f * rx * y1p / ry;
    const double cyp = -f * ry * x1p / rx;
    // Turns the centre back by the rotation and moves it from the middle of the chord to its place
    // in the path.
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;

    // The vectors from the centre to the start and to the end, scaled so that the ellipse becomes
    // the unit circle. In the example with the centre (0, 10) they are (0, -1) and (1, 0).
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    // The lower bounds prevent a division by 0, and the clamps below keep a rounded cosine just
    // beyond 1 from turning acos into NaN.
    const double lenU = std::max(std::sqrt(ux * ux + uy * uy), 0.0001);
    const double lenUV = std::max(std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy), 0.0001);
    double theta1 = std::acos(std::clamp(ux / lenU, -1.0, 1.0));
    // acos gives only 0 to 180 degrees; the sign comes from the y part here and from the cross
    // product for delta. In the example theta1 is -90 degrees and delta 90.
    if (uy < 0)
        theta1 = -theta1;
    double delta = std::acos(std::clamp((ux * vx + uy * vy) / lenUV, -1.0, 1.0));
    if (ux * vy - uy * vx < 0)
        delta = -delta;
    // Adding or taking off a full turn makes the arc run the way the flag asks while ending at the
    // same point: -90 degrees with sweep becomes 270.
    if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    else if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;

    // One curve covers at most 90 degrees, where the cubic still fits closely: 270 degrees take
    // three. The lower bound of 1 keeps the division below defined when delta is 0.
    const double segments = std::max(1.0, std::ceil(std::fabs(delta) / (std::numbers::pi / 2)));
    const double step = delta / segments;
    // The length of the control arms on the unit circle. For a quarter turn it is 4/3 * tan(22.5
    // degrees) = 0.5523, the same value as kCircle.
    const double t = 4.0 / 3 * std::tan(step / 4);
    // Has to come before the first curve, so that the fallback line never follows a half drawn
    // arc. The test on segments is negated to catch NaN, which must not be converted to the loop's
    // int bound.
    if (std::isnan(cx) || std::isnan(cy) || std::isnan(theta1) || std::isnan(t) || std::fabs(cx) > kHuge ||
        std::fabs(cy) > kHuge || !(segments <= 4)) {
        EmitLineTo(x2f, y2f);
        return;
    }
    // Takes a point of the unit circle to the path: scaled by the radii, turned by the rotation
    // and moved to the centre.
    const auto point = [&](double p, double q, float& x, float& y) {
        x = static_cast<float>(cx + rx * cosPhi * p - ry * sinPhi * q);
        y = static_cast<float>(cy + rx * sinPhi * p + ry * cosPhi * q);
    };
    for (int i = 0; i < static_cast<int>(segments); ++i) {
        const double a1 = theta1 + i * step;
        const double a2 = a1 + step;
        float c1x, c1y, c2x, c2y, ex, ey;
        // The tangent at an angle a is (-sin a, cos a). The first control point lies t along it
        // from the start of the piece, the second t back from its end.
        point(std::cos(a1) - t * std::sin(a1), std::sin(a1) + t * std::cos(a1), c1x, c1y);
        point(std::cos(a2) + t * std::sin(a2), std::sin(a2) - t * std::cos(a2), c2x, c2y);
        point(std::cos(a2), std::sin(a2), ex, ey);
        EmitCurveTo(c1x, c1y, c2x, c2y, ex, ey);
    }
}

// --- Markers ---

void TTovikSvgRendererBase::RenderMarkers(const TDOMElement*, const TTovikSvgState& state, float x0, float y0, float x1,
                                          float y1, float startAngle, float endAngle) {
    if (state.MarkerStart.empty() && state.MarkerMid.empty() && state.MarkerEnd.empty())
        return;
    const float strokeWidth = state.StrokeWidth;
    // The start marker takes the first point and the start angle, the end marker the last point
    // and the end angle. A value from which no id can be read draws nothing.
    if (!state.MarkerStart.empty())
        if (const std::string id = ExtractUrlId(state.MarkerStart); !id.empty())
            RenderMarkerAt(id, state, true, x0, y0, startAngle, strokeWidth);
    if (!state.MarkerEnd.empty())
        if (const std::string id = ExtractUrlId(state.MarkerEnd); !id.empty())
            RenderMarkerAt(id, state, false, x1, y1, endAngle, strokeWidth);
}

void TTovikSvgRendererBase::RenderMarkerAt(const std::string& id, const TTovikSvgState& state, bool isStart, float x,
                                           float y, float angle, float strokeWidth) {
    const auto found = IdMap.find(id);
    // An id that belongs to another kind of element is ignored.
    if (id.empty() || found == IdMap.end() || TagOf(found->second) != "marker")
        return;
    const TDOMElement* marker = found->second;
    // The shapes in a marker can carry markers themselves, even the same one, so the nesting has
    // to be limited.
    if (MarkerDepth >= kSvgMaxMarkerDepth)
        return;
    // Markers drawn inside marker content use up the element budget like the content itself.
    if (MarkerDepth > 0) {
        if (ElementBudget <= 0)
            return;
        --ElementBudget;
    }
    const float mw = ParseSvgFloat(GetAttr(marker, "markerWidth", "3"));
    const float mh = ParseSvgFloat(GetAttr(marker, "markerHeight", "3"));
    const float refX = ParseSvgFloat(GetAttr(marker, "refX", "0"));
    const float refY = ParseSvgFloat(GetAttr(marker, "refY", "0"));
    // Without orient a marker is not turned (SVG 1.1, section 11.6.2: the initial value is 0).
    const std::string orient = GetAttr(marker, "orient", "0");
    const std::string units = GetAttr(marker, "markerUnits", "strokeWidth");
    const std::string viewBox = GetAttr(marker, "viewBox", "");
    float vx, vy, vw, vh;
    ParseViewBox(viewBox, vx, vy, vw, vh);
    float sx = 1, sy = 1;
    // Without a viewBox of positive size the scale stays 1 and the marker's content keeps its own
    // units.
    if (!viewBox.empty() && vw > 0 && vh > 0) {
        sx = mw / vw;
        sy = mh / vh;
    }

    // The factors act on the content from the last one back. The reference point is first taken
    // relative to the viewBox and scaled, then shifted onto the origin; only after that do the
    // stroke scale, the rotation and the move to (x, y) apply. The marker therefore grows and
    // turns about its reference point.
    TTovikMatrix m = TTovikMatrix::CreateTranslate(x, y);
    // With auto-start-reverse only the start marker is turned by a further half turn: a path
    // leaving at 30 degrees gives 210.
    if (orient == "auto" || orient == "auto-start-reverse")
        m = m.Multiply(TTovikMatrix::CreateRotate(isStart && orient == "auto-start-reverse" ? angle + 180 : angle));
    // Sizes count in stroke widths by default, so a length of 3 under a stroke of width 2 is drawn
    // as 6.
    if (units == "strokeWidth")
        m = m.Multiply(TTovikMatrix::CreateScale(strokeWidth, strokeWidth));
    m = m.Multiply(TTovikMatrix::CreateTranslate(-(refX - vx) * sx, -(refY - vy) * sy))
            .Multiply(TTovikMatrix::CreateScale(sx, sy))
            .Multiply(TTovikMatrix::CreateTranslate(-vx, -vy));

    // Every early return lies above this line, so the save is matched by the restore at the end.
    DoSaveState();
    DoSetTransform(Finite(m));
    // The marker's content paints with the decorated element's colours as context-fill and
    // context-stroke; a paint server gives no context colour.
    struct TContextSave {
        // Holds the values of the surrounding element and puts them back when the block ends, so
        // that markers nested in markers each see their own context colours. The destructor also
        // lowers MarkerDepth, which makes the increment below part of the same pair.
        TTovikSvgRendererBase& Renderer;
        TTovikWebColor Fill, Stroke;
        bool HasFill, HasStroke;
        ~TContextSave() {
            Renderer.ContextFill = Fill;
            Renderer.ContextStroke = Stroke;
            Renderer.HasContextFill = HasFill;
            Renderer.HasContextStroke = HasStroke;
            --Renderer.MarkerDepth;
        }
    };
    {
        // Has to be built before the assignments below, as it copies the old values.
        const TContextSave saved{*this, ContextFill, ContextStroke, HasContextFill, HasContextStroke};
        ContextFill = state.FillColor;
        ContextStroke = state.StrokeColor;
        HasContextFill = state.HasFill && state.FillRef.empty();
        HasContextStroke = state.HasStroke && state.StrokeRef.empty();
        ++MarkerDepth;
        // The content inherits from the document's root, not from the decorated element.
        const auto markerState = std::make_unique<TTovikSvgState>(InheritState(marker, RootState));
        RenderGroup(marker, *markerState);
    }
    DoRestoreState();
}

// --- Clip paths and masks ---

void TTovikSvgRendererBase::ApplyClipPath(const TDOMElement* node) {
    // A clip path is found by id, so without any ids there is nothing to look up; while measuring,
    // clips are not applied at all.
    if (IdMap.empty() || Measuring)
        return;
    const std::string ref = GetAttr(node, "clip-path", "");
    if (ref.empty())
        return;
    const std::string id = ExtractUrlId(ref);
    const auto found = IdMap.find(id);
    if (id.empty() || found == IdMap.end())
        return;
    // Content beyond the budget leaves the element unclipped: drawing too much is the lesser harm
    // than hiding ordinary content behind a clip that lost its outline.
    if (!EmitClipContent(found->second))
        return;
    // Also when nothing was emitted: an empty clip path hides the element.
    DoClipPath(false);
}

void TTovikSvgRendererBase::ApplyMask(const TDOMElement* node, bool& pushed) {
    // Tells the caller whether DoBeginMask was called; it stays false for a clip by outline and
    // when there is no usable mask.
    pushed = false;
    if (IdMap.empty() || Measuring)
        return;
    std::string ref = GetAttr(node, "mask", "");
    // The style is consulted only when the attribute is empty.
    if (ref.empty())
        ref = ParseStyleAttribute(ResolveNodeStyle(node), "mask");
    const auto found = IdMap.find(ExtractUrlId(ref));
    if (ref.empty() || found == IdMap.end() || TagOf(found->second) != "mask")
        return;
    const TDOMElement* mask = found->second;

    // An image (or a use of one) makes an image mask.
    const TDOMElement* image = nullptr;
    // Looks only at the mask's direct children and stops at the first image; hidden children do
    // not count.
    for (const TDOMNode* child = mask->FirstChild(); child != nullptr && image == nullptr;
         child = child->NextSibling()) {
        if (child->NodeType != kDomElementNode)
            continue;
        const auto* element = static_cast<const TDOMElement*>(child);
        if (IsDisplayNone(element) || DeclaredVisibility(*this, element) == 1)
            continue;
        if (element->TagName == "image") {
            image = element;
        } else if (element->TagName == "use") {
            const std::string href = GetHref(element);
            if (const auto target = href.starts_with('#') ? IdMap.find(href.substr(1)) : IdMap.end();
                target != IdMap.end() && TagOf(target->second) == "image")
                image = target->second;
        }
    }
    if (const std::string href = GetHref(image); !href.empty()) {
        const float x = ParseSvgLength(GetAttr(image, "x", "0"), ViewportWidth);
        const float y = ParseSvgLength(GetAttr(image, "y", "0"), ViewportHeight);
        const float w = ParseSvgLength(GetAttr(image, "width", "0"), ViewportWidth);
        const float h = ParseSvgLength(GetAttr(image, "height", "0"), ViewportHeight);
        // A mask is begun only for an image with an area, and pushed is set together with it so
        // that the two cannot disagree.
        if (w > 0 && h > 0) {
            DoBeginMask(href, x, y, w, h);
            pushed = true;
        }
        return;
    }

    // A mask of shapes clips to their outline with the even-odd rule. A mask without any shape is
    // transparent and hides the element, as an empty clip path does; content beyond the budget
    // leaves the element unmasked.
    if (EmitClipContent(mask))
        DoClipPath(true);
}

bool TTovikSvgRendererBase::EmitClipContent(const TDOMElement* container) {
    // The outline is built once per rendering: a clip path shared by thousands of elements costs
    // its content once, and applying it again costs only its segments. An outline the budgets could
    // not cover is remembered too, so that it is not tried again; it spends only the clip content's
    // own budget, never the one of the elements drawn later.
    const auto [found, added] = ClipOutlines.try_emplace(container);
    TTovikSvgClipOutline& outline = found->second;
    // Percentages in the clip content depend on the viewport, so an outline built for another size
    // is built again and replaces the old one.
    if (added || outline.ViewportWidth != ViewportWidth || outline.ViewportHeight != ViewportHeight) {
        outline.Segments.clear();
        outline.ViewportWidth = ViewportWidth;
        outline.ViewportHeight = ViewportHeight;
        // Puts the previous sink back and clears the hidden flag however the block is left. If the
        // sink stayed set, later shapes would be recorded instead of drawn.
        struct TSink {
            TTovikSvgRendererBase& Renderer;
            TTovikSvgOutline* Saved;
            ~TSink() {
                Renderer.OutlineSink = Saved;
                Renderer.ClipHidden = false;
            }
        } sink{*this, OutlineSink};
        // From here on the Emit methods record into the outline, so the same geometry code runs as
        // for drawing.
        OutlineSink = &outline.Segments;
        // Raised during the walk by whichever step runs out of budget and read once after it.
        ClipBudgetSpent = false;
        // The children inherit the visibility of the container, so it is set before the first of
        // them is visited.
        ClipHidden = DeclaredVisibility(*this, container) == 1;
        for (const TDOMNode* child = container->FirstChild(); child != nullptr; child = child->NextSibling()) {
            if (child->NodeType != kDomElementNode)
                continue;
            const auto* element = static_cast<const TDOMElement*>(child);
            TTovikMatrix t;
            NodeTransform(element, t);
            EmitShapeGeometry(element, t);
        }
        // One shape left out spoils the whole outline, since a clip with a part missing would hide
        // content. The partial segments are then dropped, as they will not be replayed.
        outline.Usable = !ClipBudgetSpent;
        if (!outline.Usable)
            TTovikSvgOutline().swap(outline.Segments);
    }
    // Every application pays for its segments again, before the first one is sent, so a refusal
    // leaves no half outline in the back-end.
    if (!outline.Usable || !ChargeSegments(static_cast<int64_t>(outline.Segments.size())))
        return false;
    // Uses the Do methods, not the Emit ones, because the recorded segments are already mapped and
    // go straight to the back-end.
    for (const TTovikSvgPathSegment& segment : outline.Segments) {
        switch (segment.Kind) {
        case TTovikSvgPathSegment::pkMove:
            DoMoveTo(segment.X1, segment.Y1);
            break;
        case TTovikSvgPathSegment::pkLine:
            DoLineTo(segment.X1, segment.Y1);
            break;
        case TTovikSvgPathSegment::pkCurve:
            DoCurveTo(segment.X1, segment.Y1, segment.X2, segment.Y2, segment.X3, segment.Y3);
            break;
        case TTovikSvgPathSegment::pkClose:
            DoClosePath();
            break;
        }
    }
    // True for an outline without segments too; the callers then clip to nothing, which hides the
    // element.
    return true;
}

namespace {

// The outline of one shape of clip or mask content. Kept out of EmitShapeGeometry, which recurses
// through groups and uses, so that the recursion's frames stay small.
[[gnu::noinline]] void EmitShapeOutline(TTovikSvgRendererBase& r, const TDOMElement* node, const TTovikMatrix& m) {
    using R = TTovikSvgRendererBase;
    // Keeps a pointer to m, which the caller holds for the whole call.
    TOutline outline(r, &m);
    const std::string_view tag = node->TagName;
    if (tag == "path") {
        const TTovikSvgShapeData& data = r.ShapeData(node, "d");
        if (data.Empty)
            return;
        // Raising the flag makes EmitClipContent discard the outline as a whole instead of using
        // it without this path.
        if (!r.ChargeSegments(data.Segments)) {
            r.ClipBudgetSpent = true;
            return;
        }
        // Unmapped commands are emitted as they stand. Otherwise a copy is rewritten, because the
        // shape's data is shared and has to stay in its own coordinates.
        if (IsIdentity(m)) {
            r.EmitPathCommands(data.Commands);
        } else {
            TTovikSvgPathCmdList list = data.Commands;
            TransformPathCommands(list, m);
            r.EmitPathCommands(list);
        }
    } else if (tag == "rect") {
        const float x = R::ParseSvgLength(r.GetAttr(node, "x", "0"), r.ViewportWidth);
        const float y = R::ParseSvgLength(r.GetAttr(node, "y", "0"), r.ViewportHeight);
        const float w = R::ParseSvgLength(r.GetAttr(node, "width", "0"), r.ViewportWidth);
        const float h = R::ParseSvgLength(r.GetAttr(node, "height", "0"), r.ViewportHeight);
        float rx = R::ParseSvgLength(r.GetAttr(node, "rx", "0"), r.ViewportWidth);
        float ry = R::ParseSvgLength(r.GetAttr(node, "ry", "0"), r.ViewportHeight);
        if (rx > 0 && ry == 0)
            ry = rx;
        if (ry > 0 && rx == 0)
            rx = ry;
        // The check also upholds what Rect needs for clamping its radii.
        if (w > 0 && h > 0)
            outline.Rect(x, y, w, h, rx, ry);
    } else if (tag == "circle" || tag == "ellipse") {
        const float cx = R::ParseSvgLength(r.GetAttr(node, "cx", "0"), r.ViewportWidth);
        const float cy = R::ParseSvgLength(r.GetAttr(node, "cy", "0"), r.ViewportHeight);
        float rx, ry;
        if (tag == "circle") {
            rx = ry = R::ParseSvgLength(r.GetAttr(node, "r", "0"), r.PctDiagonal());
        } else {
            rx = R::ParseSvgLength(r.GetAttr(node, "rx", "0"), r.ViewportWidth);
            ry = R::ParseSvgLength(r.GetAttr(node, "ry", "0"), r.ViewportHeight);
        }
        if (rx > 0 && ry > 0) {
            outline.Ellipse(cx, cy, rx, ry);
            // Ellipse leaves its outline open, so it is closed here, where it stands for an area.
            outline.Close();
        }
    } else if (tag == "polygon" || tag == "polyline") {
        // Only the area counts here, so a polyline is closed too.
        const TTovikSingleArray& points = r.ShapeData(node, "points").Points;
        if (points.size() < 4)
            return;
        // The same price as in RenderPolyline: one for each point and one for the close.
        if (!r.ChargeSegments(static_cast<int64_t>(points.size() / 2) + 1)) {
            r.ClipBudgetSpent = true;
            return;
        }
        outline.Points(points);
        outline.Close();
    }
}

// The element a use inside clip or mask content names; null when there is none.
[[gnu::noinline]] const TDOMElement* UseTarget(const TTovikSvgRendererBase& r, const TDOMElement* node) {
    // Only references within the document are followed.
    const std::string href = r.GetHref(node);
    if (!href.starts_with('#'))
        return nullptr;
    const auto found = r.IdMap.find(href.substr(1));
    return found == r.IdMap.end() ? nullptr : found->second;
}

} // namespace

// Walks groups and uses recursively and passes the shapes it meets to EmitShapeOutline, with m as
// the product of the transforms on the way down. Visibility and use depth are kept in members and
// restored on return, so siblings do not affect each other.
void TTovikSvgRendererBase::EmitShapeGeometry(const TDOMElement* node, const TTovikMatrix& m) {
    if (node == nullptr)
        return;
    const std::string_view tag = node->TagName;
    // Cuts off everything below the element, unlike visibility, which a descendant can turn on
    // again.
    if (IsDisplayNone(node))
        return;
    // Use elements inside clip and mask content fan out like use elsewhere: every element reached
    // through one counts one unit against the clip content's budget of the rendering.
    if (ClipUseDepth > 0) {
        // Marks the outline as incomplete, so that EmitClipContent throws it away.
        if (ClipBudget <= 0) {
            ClipBudgetSpent = true;
            return;
        }
        --ClipBudget;
    }
    // visibility is inherited: a hidden group may hold a visible shape.
    struct THidden {
        // Saves the flag and restores it at every way out, so the element's own visibility reaches
        // its descendants but not its siblings.
        bool& Hidden;
        bool Saved;
        ~THidden() { Hidden = Saved; }
    } hidden{ClipHidden, ClipHidden};
    // With no declaration (-1) the inherited flag stays as it is.
    if (const int visibility = DeclaredVisibility(*this, node); visibility >= 0)
        ClipHidden = visibility == 1;
    if (tag == "g") {
        for (const TDOMNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
            if (child->NodeType != kDomElementNode)
                continue;
            const auto* element = static_cast<const TDOMElement*>(child);
            TTovikMatrix t;
            // The parent's matrix comes first, so the child's transform acts within the parent's
            // coordinates; a child without a transform takes m unchanged.
            EmitShapeGeometry(element, NodeTransform(element, t) ? Finite(m.Multiply(t)) : m);
        }
    } else if (tag == "use") {
        // Ends a use that leads back to itself, directly or through a group.
        if (ClipUseDepth >= kSvgMaxUseDepth)
            return;
        if (const TDOMElement* target = UseTarget(*this, node)) {
            struct TDepth {
                int32_t& Depth;
                // Raises the depth before the target is visited, so that the target already counts
                // against the budget, and lowers it again on leaving the block.
                explicit TDepth(int32_t& depth) : Depth(++depth) {}
                ~TDepth() { --Depth; }
            } depth(ClipUseDepth);
            EmitShapeGeometry(target, m);
        }
    } else if (!ClipHidden) {
        // The hidden flag is tested for shapes alone; groups and uses are walked all the same.
        EmitShapeOutline(*this, node, m);
    }
}

void TTovikSvgRendererBase::EmitBezierEllipse(float cx, float cy, float rx, float ry) {
    // The points are not mapped, but they still pass through the Emit methods.
    TOutline(*this, nullptr).Ellipse(cx, cy, rx, ry);
}
