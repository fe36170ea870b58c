// The view core without a display: the cairo canvas paints on an image surface (or the recording
// canvas where the calls matter), timers and the tick clock are fakes the tests step, and the
// host's events arrive as calls.
#include "Tovik.HtmlView.Core.h"

#include "FakeTimers.h"
#include "RecordingCanvas.h"
#include "ReferenceImage.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.Document.h"
#include "Tovik.Engine.h"
#include "Tovik.Handles.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.RenderNode.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Passed to posix_spawn so that the child process gets the test's own environment.
extern char** environ;

namespace {

// A cursor that changes at the given ticks; the tests decide when frames are due.
class TScriptedCursor : public TTovikAnimationCursorBase {
public:
    // The dues are absolute ticks in ascending order; Tick stops at the first one that lies ahead,
    // so a smaller one behind it would be held up.
    TScriptedCursor(void* owner, std::vector<uint64_t> dues)
        : TTovikAnimationCursorBase(owner), Dues(std::move(dues)) {}

    std::vector<uint64_t> Dues;
    std::size_t Next = 0;

    // Consumes every due that has passed but reports a single change. With dues 40 and 100, a
    // first call at tick 100 moves Next to 2 and returns true once; another call at 100 returns
    // false.
    bool Tick(uint64_t nowMs) override {
        bool changed = false;
        while (Next < Dues.size() && Dues[Next] <= nowMs) {
            ++Next;
            changed = true;
        }
        return changed;
    }
    // After the last due the cursor answers kNeverDue, which lets the core leave its timer off.
    uint64_t DueMs() const override { return Next < Dues.size() ? Dues[Next] : kNeverDue; }

protected:
    // Moves the whole schedule by the length of the pause, so the time left until the next change
    // is the same as before it. Dues already consumed shift too, without effect, because Next is
    // past them.
    void DoResume(uint64_t pausedSpanMs) override {
        for (uint64_t& due : Dues)
            due += pausedSpanMs;
    }
};

// A 40-line page: each line a 30 px block of text, 1,200 px in all, without margins.
std::string TallPage() {
    std::string html = "<body style='margin:0;font:20px sans-serif'>";
    for (int i = 0; i < 40; ++i)
        html += "<div style='height:30px'>line " + std::to_string(i) + " of the page</div>";
    return html;
}

// A core hosted by the test: an 800 x 600 view at scale 1 that records what it is asked.
class TViewCoreTest : public testing::Test {
protected:
    // A derived fixture can pass another canvas here. It has to arrive at construction, because
    // the core takes the canvas pointer in its own constructor.
    explicit TViewCoreTest(std::unique_ptr<TTovikCanvas> made = TovikNewCanvas()) : canvas(std::move(made)) {}

    TFakeTimers timers;
    std::unique_ptr<TTovikCanvas> canvas;
    // Built from timers and canvas, so it must stay declared after them; that order also destroys
    // the core before the canvas it points to.
    TTovikHtmlViewCore core{canvas.get(), timers.Factory(), timers.Clock()};
    float viewWidth = 800;
    float viewHeight = 600;
    float scaleFactor = 1;
    int invalidates = 0;
    std::vector<TTovikPosition> rects;
    std::vector<std::string> events;

    void SetUp() override {
        // The host callbacks read the fixture's fields when they are called, so a test changes the
        // view by assigning viewWidth or scaleFactor and need not install anything again.
        core.HostInvalidate = [this] { ++invalidates; };
        core.HostInvalidateRect = [this](const TTovikPosition& rect) { rects.push_back(rect); };
        core.HostGetViewWidth = [this] { return viewWidth; };
        core.HostGetViewHeight = [this] { return viewHeight; };
        core.HostGetScaleFactor = [this] { return scaleFactor; };
        core.HostGetBackgroundColor = [] { return TTovikWebColor::Create(255, 255, 255, 255); };
        core.OnAnchorClick = [this](void*, TTovikElement*, std::string_view url) {
            events.push_back("anchor " + std::string(url));
        };
        core.OnBeforeParse = [this](void*) { events.push_back("before parse"); };
        core.OnAfterParse = [this](void*) { events.push_back("after parse"); };
    }

    // Paints the whole view on a new image surface and answers it.
    TCairoSurface Paint() {
        const int width = int(viewWidth);
        const int height = int(viewHeight);
        TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        const TCairo cr(cairo_create(surface.get()));
        canvas->SetViewSize(width, height, 1);
        // The cairo status is checked on the failing path as well, before the exception goes on to
        // the test, so a paint that throws must still leave the context without an error.
        try {
            // The cairo context travels to the canvas as an integer handle.
            core.HandlePaint(reinterpret_cast<uint64_t>(cr.get()),
                             TTovikPosition::Create(0, 0, float(width), float(height)));
        } catch (...) {
            EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
            throw;
        }
        EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
        // Cairo requires a flush before the surface's memory is read directly, which Pixel does.
        cairo_surface_flush(surface.get());
        return surface;
    }

    // Layout happens as part of a paint, so painting and dropping the surface is enough to bring
    // sizes and DocumentHeight up to date.
    void Layout() { Paint(); }

    // Loads and lays out the page; the events of loading are forgotten.
    void Load(std::string_view html) {
        // Loading alone leaves the page without a layout; positions, hit tests and the scroll
        // range need the paint that follows.
        core.LoadFromString(html, "");
        Layout();
        events.clear();
    }

    // A left click: press and release at the same device point.
    void Click(int32_t x, int32_t y) {
        core.HandleMouseDown(true, false, x, y);
        core.HandleMouseUp(true, x, y);
    }
};

// The pixel at (x, y) of an ARGB32 surface as 0xAARRGGBB.
uint32_t Pixel(cairo_surface_t* surface, int x, int y) {
    // Rows are found by the stride, which may be larger than four bytes times the width.
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t value;
    // Copying the bytes avoids an aligned 32-bit read through a char pointer. ARGB32 pixels are
    // stored as native-endian words, so the value needs no swapping.
    std::memcpy(&value, row + x * 4, 4);
    return value;
}

// The scroll bar's calls are easiest to read on the recording canvas.
class TViewCoreRecordingTest : public TViewCoreTest {
protected:
    TViewCoreRecordingTest() : TViewCoreTest(std::make_unique<TRecordingCanvas>()) {}
    // The cast holds because the constructor above always passes a TRecordingCanvas.
    TRecordingCanvas& Recording() { return static_cast<TRecordingCanvas&>(*canvas); }

    // The calls of one paint of the whole view.
    std::vector<std::string> PaintCalls() {
        Recording().Calls.clear();
        // There is no cairo context here, so the handle is 0. Earlier calls are cleared first, and
        // the result is a copy that a later paint does not change.
        core.HandlePaint(0, TTovikPosition::Create(0, 0, viewWidth, viewHeight));
        return Recording().Calls;
    }
};

// Matches by prefix and keeps the order of the calls. Callers include the opening bracket, so that
// a longer name with the same start does not match, and may add leading arguments to narrow the
// search.
std::vector<std::string> CallsNamed(const std::vector<std::string>& calls, std::string_view name) {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.starts_with(name))
            found.push_back(call);
    return found;
}

// Runs the program with the arguments, its output thrown away; answers its exit status (-1 when it
// did not exit normally).
int RunQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The argument pointers borrow from args, which must stay unchanged until the spawn. The
    // const_cast only satisfies posix_spawn's signature, and the list has to end in a null
    // pointer.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The first argument is used as a path as it stands; posix_spawn does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order of the tests matters: waitpid runs only after a successful spawn, when pid is set,
    // and the status is inspected only after the wait succeeded. A child ended by a signal also
    // gives -1.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// ---- Documents and painting ----

// What the view shows at scroll position 100 is rows 100 to 699 of tovik-render's picture of the
// whole page: the same layout, drawn at a vertical offset.
TEST_F(TViewCoreTest, APageScrolledBy100MatchesTheWholePageCroppedThere) {
    const std::string page = std::string(VANTREL_FIXTURES_DIR) + "/view/scrolled-page.html";
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char folder[] = "/tmp/view-core-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string png = std::string(folder) + "/page.png";
    const int status = RunQuietly({TOVIK_RENDER_PATH, page, png, "--full"});
    const TRasterImage whole = ReadPngFile(png);
    // The folder goes before the skip and the assertions, since each of them can leave the test
    // early.
    std::filesystem::remove_all(folder);
    if (status != 0)
        GTEST_SKIP() << "this tovik-render draws no HTML pages";
    ASSERT_EQ(whole.Width, 800);
    // The comparison reads rows up to 100 + 599, so the picture needs at least 700 of them.
    ASSERT_GE(whole.Height, 700);

    std::ifstream in(page, std::ios::binary);
    Load(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    core.SetScrollY(100);
    // Asserted because a page too short to scroll would clamp the position, and every row would
    // then be compared with the wrong one.
    ASSERT_EQ(core.ScrollY, 100);
    const TCairoSurface surface = Paint();
    int differing = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t shown = Pixel(surface.get(), x, y);
            // View row y is compared with picture row y + 100. Both sides are taken as red, green,
            // blue; alpha is left out.
            const uint8_t* expected =
                &whole.Pixels[std::size_t(y + 100) * std::size_t(whole.Stride) + std::size_t(x) * 4];
            const int channels[3] = {int(shown >> 16 & 0xFF), int(shown >> 8 & 0xFF), int(shown & 0xFF)};
            for (int c = 0; c < 3; ++c)
                if (std::abs(channels[c] - int(expected[c])) > 16) {
                    ++differing;
                    break;
                }
        }
    // 800 * 600 / 200 allows 2,400 pixels, half a percent of the view, to differ.
    EXPECT_LE(differing, 800 * 600 / 200) << "pixels that differ";
}

TEST_F(TViewCoreTest, BinaryBytesCountOnlyInTheFirst4096) {
    std::string text(4096, 'a');
    // Index 4095 is the last byte that is examined. The second half of the test puts the same byte
    // at index 4096, one past that range, where it is accepted.
    text[4095] = '\x01';
    EXPECT_THROW(core.LoadFromString(text, ""), ETovikBinaryContent);
    EXPECT_EQ(core.Document, nullptr);
    // A refused load leaves no document but keeps the text, so the source can still be read.
    EXPECT_EQ(core.SourceText(), text);
    text[4095] = 'a';
    text += '\x01';
    EXPECT_NO_THROW(core.LoadFromString(text, ""));
    EXPECT_NE(core.Document, nullptr);
}

TEST_F(TViewCoreTest, SvgSourceIsShownScaledWithoutADocument) {
    Load("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
         "<rect width='10' height='10' fill='#ff0000'/></svg>");
    // An svg source goes to SvgRenderer, not to a document, so code that handles both kinds must
    // allow for a null Document.
    EXPECT_EQ(core.Document, nullptr);
    EXPECT_NE(core.SvgRenderer, nullptr);
    EXPECT_TRUE(events.empty()); // no parse events
    const TCairoSurface surface = Paint();
    // Fitted into the 800 x 600 view: the middle and a point far from the 10 px corner are red.
    EXPECT_EQ(Pixel(surface.get(), 400, 300), 0xFFFF0000u);
    // The 10 px picture can grow by 60 to fill the height of 600. At its own size, or scaled by
    // less than 55, it would not reach row 550 from the top.
    EXPECT_EQ(Pixel(surface.get(), 400, 550), 0xFFFF0000u);
}

TEST_F(TViewCoreTest, ALoadFromBeforeParseWins) {
    // The inner load fires the same callback again; without this flag the handler would call
    // itself without end.
    bool reloaded = false;
    core.OnBeforeParse = [&](void*) {
        events.push_back("before parse");
        if (reloaded)
            return;
        reloaded = true;
        core.LoadFromString("<p id=inner>inner</p>", "");
    };
    core.LoadFromString("<p id=outer>outer</p>", "");
    ASSERT_NE(core.Document, nullptr);
    EXPECT_NE(core.Document->GetElementById("inner"), nullptr);
    EXPECT_EQ(core.Document->GetElementById("outer"), nullptr);
    // Two starts and one end: after the nested load the outer one gives up before parsing, so its
    // page never replaces the inner one.
    EXPECT_EQ(events, (std::vector<std::string>{"before parse", "before parse", "after parse"}));
}

TEST_F(TViewCoreTest, ALoadFromAnAnchorClickFreesTheOldDocumentAfterTheClick) {
    Load("<body style='margin:0;font:20px sans-serif'><a href='next.html' style='display:block'>next</a>");
    // Kept as a plain address to compare with; the core still owns the document.
    TTovikDocument* old = core.Document.get();
    std::size_t retiredDuringClick = 0;
    core.OnAnchorClick = [&](void*, TTovikElement* element, std::string_view url) {
        EXPECT_EQ(url, "next.html");
        ASSERT_NE(element, nullptr);
        // Replaces the document while the click on its element is still being handled, which is
        // why the core cannot free the old one here.
        core.LoadFromString("<p id=next>next page</p>", "");
        retiredDuringClick = core.RetiredDocuments.size();
        // The clicked element still belongs to a living document: the old one, kept among the
        // retired documents, whose elements can still be read.
        ASSERT_EQ(core.RetiredDocuments.size(), 1u);
        EXPECT_EQ(core.RetiredDocuments.front().get(), old);
        EXPECT_EQ(element->GetDocument(), old);
        EXPECT_EQ(element->GetAttr("href", ""), "next.html");
    };
    Click(10, 10);
    EXPECT_EQ(retiredDuringClick, 1u);
    // Once the outermost event handler has returned, DispatchDepth is back at 0 and the retired
    // documents are freed. From here on, old and the clicked element must not be dereferenced.
    EXPECT_TRUE(core.RetiredDocuments.empty());
    EXPECT_EQ(core.DispatchDepth, 0);
    ASSERT_NE(core.Document, nullptr);
    // This address comparison is reliable: the new document was created while the old one was
    // still alive, so the two cannot share memory.
    EXPECT_NE(core.Document.get(), old);
    EXPECT_NE(core.Document->GetElementById("next"), nullptr);
}

TEST_F(TViewCoreTest, SameValuesDoNotRebuildButTheSameTextDoes) {
    Load(TallPage());
    // A position other than 0 serves as a second sign of a rebuild, because loading returns the
    // view to the top.
    core.SetScrollY(300);
    // A rebuild shows as a parse; the document's address cannot tell, since a freed document's
    // memory may be handed to the next one.
    core.SetBaseUrl("");
    // Both settings already hold the empty string, so setting them again causes no parse and keeps
    // the scroll position.
    core.SetUserCss("");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(core.ScrollY, 300);
    // LoadFromString does not compare its text with the current one: identical text is parsed
    // again and the position is reset.
    core.LoadFromString(TallPage(), "");
    EXPECT_EQ(events, (std::vector<std::string>{"before parse", "after parse"}));
    EXPECT_EQ(core.ScrollY, 0);
    EXPECT_EQ(core.DocumentHeight, 0); // until the next paint lays the page out
    Layout();
    // Forty lines of 30 px make 1,200.
    EXPECT_EQ(core.DocumentHeight, 1200);
}

TEST_F(TViewCoreTest, AResizeRelaysOutOnlyWhenTheCssSizeOrScaleChanges) {
    Load(TallPage());
    core.HandleResize();
    Layout();
    struct TCase {
        const char* Name;
        float Width;
        float Height;
        float Scale;
        bool Relayout;
    };
    // Each row is judged against the view the previous row left behind, so their order matters. A
    // width of 800.4 is still 800 whole CSS pixels. With scale 2, 1800 x 1200 is the same 900 x
    // 600 in CSS pixels as the row before, yet the new scale alone calls for a layout.
    const TCase cases[] = {
        {"same size", 800, 600, 1, false},    {"same size in whole CSS pixels", 800.4f, 600, 1, false},
        {"wider", 900, 600, 1, true},         {"the scale factor alone", 1800, 1200, 2, true},
        {"same again", 1800, 1200, 2, false},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        viewWidth = item.Width;
        viewHeight = item.Height;
        scaleFactor = item.Scale;
        core.HandleResize();
        EXPECT_EQ(core.NeedsLayout, item.Relayout);
        // The paint clears NeedsLayout, so the next row starts from a clean flag.
        Layout();
    }
}

// Viewport units turn into pixels when styles are computed: a page whose styles read them is styled
// again at every other size of the view, from the first real one (a host answers 1 x 1 before it
// has a size) on, and at every zoom, without a new parse and keeping the selection.
TEST_F(TViewCoreTest, ViewportUnitsFollowEverySizeOfTheView) {
    viewWidth = viewHeight = 1;
    core.LoadFromString("<html style='height:100%'><body style='margin:0;height:100%;font:10px sans-serif'>"
                        "<p id=words style='margin:0'>some words</p>"
                        "<div id=bar style='width:50vw;height:10vh'></div>"
                        "<div id=box style='width:calc(100vw - 40px);height:1px'></div>"
                        "<div id=half style='height:50%'></div>",
                        "");
    // This pointer is used through all the cases, which works only because restyling keeps the
    // document and its elements.
    const TTovikElement* bar = core.Document->GetElementById("bar");
    // In a view 1 px wide, 50vw is half a pixel.
    EXPECT_EQ(bar->Css().Width.Val(), 0.5f);
    core.Document->SelectAll();
    struct TCase {
        const char* Name;
        float Width;
        float Height;
        double Zoom;
        // The boxes' sizes in CSS pixels.
        float Bar;
        float BarHeight;
        float Box;
        float Half;
    };
    // At 800 x 600, 50vw is 400, 10vh is 60, the calc is 800 - 40 = 760 and half the body is 300.
    // At zoom 2 the view of 1000 x 900 holds 500 x 450 CSS pixels, which gives 250, 45, 460 and
    // 225.
    const TCase cases[] = {
        {"the first real size", 800, 600, 1, 400, 60, 760, 300},
        {"narrower", 500, 600, 1, 250, 60, 460, 300},
        {"taller", 500, 900, 1, 250, 90, 460, 450},
        {"wider", 1000, 900, 1, 500, 90, 960, 450},
        {"zoomed in", 1000, 900, 2, 250, 45, 460, 225},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        viewWidth = item.Width;
        viewHeight = item.Height;
        // A change of zoom has to restyle by itself, so that row calls SetZoom without a resize.
        if (item.Zoom != core.Zoom)
            core.SetZoom(item.Zoom);
        else
            core.HandleResize();
        EXPECT_TRUE(core.NeedsLayout);
        // The computed styles are already right before any paint; the paint only turns them into
        // boxes.
        EXPECT_EQ(bar->Css().Width.Val(), item.Bar);
        EXPECT_EQ(bar->Css().Height.Val(), item.BarHeight);
        Layout();
        const auto laidOutSize = [&](std::string_view id) {
            const TTovikRenderNode* box = core.Document->GetElementById(id)->GetRenderItem();
            // An element without a box gives (-1, -1), so the comparison fails with a readable
            // message and no null pointer is read.
            return box != nullptr ? std::make_pair(box->Pos.Width, box->Pos.Height) : std::make_pair(-1.0f, -1.0f);
        };
        EXPECT_EQ(laidOutSize("bar"), std::make_pair(item.Bar, item.BarHeight));
        EXPECT_EQ(laidOutSize("box").first, item.Box);
        EXPECT_EQ(laidOutSize("half").second, item.Half);
        // The selection was made before the first case and must survive every restyle.
        EXPECT_EQ(core.Document->GetSelectedText(), "some words");
    }
    // Styled again, not parsed again.
    EXPECT_EQ(events, (std::vector<std::string>{"before parse", "after parse"}));
}

TEST_F(TViewCoreTest, APaintThatThrowsStillEndsAndFreesRetiredDocuments) {
    Load(TallPage());
    bool afterPaint = false;
    core.OnAfterPaint = [&](void*) { afterPaint = true; };
    // The paint replaces the document and then fails half-way.
    core.OnBeforePaint = [&](void*) { core.LoadFromString("<p>new</p>", ""); };
    core.HostGetBackgroundColor = []() -> TTovikWebColor { throw std::runtime_error("host failed"); };
    EXPECT_THROW(Layout(), std::runtime_error); // Paint checks cairo_status on the way out
    // A paint that fails does not report its end to the host.
    EXPECT_FALSE(afterPaint);
    // The exception must also undo the paint's count in DispatchDepth. While the count is above 0
    // the replaced document stays among the retired ones, and here it has to be gone.
    EXPECT_EQ(core.DispatchDepth, 0);
    EXPECT_TRUE(core.RetiredDocuments.empty());
}

// ---- Pointer, keys and links ----

const char kLinkPage[] = "<body style='margin:0;font:20px/30px sans-serif'>"
                         "<div style='height:30px'>Some plain words to select</div>"
                         "<a href='http://example.com/' style='display:block'>the link</a>";

TEST_F(TViewCoreTest, ADragThatSelectsDoesNotActivateTheLinkItEndsOn) {
    Load(kLinkPage);
    // The press lands in the first 30 px row, on the plain text. The release at y = 45 is in the
    // second row, on the link.
    core.HandleMouseDown(true, false, 5, 15);
    core.HandleMouseMove(40, 45);
    core.HandleMouseUp(true, 40, 45);
    EXPECT_TRUE(core.Document->HasSelection());
    EXPECT_TRUE(events.empty());
    // A press and release at one point on the same link does activate it and drops the selection,
    // so the drag was what held it back before.
    Click(40, 45);
    EXPECT_EQ(events, (std::vector<std::string>{"anchor http://example.com/"}));
    EXPECT_FALSE(core.Document->HasSelection());
}

TEST_F(TViewCoreTest, WithClickOnPressAPressNeverSelects) {
    Load(kLinkPage);
    // In this mode the press itself is the click, so there is no later moment at which a drag
    // could be told from a click, and selecting is off.
    core.SetClickTrigger(tctMouseDown);
    core.HandleMouseDown(true, false, 5, 15);
    EXPECT_FALSE(core.Selecting);
    EXPECT_FALSE(core.PressMaySelect);
    core.HandleMouseMove(40, 45);
    core.HandleMouseUp(true, 40, 45);
    EXPECT_FALSE(core.Document->HasSelection());
    // The press on the link activates it at once.
    core.HandleMouseDown(true, false, 40, 45);
    // No release has been sent yet, so the event can only come from the press.
    EXPECT_EQ(events, (std::vector<std::string>{"anchor http://example.com/"}));
}

TEST_F(TViewCoreTest, APressOnAnImageStartsNoSelection) {
    Load("<body style='margin:0'><img src='missing.png' width=50 height=50>");
    // The image has no file, but its width and height attributes give it a 50 x 50 box, which
    // holds the point (10, 10).
    core.HandleMouseDown(true, false, 10, 10);
    EXPECT_FALSE(core.Selecting);
}

TEST_F(TViewCoreTest, FragmentLinksScrollToTheirTarget) {
    Load("<body style='margin:0'><div style='height:1000px'></div><div id='\xC3\xA9t\xC3\xA9'>target</div>"
         "<div style='height:2000px'></div>");
    struct TCase {
        const char* Url;
        float ScrollY;
        const char* Event;
    };
    // A fragment stays inside the view: a known target scrolls and an unknown one does nothing,
    // both without an event. A bare "#" and a URL with a path before the fragment go to the host.
    const TCase cases[] = {
        {"#%C3%A9t%C3%A9", 1000, nullptr}, // found on the decoded retry
        {"#missing", 0, nullptr},
        {"#", 0, "anchor #"},
        {"other.html#x", 0, "anchor other.html#x"},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Url);
        // The previous case may have scrolled, so each one starts again from the top.
        core.SetScrollY(0);
        events.clear();
        // Called directly, with no element, so the test depends on neither layout nor hit testing.
        core.DoAnchorClick(nullptr, item.Url);
        EXPECT_EQ(core.ScrollY, item.ScrollY);
        EXPECT_EQ(events, item.Event == nullptr ? std::vector<std::string>{} : std::vector<std::string>{item.Event});
    }
}

TEST_F(TViewCoreTest, AWheelRightAfterAJumpIsSwallowed) {
    Load("<body style='margin:0'><div style='height:1000px'></div><div id=t>target</div>"
         "<div style='height:2000px'></div>");
    core.DoAnchorClick(nullptr, "#t");
    ASSERT_EQ(core.ScrollY, 1000);
    // At 199 ms after the jump the wheel is still ignored, though it is reported as used so that
    // the host does not scroll instead. At 200 ms it works again, and one notch of -120 moves 40
    // px down.
    timers.Now += 199;
    EXPECT_TRUE(core.HandleMouseWheel(-120, false, 10, 10));
    EXPECT_EQ(core.ScrollY, 1000);
    timers.Now += 1;
    EXPECT_TRUE(core.HandleMouseWheel(-120, false, 10, 10));
    EXPECT_EQ(core.ScrollY, 1040);
}

TEST_F(TViewCoreTest, CtrlWheelZoomsInStepsThatComeBackToOne) {
    Load(TallPage());
    EXPECT_TRUE(core.HandleMouseWheel(120, true, 10, 10));
    // One notch multiplies or divides by 1.1. The comparison here allows for rounding, while the
    // return to 1.0 below is checked exactly, so rounding errors must not build up.
    EXPECT_DOUBLE_EQ(core.Zoom, 1.1);
    EXPECT_TRUE(core.NeedsLayout);
    core.HandleMouseWheel(-120, true, 10, 10);
    EXPECT_EQ(core.Zoom, 1.0);
    core.HandleMouseWheel(-120, true, 10, 10);
    EXPECT_DOUBLE_EQ(core.Zoom, 1 / 1.1);
    // Notches with Ctrl zoom and do not scroll as well.
    EXPECT_EQ(core.ScrollY, 0);
    EXPECT_TRUE(core.HandleKeyDown(VK_0, kTovikCtrlKey, true));
    EXPECT_EQ(core.Zoom, 1.0);
    // The zoom is held between 0.25 and 4; values outside are clamped, not refused.
    core.SetZoom(0.1);
    EXPECT_EQ(core.Zoom, 0.25);
    core.SetZoom(10);
    EXPECT_EQ(core.Zoom, 4.0);
}

TEST_F(TViewCoreTest, ScrollKeysAndTheWheelMoveWithinTheDocument) {
    Load(TallPage()); // 1,200 px in a 600 px view: at most 600
    struct TCase {
        TVirtualKey Key;
        float From;
        float To;
    };
    // An arrow key moves 40 px, so Up from 20 is clamped to 0. The page keys show both clamps: 100
    // goes down no further than 600, and 500 goes up no further than 0.
    const TCase cases[] = {
        {VK_DOWN, 0, 40}, {VK_UP, 20, 0}, {VK_NEXT, 100, 600}, {VK_PRIOR, 500, 0}, {VK_END, 0, 600}, {VK_HOME, 300, 0},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Key);
        core.SetScrollY(item.From);
        EXPECT_TRUE(core.HandleKeyDown(item.Key, 0, false));
        EXPECT_EQ(core.ScrollY, item.To);
    }
    // A key the view has no use for returns false, so the host can handle it.
    EXPECT_FALSE(core.HandleKeyDown(VK_LEFT, 0, false));
    // 590 + 40 would be 630; the end of the range stops it at 600.
    core.SetScrollY(590);
    EXPECT_TRUE(core.HandleMouseWheel(-120, false, 10, 10));
    EXPECT_EQ(core.ScrollY, 600);
}

TEST_F(TViewCoreTest, TabMovesThroughTheControlsAndLeavesTheLastOneToTheHost) {
    Load("<input id=a type=range><input id=b type=range>");
    TTovikElement* first = core.Document->GetElementById("a");
    TTovikElement* second = core.Document->GetElementById("b");
    EXPECT_TRUE(core.HandleKeyDown(VK_TAB, 0, false));
    EXPECT_EQ(core.Document->FocusedElement, first);
    EXPECT_TRUE(core.HandleKeyDown(VK_TAB, 0, false));
    EXPECT_EQ(core.Document->FocusedElement, second);
    // False tells the host to move the focus on to its next control. The document keeps its own
    // focused element, so Shift+Tab can step back from there.
    EXPECT_FALSE(core.HandleKeyDown(VK_TAB, 0, false));
    EXPECT_EQ(core.Document->FocusedElement, second);
    EXPECT_TRUE(core.HandleKeyDown(VK_TAB, kTovikShiftKey, false));
    EXPECT_EQ(core.Document->FocusedElement, first);
    // The same holds at the other end: going back from the first control is left to the host.
    EXPECT_FALSE(core.HandleKeyDown(VK_TAB, kTovikShiftKey, false));
}

TEST_F(TViewCoreTest, CommandCCopiesTheSelectionAndIsAlwaysUsed) {
    Load(kLinkPage);
    std::vector<std::string> copied;
    core.HostCopyToClipboard = [&](std::string_view text) { copied.emplace_back(text); };
    // With no selection the key is still taken, but the host's clipboard is not touched, so what
    // it held is kept.
    EXPECT_TRUE(core.HandleKeyDown(VK_C, kTovikCtrlKey, true));
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(core.HandleKeyDown(VK_A, kTovikCtrlKey, true));
    EXPECT_TRUE(core.HandleKeyDown(VK_C, kTovikCtrlKey, true));
    // The two blocks are joined by a line break in the copied text.
    EXPECT_EQ(copied, (std::vector<std::string>{"Some plain words to select\nthe link"}));
    core.HostCopyToClipboard = nullptr;
    // An empty callback must be tolerated, and the key counts as used even then.
    EXPECT_TRUE(core.HandleKeyDown(VK_C, kTovikCtrlKey, true));
}

TEST_F(TViewCoreTest, TextControlsReachTheHostsClipboard) {
    Load("<input id=a value=hello>");
    std::vector<std::string> copied;
    core.HostCopyToClipboard = [&](std::string_view text) { copied.emplace_back(text); };
    core.HostGetClipboardText = [] { return std::string("pasted"); };
    // The test calls the container directly, because that is where text controls get at the
    // clipboard; the core forwards both calls to the host.
    core.Container->SetClipboardText("cut text");
    EXPECT_EQ(copied, (std::vector<std::string>{"cut text"}));
    EXPECT_EQ(core.Container->GetClipboardText(), "pasted");
    // Without a host clipboard, copying keeps nothing and pasting finds nothing.
    core.HostCopyToClipboard = nullptr;
    core.HostGetClipboardText = nullptr;
    core.Container->SetClipboardText("lost");
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_EQ(core.Container->GetClipboardText(), "");
}

TEST_F(TViewCoreTest, TheCssCursorPicksThePointerShape) {
    Load("<body style='margin:0'><div style='cursor:pointer;height:20px'></div>"
         "<div style='cursor:text;height:20px'></div><div style='cursor:wait;height:20px'></div>");
    std::vector<TTovikCursorKind> shapes;
    core.HostSetCursor = [&](TTovikCursorKind kind) { shapes.push_back(kind); };
    // The rows are 20 px high, so y = 10, 30 and 50 hit one each. The wait cursor has no shape of
    // its own and gives the default, and leaving the view reports the default again even though it
    // is already set.
    core.HandleMouseMove(10, 10);
    core.HandleMouseMove(10, 30);
    core.HandleMouseMove(10, 50);
    core.HandleMouseLeave();
    EXPECT_EQ(shapes, (std::vector<TTovikCursorKind>{tckPointer, tckText, tckDefault, tckDefault}));
}

// ---- Overlay scroll bar and auto-scroll ----

TEST_F(TViewCoreRecordingTest, ScrollbarGeometry) {
    // With mode 0 the bar is drawn at full strength without any scrolling or pointing first, so
    // the thumb can be measured at once.
    core.ScrollbarSettings.Mode = 0;
    viewHeight = 300;
    core.LoadFromString("<body style='margin:0'><div style='height:1200px'></div>", "");
    // This paint only serves to lay out the page. SetScrollY needs the document's height, or 450
    // would be clamped.
    PaintCalls();
    ASSERT_EQ(core.DocumentHeight, 1200);
    core.SetScrollY(450);
    // Track 296, thumb 300 / 1,200 of it (74), its top at half of the 222 px it can travel.
    std::vector<std::string> thumbs = CallsNamed(PaintCalls(), "FillRoundedRect(");
    ASSERT_EQ(thumbs.size(), 1u);
    // 2 px of margin above the track plus half of 222 makes 113.
    EXPECT_TRUE(thumbs[0].starts_with("FillRoundedRect(794, 113, 4, 74,")) << thumbs[0];

    viewHeight = 100;
    core.LoadFromString("<body style='margin:0'><div style='height:100000px'></div>", "");
    PaintCalls();
    thumbs = CallsNamed(PaintCalls(), "FillRoundedRect(");
    ASSERT_EQ(thumbs.size(), 1u);
    // The track is 96 px here, and 100 / 100,000 of it would be a thumb of about a tenth of a
    // pixel; 16 px is the smallest that is drawn.
    EXPECT_TRUE(thumbs[0].starts_with("FillRoundedRect(794, 2, 4, 16,")) << thumbs[0];
}

TEST_F(TViewCoreRecordingTest, TheTrackFadesWithTheThumbOnlyInOverlayMode) {
    core.ScrollbarSettings.TrackColor = TTovikWebColor::Create(0, 0, 255, 200);
    viewHeight = 300;
    core.LoadFromString("<body style='margin:0'><div style='height:1200px'></div>", "");
    PaintCalls();
    // Set by hand to catch the fade half-way without running its timer.
    core.ScrollbarOpacity = 0.5f;
    std::vector<std::string> calls = PaintCalls();
    // The track's alpha of 200 times 0.5 is 100, or 64 in hex. In mode 0 below it stays at C8,
    // which is 200, although ScrollbarOpacity is still 0.5.
    EXPECT_EQ(CallsNamed(calls, "FillRect(794, 2, 4, 296, #0000FF64)").size(), 1u);
    std::vector<std::string> thumbs = CallsNamed(calls, "FillRoundedRect(794, 2, 4, 74,");
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_NE(thumbs[0].find("#80808050"), std::string::npos) << thumbs[0];
    core.ScrollbarSettings.Mode = 0;
    calls = PaintCalls();
    EXPECT_EQ(CallsNamed(calls, "FillRect(794, 2, 4, 296, #0000FFC8)").size(), 1u);
}

TEST_F(TViewCoreTest, TheScrollbarFadeRepaintsOnlyItsStrip) {
    Load(TallPage());
    EXPECT_TRUE(core.HandleMouseWheel(-120, false, 10, 10));
    EXPECT_EQ(core.ScrollbarOpacity, 1);
    // The wheel itself repaints the view, so the records are cleared to count the fade alone.
    invalidates = 0;
    rects.clear();
    EXPECT_EQ(timers.Advance(600), 10); // ten steps of 0.1, 50 ms apart
    EXPECT_EQ(core.ScrollbarOpacity, 0);
    EXPECT_FALSE(core.ScrollbarFadeTimer->Enabled());
    // No whole-view repaint is allowed during the fade; each step reports the strip, the last 8 px
    // of the 800 px width over the full height.
    EXPECT_EQ(invalidates, 0);
    ASSERT_EQ(rects.size(), 10u);
    for (const TTovikPosition& rect : rects) {
        EXPECT_EQ(rect.X, 792);
        EXPECT_EQ(rect.Y, 0);
        EXPECT_EQ(rect.Width, 8);
        EXPECT_EQ(rect.Height, 600);
    }
}

TEST_F(TViewCoreTest, PointingAtTheStripKeepsTheBarShown) {
    Load(TallPage());
    // The zone that reacts starts at 784, wider than the 8 px strip that is painted.
    core.HandleMouseMove(785, 100); // within the right-hand 16 px
    EXPECT_TRUE(core.ScrollbarHovered);
    EXPECT_EQ(core.ScrollbarOpacity, 1);
    // No timer fires while the pointer is there, so the bar cannot fade. Once the pointer leaves,
    // the usual fade runs to the end.
    EXPECT_EQ(timers.Advance(1000), 0);
    EXPECT_EQ(core.ScrollbarOpacity, 1);
    core.HandleMouseMove(700, 100);
    EXPECT_FALSE(core.ScrollbarHovered);
    timers.Advance(1000);
    EXPECT_EQ(core.ScrollbarOpacity, 0);
}

TEST_F(TViewCoreTest, DraggingTheThumbScrollsAndAPressOnTheTrackPages) {
    Load(TallPage()); // track 596, thumb 298
    core.ScrollbarSettings.Mode = 0;
    // At the top the thumb covers y = 2 to 300, so this press is on it and starts a drag.
    core.HandleMouseDown(true, false, 796, 100);
    EXPECT_TRUE(core.ThumbDragging);
    core.HandleMouseMove(796, 249); // the thumb travels 149 of 298 px: half of the 600 px range
    EXPECT_EQ(core.ScrollY, 300);
    core.HandleMouseUp(true, 796, 249);
    EXPECT_FALSE(core.ThumbDragging);
    // At position 300 the thumb begins at 2 + 149 = 151, so y = 20 is on the bare track. Paging up
    // from 300 would pass the start, so it ends at 0.
    core.HandleMouseDown(true, false, 796, 20); // above the thumb
    EXPECT_EQ(core.ScrollY, 0);
}

TEST_F(TViewCoreTest, AutoScrollFollowsASelectionPastTheEdges) {
    viewHeight = 300;
    Load(TallPage()); // at most 900
    core.SetScrollY(100);
    // The press has to start a selection, because moving near an edge scrolls only while one is
    // being dragged.
    core.HandleMouseDown(true, false, 10, 150);
    ASSERT_TRUE(core.Selecting);
    core.HandleMouseMove(10, 5); // 5 px from the top
    EXPECT_TRUE(core.AutoScrollTimer->Enabled());
    timers.Advance(50);
    // A tick comes every 50 ms and scrolls 20 px at this speed.
    EXPECT_EQ(core.ScrollY, 80);
    timers.Advance(50);
    EXPECT_EQ(core.ScrollY, 60);
    core.HandleMouseMove(14, 5); // moving sideways speeds it up for one tick
    timers.Advance(50);
    // The sideways move doubled this one tick to 40 px; the next is back to 20.
    EXPECT_EQ(core.ScrollY, 20);
    timers.Advance(50);
    EXPECT_EQ(core.ScrollY, 0);
    timers.Advance(50); // the top is reached: it stops by itself
    EXPECT_FALSE(core.AutoScrollTimer->Enabled());
    EXPECT_TRUE(core.Document->HasSelection());

    core.HandleMouseMove(10, 295); // at the bottom edge it runs to the end and stops there
    // Even at 20 px a tick, 900 px take 45 ticks or 2,250 ms, so 5,000 ms is enough to reach the
    // end and show that the timer stops there.
    timers.Advance(5000);
    EXPECT_EQ(core.ScrollY, 900);
    EXPECT_FALSE(core.AutoScrollTimer->Enabled());
    core.HandleMouseUp(true, 10, 295);
    EXPECT_FALSE(core.Selecting);
}

// ---- Animation ----

TEST_F(TViewCoreTest, TheAnimationTimerSleepsUntilTheNearestChange) {
    // The dues are ticks of the fake clock, so they start from timers.Now. The core takes
    // ownership of both cursors in the calls below.
    auto* first = new TScriptedCursor(nullptr, {timers.Now + 40});
    auto* second = new TScriptedCursor(nullptr, {timers.Now + 100});
    core.AddAnimationCursor(std::unique_ptr<TTovikAnimationCursorBase>(first));
    core.AddAnimationCursor(std::unique_ptr<TTovikAnimationCursorBase>(second));
    EXPECT_TRUE(core.AnimationTimer->Running());
    EXPECT_EQ(core.AnimationTimer->Interval(), 40u);
    EXPECT_EQ(timers.Advance(40), 1);
    // The timer is set again for the cursor that is due next: 100 - 40 leaves 60 ms.
    EXPECT_EQ(core.AnimationTimer->Interval(), 60u);
    EXPECT_EQ(timers.Advance(60), 1);
    EXPECT_FALSE(core.AnimationTimer->Enabled()); // nothing more is due
    // A change due in 10 ms is served after 16.
    core.AddAnimationCursor(std::make_unique<TScriptedCursor>(nullptr, std::vector<uint64_t>{timers.Now + 10}));
    EXPECT_EQ(core.AnimationTimer->Interval(), 16u);
    // Releasing the last cursors turns the timer off.
    core.AddAnimationCursor(std::make_unique<TScriptedCursor>(nullptr, std::vector<uint64_t>{timers.Now + 500}));
    // Releasing must remove the cursor from the list, or this loop would not end. Going from the
    // back reads a fresh pointer on each pass.
    while (!core.AnimationCursors.empty())
        core.DoReleaseAnimationCursor(core.AnimationCursors.back().get());
    EXPECT_FALSE(core.AnimationTimer->Enabled());
}

TEST_F(TViewCoreTest, AStillImageGetsACursorThatIsNeverDue) {
    TTovikAnimatedImage image;
    image.AddFrame(0, 100);
    // A single frame never changes, so its cursor needs no timer. It still marks the image as in
    // use until it is released.
    TTovikAnimationCursorBase* cursor = core.DoAcquireAnimationCursor(nullptr, &image);
    EXPECT_TRUE(core.DoAnimationInUse(&image));
    EXPECT_FALSE(core.AnimationTimer->Enabled());
    core.DoReleaseAnimationCursor(cursor);
    EXPECT_FALSE(core.DoAnimationInUse(&image));
}

TEST_F(TViewCoreTest, OnlyVisibleAnimatedBoxesAreRepainted) {
    Load("<body style='margin:0'><div style='height:1000px'></div>"
         "<div id=anim style='width:50px;height:40px'></div><div style='height:2000px'></div>");
    TTovikElement* owner = core.Document->GetElementById("anim");
    ASSERT_NE(owner, nullptr);
    auto* cursor = new TScriptedCursor(owner, {timers.Now + 100, timers.Now + 200});
    core.AddAnimationCursor(std::unique_ptr<TTovikAnimationCursorBase>(cursor));
    invalidates = 0;
    rects.clear();
    // The box starts at y = 1000, below the 600 px view. The cursor has to keep advancing all the
    // same, so that the animation is at the right frame when it scrolls into sight.
    timers.Advance(100); // below the view: the frame advances, nothing is repainted
    EXPECT_EQ(cursor->Next, 1u);
    EXPECT_EQ(invalidates, 0);
    EXPECT_TRUE(rects.empty());
    core.SetScrollY(700);
    // Clears whatever the scrolling itself reported, so that the one rectangle counted below comes
    // from the animation.
    rects.clear();
    timers.Advance(100);
    ASSERT_EQ(rects.size(), 1u);
    // The rectangle is in view coordinates: 1000 - 700 = 300.
    EXPECT_EQ(rects[0].Y, 300);
    EXPECT_EQ(rects[0].Width, 50);
    EXPECT_EQ(rects[0].Height, 40);
}

TEST_F(TViewCoreTest, AHiddenViewPausesAndResumesWhereItStood) {
    TTovikAnimatedImage image;
    image.AddFrame(0, 100);
    image.AddFrame(0, 100);
    image.AddFrame(0, 100);
    auto* cursor = static_cast<TTovikAnimationCursor*>(core.DoAcquireAnimationCursor(nullptr, &image));
    // After 150 ms the second frame, index 1, has been shown for 50 of its 100 ms.
    timers.Advance(150);
    EXPECT_EQ(cursor->FrameIndex, 1);
    core.PauseAnimations();
    // A paused view runs no timer, however long it stays hidden.
    EXPECT_EQ(timers.Advance(5000), 0);
    EXPECT_EQ(cursor->FrameIndex, 1);
    core.ResumeAnimations();
    // The 50 ms the frame had left are kept across the pause: 49 ms are not enough, and one more
    // brings the next frame.
    timers.Advance(49);
    EXPECT_EQ(cursor->FrameIndex, 1);
    timers.Advance(1);
    EXPECT_EQ(cursor->FrameIndex, 2);
}
