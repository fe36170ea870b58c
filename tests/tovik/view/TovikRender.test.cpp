// tovik-render as its users run it: SVG files under tests/fixtures/view/svg rendered to PNG and
// compared with the reference pictures beside them (TOVIK_REBASELINE=1 rewrites those), HTML pages
// with their images, the picture's size, and the exit status for bad input and usage.
#include "ReferenceImage.h"
#include "TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A fresh folder for the tool's output, removed with the fixture.
class TovikRender : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tovik-render-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Runs tovik-render with the arguments; answers its exit status (-1 when it did not exit
    // normally) and leaves its standard output in Output.
    int Run(const std::vector<std::string>& args) {
        const std::string outPath = Path("stdout.txt");
        std::vector<char*> argv{const_cast<char*>(TOVIK_RENDER_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, TOVIK_RENDER_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        std::ifstream in(outPath);
        Output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WEXITSTATUS(status);
    }

    // Writes an SVG file into the output folder and answers its path.
    std::string WriteSvg(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name)) << text;
        return Path(name);
    }

    std::string Output;

private:
    std::string m_folder;
};

std::string SvgFixture(const std::string& name) {
    return FixturesDir() + "/view/svg/" + name;
}

// Gradients (linear, radial with a focus, a transformed one and a gradient stroke), a pattern
// in user space and one in bounding-box units, a clip path and an image mask, markers and arc
// paths, stroke styles, dashes, transforms and group opacity, images named relative to the SVG
// file (raster and SVG, also inside a pattern), which the tool finds from any working folder, text
// runs (on their baseline, a tspan, stroked text, anchors, letter spacing, a rotated run), and paint
// details: masks by luminance times alpha, an SVG picture as a mask, SVG's miter limit, square caps
// on sub-paths of length 0, a blend mode under opacity, a radial gradient of radius 0 and a
// user-space gradient across the viewport.
TEST_F(TovikRender, RendersTheFixturesLikeTheirReferences) {
    for (const char* name : {"gradients", "pattern", "clip-mask", "markers-arcs", "strokes-transforms", "images",
                             "text", "paint-details"}) {
        SCOPED_TRACE(name);
        const std::string out = Path(std::string(name) + ".png");
        ASSERT_EQ(Run({SvgFixture(std::string(name) + ".svg"), out}), 0);
        const TRasterImage picture = ReadPngFile(out);
        ASSERT_GT(picture.Width, 0);
        EXPECT_TRUE(MatchesReference(picture, SvgFixture(std::string(name) + ".png"), std::string("svg-") + name));
    }
}

// Small pages drawn at 320 x 240 with the pinned fonts: borders (styles, radii) and backgrounds
// (colours, gradients, a tiled image, a clip box), floats with text around them, text (fonts,
// styles, alignment, lists, sub- and superscripts), images named relative to the page (one with an
// escape in its name, one missing), a linked sheet whose image is named relative to the sheet,
// a web font: DejaVu Sans Mono under a made-up family, read from a "file:" URL; replaced images (an
// animated GIF's first frame, an SVG file at its size and stretched, a missing image's two-word alt
// under a narrow max-width) and an inline SVG with a linear gradient, a CSS fill and currentColor;
// translucent boxes (crossing a clip, turned, inline, floated, positioned, nested, cut only at the
// sides), each painted in a layer no larger than what it covers.
TEST_F(TovikRender, RendersThePagesLikeTheirReferences) {
    for (const char* name : {"borders-backgrounds", "floats", "text", "image", "linked-sheet", "web-font",
                             "replaced-images", "inline-svg", "opacity"}) {
        SCOPED_TRACE(name);
        const std::string page = FixturesDir() + "/view/html/" + name;
        const std::string out = Path(std::string(name) + ".png");
        ASSERT_EQ(Run({page + ".html", out, "--width", "320", "--height", "240"}), 0);
        const TRasterImage picture = ReadPngFile(out);
        ASSERT_EQ(picture.Width, 320);
        EXPECT_TRUE(MatchesReference(picture, page + ".png", std::string("html-") + name));
    }
}

TEST_F(TovikRender, SizesThePictureFromTheDocumentOrTheOptions) {
    const std::string sized =
        WriteSvg("sized.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80' "
                              "viewBox='0 0 12 8'><rect width='12' height='8' fill='red'/></svg>");
    const std::string viewBoxOnly = WriteSvg("viewbox.svg", "<svg xmlns='http://www.w3.org/2000/svg' "
                                                            "viewBox='0 0 40 30'><rect width='40' height='30'/></svg>");
    const std::string bare = WriteSvg("bare.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    struct TCase {
        std::string input;
        std::vector<std::string> options;
        int32_t width, height;
    } const cases[] = {
        {sized, {}, 120, 80},
        {viewBoxOnly, {}, 40, 30},
        {bare, {}, 300, 150},
        {sized, {"--width", "60"}, 60, 40},
        {sized, {"--height", "20"}, 30, 20},
        {sized, {"--width", "90", "--height", "90"}, 90, 90},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args{c.input, Path("out.png")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(args));
        ASSERT_EQ(Run(args), 0);
        const TRasterImage picture = ReadPngFile(Path("out.png"));
        EXPECT_EQ(picture.Width, c.width);
        EXPECT_EQ(picture.Height, c.height);
    }

    // Both sizes given: the document keeps its ratio and is centred, so the bands above and below
    // it stay transparent. The background is transparent wherever nothing is drawn.
    ASSERT_EQ(Run({sized, Path("out.png"), "--width", "90", "--height", "90"}), 0);
    const TRasterImage fitted = ReadPngFile(Path("out.png"));
    ASSERT_EQ(fitted.Width, 90);
    const auto alpha = [&](int x, int y) { return fitted.Pixels[std::size_t(y) * fitted.Stride + x * 4 + 3]; };
    EXPECT_EQ(alpha(45, 5), 0);
    EXPECT_EQ(alpha(45, 84), 0);
    EXPECT_EQ(alpha(45, 45), 255);
    EXPECT_EQ(fitted.Pixels[std::size_t(45) * fitted.Stride + 45 * 4], 255);
}

TEST_F(TovikRender, RepeatPrintsOnlyTheTime) {
    ASSERT_EQ(Run({SvgFixture("gradients.svg"), Path("out.png"), "--repeat", "2"}), 0);
    EXPECT_THAT(Output, testing::MatchesRegex("seconds=[0-9]+\\.[0-9]{6}\n"));
    EXPECT_EQ(ReadPngFile(Path("out.png")).Width, 120);
}

TEST_F(TovikRender, ExitStatusForBadInputAndUsage) {
    const std::string svg = SvgFixture("gradients.svg");
    // Text that does not begin like SVG is drawn as an HTML page, whatever the file's name.
    const std::string notSvg = WriteSvg("not.svg", "this is no SVG document");
    // A document of ten million pixels a side is more than any picture the canvas makes.
    const std::string huge =
        WriteSvg("huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10000000' height='10000000'/>");
    struct TCase {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{Path("missing.svg"), Path("out.png")}, 1},
        {{FixturesDir(), Path("out.png")}, 1},
        {{"/dev/zero", Path("out.png")}, 1}, // endless: refused once it passes the size limit
        {{notSvg, Path("out.png")}, 0},
        {{huge, Path("out.png")}, 1},
        {{svg, Path("no-such-folder/out.png")}, 1},
        {{svg, Path("")}, 1},
        {{}, 2},
        {{svg}, 2},
        {{svg, Path("out.png"), Path("third.png")}, 2},
        {{svg, Path("out.png"), "--width", "0"}, 2},
        {{svg, Path("out.png"), "--width", "12px"}, 2},
        {{svg, Path("out.png"), "--height", "40000"}, 2},
        {{svg, Path("out.png"), "--repeat", "0"}, 2},
        {{svg, Path("out.png"), "--scale", "2"}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Run(c.args), c.status);
    }
}

// The colour of a pixel of a picture as "#rrggbbaa".
std::string PixelAt(const TRasterImage& picture, int x, int y) {
    const uint8_t* p = &picture.Pixels[std::size_t(y) * picture.Stride + std::size_t(x) * 4];
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return text;
}

// A page is drawn on white in a viewport of 800 x 600 unless told otherwise; --full paints the
// whole page, at least the viewport's height, and cuts a page taller than the largest picture.
TEST_F(TovikRender, DrawsAPageInItsViewportOrWhole) {
    const auto page = [&](const std::string& name, int height) {
        return WriteSvg(name, "<!doctype html><body style='margin:0'><div style='height:" + std::to_string(height) +
                                  "px;background:#00f'></div>");
    };
    const std::string tall = page("tall.html", 1500);
    const std::string short_ = page("short.html", 10);
    const std::string endless = page("endless.html", 40000);
    struct TCase {
        std::vector<std::string> args;
        int32_t width, height;
    } const cases[] = {
        {{tall, Path("out.png")}, 800, 600},
        {{tall, Path("out.png"), "--width", "300", "--height", "200"}, 300, 200},
        {{tall, Path("out.png"), "--full"}, 800, 1500},
        {{short_, Path("out.png"), "--full", "--height", "50"}, 800, 50},
        {{endless, Path("out.png"), "--full", "--width", "10"}, 10, 32767},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ASSERT_EQ(Run(c.args), 0);
        const TRasterImage picture = ReadPngFile(Path("out.png"));
        EXPECT_EQ(picture.Width, c.width);
        EXPECT_EQ(picture.Height, c.height);
    }
    ASSERT_EQ(Run({short_, Path("out.png"), "--width", "40", "--height", "30"}), 0);
    const TRasterImage picture = ReadPngFile(Path("out.png"));
    EXPECT_EQ(PixelAt(picture, 5, 5), "#0000ffff");
    EXPECT_EQ(PixelAt(picture, 5, 20), "#ffffffff");
}

// Images: a relative name resolves in the page's folder whatever the working folder, a "file:"
// URL is read, another scheme is refused and a missing file draws nothing; none stops the page.
TEST_F(TovikRender, PageImagesComeFromItsFolderAndFileUrls) {
    ASSERT_EQ(Run({WriteSvg("red.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
                                       "<rect width='20' height='20' fill='#f00'/></svg>"),
                   Path("red.png")}),
              0);
    const std::string html = WriteSvg(
        "images.html", "<body style='margin:0;line-height:0'><img src=red.png><img src='file://" + Path("red.png") +
                           "'><img src='http://example.invalid/red.png' width=20 height=20>"
                           "<img src=missing.png width=20 height=20><img src=red%2Epng>");
    ASSERT_EQ(Run({html, Path("out.png"), "--width", "100", "--height", "20"}), 0);
    const TRasterImage picture = ReadPngFile(Path("out.png"));
    ASSERT_EQ(picture.Width, 100);
    EXPECT_EQ(PixelAt(picture, 10, 10), "#ff0000ff");
    EXPECT_EQ(PixelAt(picture, 30, 10), "#ff0000ff");
    EXPECT_EQ(PixelAt(picture, 50, 10), "#ffffffff");
    EXPECT_EQ(PixelAt(picture, 70, 10), "#ffffffff");
    EXPECT_EQ(PixelAt(picture, 90, 10), "#ff0000ff");
}

TEST_F(TovikRender, ExitStatusForBadPages) {
    const std::string html = WriteSvg("page.html", "<p>Hello</p>");
    std::string binary = "<p>Hello\x01</p>";
    const std::string binaryPage = WriteSvg("binary.html", binary);
    struct TCase {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{binaryPage, Path("out.png")}, 1},
        {{html, Path("no-such-folder/out.png")}, 1},
        // Too many pixels for the canvas.
        {{html, Path("out.png"), "--width", "32767", "--height", "32767"}, 1},
        {{html, Path("out.png"), "--width", "32767", "--height", "1"}, 0},
        {{html, Path("out.png"), "--height", "0"}, 2},
        {{html, Path("out.png"), "--full", "--width", "32768"}, 2},
        {{html, Path("out.png"), "--repeat", "1"}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Run(c.args), c.status);
    }
    // The empty page is a white picture.
    ASSERT_EQ(Run({WriteSvg("empty.html", ""), Path("out.png"), "--width", "4", "--height", "4"}), 0);
    EXPECT_EQ(PixelAt(ReadPngFile(Path("out.png")), 2, 2), "#ffffffff");
}

} // namespace
