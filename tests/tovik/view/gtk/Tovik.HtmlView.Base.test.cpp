// The HTML view control on GTK. The mapping of GDK's keys, wheel and clicks runs anywhere; the
// suites named *X11 open windows and run only under tests/support/run-under-xvfb.sh (the CTest
// "view-x11"), which sets VANTREL_XVFB. Input events are built here and handed to the widgets in
// process.
#include "GlibLoop.h"
#include "LoopingGif.h"
#include "Platform.Raster.h"
#include "ReferenceImage.h"
#include "Tovik.ControlBase.h"
#include "Tovik.Document.h"
#include "Tovik.GlibTimer.h"
#include "Tovik.Handles.h"
#include "Tovik.HtmlView.h"
#include "Tovik.NativeContainer.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- Without a display ------------------------------------------------------------------------

TEST(TovikClickCounter, CountsPressesWithinTimeAndDistance) {
    // The rows form one sequence: each press is judged against the one before it, so rows cannot
    // be reordered or dropped alone. "too late" comes 401 after the press at 2000, one past the
    // limit of 400. "too far" is in time, at 99, but jumps from 12 to 30. The last row has a time
    // smaller than its predecessor's and must start a new count.
    struct {
        const char* name;
        uint32_t button;
        uint32_t time;
        double x;
        int32_t expected;
    } presses[] = {
        {"first", 1, 1000, 10, 1},
        {"double", 1, 1300, 12, 2},
        {"triple", 1, 1600, 12, 3},
        {"quadruple", 1, 1900, 12, 4},
        {"after four, a new first", 1, 2000, 12, 1},
        {"too late", 1, 2401, 12, 1},
        {"too far", 1, 2500, 30, 1},
        {"other button", 3, 2600, 30, 1},
        {"back to the left button", 1, 2700, 30, 1},
        {"clock going back", 1, 100, 30, 1},
    };
    // One counter serves the whole table, since the count it carries from row to row is what is
    // being tested.
    TTovikClickCounter counter;
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        // The y stays at 5, so distance comes from x alone. The last two arguments are the limits,
        // 400 in time and 5 in distance: the second press, 300 later and 2 away, counts as a
        // double.
        EXPECT_EQ(counter.Press(p.button, p.time, p.x, 5, 400, 5), p.expected);
    }
}

// One notch is 120, positive upwards, while GDK's smooth delta is positive downwards, hence the
// change of sign: a dy of -0.5 gives 60 and 0.1 gives -12. Sideways directions give 0, which means
// no vertical movement.
TEST(TovikWheelDelta, NotchesSmoothAndSideways) {
    struct {
        GdkScrollDirection direction;
        // Only the smooth rows carry a delta; the up and down rows leave it at 0 and must still
        // give a full notch from the direction alone.
        double dy;
        int32_t expected;
    } cases[] = {
        {GDK_SCROLL_UP, 0, 120},       {GDK_SCROLL_DOWN, 0, -120},    {GDK_SCROLL_SMOOTH, 1, -120},
        {GDK_SCROLL_SMOOTH, -0.5, 60}, {GDK_SCROLL_SMOOTH, 0.1, -12}, {GDK_SCROLL_SMOOTH, 0, 0},
        {GDK_SCROLL_LEFT, 0, 0},       {GDK_SCROLL_RIGHT, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dy);
        // The event is zeroed and lives on the stack without a window or device. That is enough
        // for a direct call to the mapping, but it must not go to gdk_event_free.
        GdkEventScroll event{};
        event.type = GDK_SCROLL;
        event.direction = c.direction;
        event.delta_y = c.dy;
        EXPECT_EQ(TovikWheelDelta(event), c.expected);
    }
}

TEST(TovikKeyFromGdk, SpecialKeysAndModifiers) {
    // In these rows only Control sets the command flag; Alt and Super show up in the shift state
    // without it. Keypad keys map to the same codes as their main-block twins.
    struct {
        guint keyval;
        guint state;
        TVirtualKey key;
        TTovikShiftState shift;
        bool command;
    } cases[] = {
        {GDK_KEY_Tab, 0, VK_TAB, 0, false},
        {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, VK_TAB, kTovikShiftKey, false},
        // Some servers send ISO_Left_Tab without the Shift bit: it is Shift+Tab all the same.
        {GDK_KEY_ISO_Left_Tab, 0, VK_TAB, kTovikShiftKey, false},
        {GDK_KEY_Page_Up, 0, VK_PRIOR, 0, false},
        {GDK_KEY_KP_Page_Down, 0, VK_NEXT, 0, false},
        {GDK_KEY_Home, GDK_CONTROL_MASK, VK_HOME, kTovikCtrlKey, true},
        {GDK_KEY_End, 0, VK_END, 0, false},
        {GDK_KEY_Up, 0, VK_UP, 0, false},
        {GDK_KEY_Down, GDK_MOD1_MASK, VK_DOWN, kTovikAltKey, false},
        {GDK_KEY_Left, 0, VK_LEFT, 0, false},
        {GDK_KEY_Right, GDK_SUPER_MASK, VK_RIGHT, kTovikMetaKey, false},
        {GDK_KEY_Return, 0, VK_RETURN, 0, false},
        {GDK_KEY_KP_Enter, 0, VK_RETURN, 0, false},
        {GDK_KEY_BackSpace, 0, VK_BACK, 0, false},
        {GDK_KEY_Delete, 0, VK_DELETE, 0, false},
        {GDK_KEY_Escape, 0, VK_ESCAPE, 0, false},
        {GDK_KEY_F5, 0, VK_F1 + 4, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gdk_keyval_name(c.keyval));
        // The hardware code stays 0, so these rows rest on the keyval and the modifier state. The
        // lookup through the hardware code needs a keymap and is tested in the X11 suite.
        GdkEventKey event{};
        event.type = GDK_KEY_PRESS;
        event.keyval = c.keyval;
        event.state = c.state;
        const TTovikKeyEvent mapped = TovikKeyFromGdk(event);
        EXPECT_EQ(mapped.Key, c.key);
        EXPECT_EQ(mapped.Shift, c.shift);
        EXPECT_EQ(mapped.Command, c.command);
    }
}

TEST(TovikCursorName, TheFiveKinds) {
    EXPECT_EQ(TovikCursorName(tckDefault), "default");
    EXPECT_EQ(TovikCursorName(tckPointer), "pointer");
    EXPECT_EQ(TovikCursorName(tckText), "text");
    EXPECT_EQ(TovikCursorName(tckCrosshair), "crosshair");
    EXPECT_EQ(TovikCursorName(tckMove), "move");
}

// Without a display there is no window colour to ask for.
TEST(TovikSystemPrefersDark, LightWithoutADisplay) {
    EXPECT_FALSE(TovikSystemPrefersDark());
}

TEST(TovikGuard, AnExceptionGoesToTheApplicationHandler) {
    // The handler below holds this vector by reference, so the handler has to be replaced before
    // the test returns.
    std::vector<std::string> seen;
    TovikSetExceptionHandler([&](std::exception_ptr error) {
        try {
            // An exception_ptr cannot be looked into directly; throwing it again is the way to get
            // at its message.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            seen.emplace_back(e.what());
        }
    });
    // The first argument is what the guard returns when the callable throws. When it does not
    // throw, its own result comes back, as the 3 below shows.
    EXPECT_EQ(TovikGuard(
                  7, []() -> int { throw std::runtime_error("boom"); }),
              7);
    TovikGuard([] { throw std::logic_error("bang"); });
    EXPECT_EQ(TovikGuard(7, [] { return 3; }), 3);
    // A handler that fails in turn is silenced.
    TovikSetExceptionHandler([](std::exception_ptr) { throw std::runtime_error("again"); });
    // Getting past this call is the check: if either the callable's exception or the handler's own
    // one escaped, the test would fail here.
    TovikGuard([] { throw std::runtime_error("lost"); });
    // The handler outlives the test unless it is cleared, and later tests would then run with it.
    TovikSetExceptionHandler({});
    // "lost" is missing because the recording handler had been replaced by the throwing one before
    // that call.
    EXPECT_EQ(seen, (std::vector<std::string>{"boom", "bang"}));
}

// ---- Under Xvfb -------------------------------------------------------------------------------

bool UnderXvfb() {
    // getenv gives null for an unset variable, so that is tested before the string is built. Any
    // value other than exactly "1" counts as not running under Xvfb.
    const char* flag = std::getenv("VANTREL_XVFB");
    return flag != nullptr && std::string(flag) == "1";
}

// Works off what is ready now and returns; the false keeps an iteration from blocking. It does not
// wait for a timer that is not yet due, which is why Show also runs the loop for a while.
void Pump() {
    while (gtk_events_pending())
        gtk_main_iteration_do(false);
}

// A view that records what reaches the class's entry points.
class TRecordingView : public TTovikHtmlView {
public:
    // Each entry is the text of one call, in order of arrival.
    std::vector<std::string> Typed;
    int Leaves = 0;

    void UTF8KeyPress(std::string& text) override {
        // The text is recorded before the base class sees it, because it is passed by mutable
        // reference and could be changed there.
        Typed.push_back(text);
        TTovikHtmlView::UTF8KeyPress(text);
    }
    void DoMouseLeave() override {
        ++Leaves;
        TTovikHtmlView::DoMouseLeave();
    }
};

// Each test gets a new window holding a box holding the view. The box in between gives tests a
// parent whose colour the view can take up and whose key handler shows which keys the view let
// pass. Tests load a page, call Show, then send events through the helpers, which need the view's
// GDK window to exist.
class TovikHtmlViewX11 : public ::testing::Test {
protected:
    // GTK is initialised once for the suite, and only when the flag is set, so an ordinary run of
    // the test binary does not try to open a display here.
    static void SetUpTestSuite() {
        if (UnderXvfb())
            TovikInitGtk(nullptr, nullptr);
    }

    void SetUp() override {
        // Skipping here keeps the test body from running, but TearDown still runs, with the three
        // pointers null. The widgets are therefore created only after this check.
        if (!UnderXvfb() || gdk_display_get_default() == nullptr)
            GTEST_SKIP() << "opens windows: runs under tests/support/run-under-xvfb.sh";
        window = std::make_unique<Gtk::Window>();
        box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        view = std::make_unique<TRecordingView>();
        window->add(*box);
        box->pack_start(*view, true, true);
        window->set_default_size(320, 240);
        window->move(0, 0);
    }

    void TearDown() override {
        // Null when SetUp skipped the test. The resets below accept null as well.
        if (window)
            window->hide();
        // The view goes before the box and the box before the window, so each child leaves a
        // parent that still exists. Pumping afterwards handles the events this leaves behind, so
        // they do not run into the next test.
        view.reset();
        box.reset();
        window.reset();
        Pump();
    }

    // Has to come before any helper that builds an event, since the view has no GDK window until
    // it is realised. The timed run between the two pumps gives work that is not ready at once,
    // such as layout and the first paint, time to happen.
    void Show() {
        window->show_all();
        Pump();
        RunMainLoopFor(50);
        Pump();
    }

    // A filled-in event for the view's own window; the caller frees it.
    GdkEvent* NewEvent(GdkEventType type) {
        // gdk_event_new zeroes the event, so fields a helper does not set read as 0.
        GdkEvent* event = gdk_event_new(type);
        GdkWindow* target = view->get_window()->gobj();
        // The event owns a reference to its window, which gdk_event_free drops. Without the extra
        // reference here, freeing the event would take one away from the view.
        event->any.window = GDK_WINDOW(g_object_ref(target));
        event->any.send_event = true;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        // Key events carry the seat's keyboard and the others its pointer, as real events would.
        gdk_event_set_device(event, type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE ? gdk_seat_get_keyboard(seat)
                                                                                     : gdk_seat_get_pointer(seat));
        return event;
    }

    // Hands the event to the view alone; gtk_widget_event does not pass it on to parents. The
    // result tells whether the view used the scroll, so false means that a parent could have had
    // it.
    bool Scroll(GdkScrollDirection direction, double dy, guint state, double x = 50, double y = 50) {
        GdkEvent* event = NewEvent(GDK_SCROLL);
        event->scroll.direction = direction;
        event->scroll.delta_y = dy;
        event->scroll.state = state;
        event->scroll.x = x;
        event->scroll.y = y;
        const bool used = gtk_widget_event(GTK_WIDGET(view->gobj()), event);
        gdk_event_free(event);
        return used;
    }

    void Motion(double x, double y) {
        GdkEvent* event = NewEvent(GDK_MOTION_NOTIFY);
        event->motion.x = x;
        event->motion.y = y;
        gtk_widget_event(GTK_WIDGET(view->gobj()), event);
        gdk_event_free(event);
    }

    // The time is whatever the caller says, so tests can place clicks close together or seconds
    // apart without waiting.
    void Button(GdkEventType type, guint button, double x, double y, uint32_t time) {
        GdkEvent* event = NewEvent(type);
        event->button.button = button;
        event->button.x = x;
        event->button.y = y;
        event->button.time = time;
        gtk_widget_event(GTK_WIDGET(view->gobj()), event);
        gdk_event_free(event);
    }

    // Presses the key in the window, as the window system would: the window hands it to the focus
    // widget and up its parents. True when some widget used it.
    bool Key(guint keyval, guint state) {
        GdkEvent* event = NewEvent(GDK_KEY_PRESS);
        // NewEvent has put the view's window in the event. Its reference is dropped here and one
        // to the top-level window is taken instead, so that gdk_event_free still releases exactly
        // what the event holds.
        g_object_unref(event->any.window);
        event->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        event->key.keyval = keyval;
        event->key.state = state;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        // Finds a hardware key that produces this keyval, because the mapping may go by the
        // hardware code. If the keymap has none, the code stays 0.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                              &count) &&
            count > 0)
            event->key.hardware_keycode = guint16(keys[0].keycode);
        // The lookup allocates the array and the caller frees it; g_free accepts the null left
        // when nothing was found.
        g_free(keys);
        const bool used = gtk_widget_event(GTK_WIDGET(window->gobj()), event);
        gdk_event_free(event);
        return used;
    }

    // The view drawn into a picture of its allocation, as RGBA.
    TRasterImage Snapshot() {
        const int width = view->get_allocated_width();
        const int height = view->get_allocated_height();
        const TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        {
            // The context lives in its own block so that it is destroyed before the pixels are
            // read.
            const TCairo cr(cairo_create(surface.get()));
            gtk_widget_draw(GTK_WIDGET(view->gobj()), cr.get());
        }
        // Cairo requires a flush before the surface's memory is read directly.
        cairo_surface_flush(surface.get());
        TRasterImage image;
        image.Width = width;
        image.Height = height;
        image.Channels = 4;
        // The result's rows are tightly packed, while cairo may pad its own, so the copy below
        // uses two different strides.
        image.Stride = width * 4;
        image.Pixels.resize(size_t(width) * height * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // An ARGB32 pixel is one 32-bit value in the machine's byte order with alpha on
                // top. Reading it whole and shifting gives the same channels on any byte order.
                const uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                uint8_t* out = &image.Pixels[(size_t(y) * width + x) * 4];
                const uint8_t a = uint8_t(pixel >> 24);
                // Cairo stores colours multiplied by alpha; this divides it out again, rounding to
                // nearest. With alpha 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128. Fully
                // transparent pixels become 0, which also avoids dividing by zero.
                const auto channel = [a](uint32_t v) { return a == 0 ? 0 : uint8_t((v * 255 + a / 2) / a); };
                out[0] = channel((pixel >> 16) & 0xFF);
                out[1] = channel((pixel >> 8) & 0xFF);
                out[2] = channel(pixel & 0xFF);
                out[3] = a;
            }
        return image;
    }

    // A hundred lines of 40px make a page 4000px tall, far beyond the 240 of the window, so there
    // is room to scroll.
    std::string TallPage() {
        std::string html = "<body style='margin:0'>";
        for (int i = 0; i < 100; ++i)
            html += "<p style='margin:0;height:40px'>Line " + std::to_string(i) + "</p>";
        return html + "</body>";
    }

    // Members are destroyed in reverse order, so even without TearDown the view would go before
    // the box and the box before the window.
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Box> box;
    std::unique_ptr<TRecordingView> view;
};

TEST_F(TovikHtmlViewX11, Defaults) {
    // A view outside the fixture's window, so that no container or allocation has a say in its
    // values.
    TRecordingView fresh;
    // 400 x 300 is asked for, never forced: no size request, and a minimum of the frame alone.
    int width = 0, height = 0;
    fresh.get_size_request(width, height);
    // GTK reports -1 for a dimension on which no size request was set.
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    int minimum = 0, natural = 0;
    fresh.show(); // a hidden widget asks for nothing
    fresh.get_preferred_width(minimum, natural);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(natural, 400);
    fresh.get_preferred_height(minimum, natural);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(natural, 300);
    ASSERT_TRUE(fresh.Color().has_value());
    EXPECT_EQ(fresh.Color()->Red, 255);
    EXPECT_EQ(fresh.Color()->Blue, 255);
    EXPECT_EQ(fresh.BorderStyle(), bsSingle);
    EXPECT_TRUE(fresh.TabStop());
    EXPECT_TRUE(fresh.get_can_focus());
    EXPECT_EQ(fresh.Zoom(), 1.0);
    EXPECT_EQ(fresh.ColorScheme(), tcsAuto);
    // The automatic scheme asks the desktop's theme.
    ASSERT_TRUE(fresh.Core->Container->SystemPrefersDarkHandler);
    EXPECT_EQ(fresh.Core->Container->SystemPrefersDarkHandler(), TovikSystemPrefersDark());
    EXPECT_EQ(fresh.ClickTrigger(), tctMouseUp);
    EXPECT_EQ(fresh.GetDocument(), nullptr);
    EXPECT_TRUE(fresh.CaretTimer->Enabled());
    EXPECT_EQ(fresh.CaretTimer->Interval(), 530u);
    // The caret timer has to be the GLib one, so that its ticks arrive through the main loop.
    EXPECT_NE(dynamic_cast<TGlibTimer*>(fresh.CaretTimer.get()), nullptr);
}

// The window's 320 x 240 is less than the view asks for: the view takes it.
TEST_F(TovikHtmlViewX11, AContainerMayGiveLessThanTheDefaultSize) {
    Show();
    EXPECT_EQ(view->get_allocated_width(), 320);
    EXPECT_EQ(view->get_allocated_height(), 240);
}

// A page loaded before the view has its size is built for the size the view answers then (1 x 1
// before GTK allocates it); its first real size styles it again, so viewport units follow it.
TEST_F(TovikHtmlViewX11, APageLoadedBeforeTheViewIsShownTakesItsFirstSize) {
    // Without a border the client area equals the allocation, which makes the expected sizes
    // exact: 50vw of 800 is 400 and 10vh of 240 is 24.
    view->SetBorderStyle(bsNone);
    window->set_default_size(800, 240);
    // Loading before Show is the point of the test: the units are first worked out against a size
    // that is not the final one.
    view->LoadFromString("<body style='margin:0'><div id=bar style='width:50vw;height:10vh'></div>", "");
    Show();
    ASSERT_EQ(view->ClientWidth(), 800);
    ASSERT_EQ(view->ClientHeight(), 240);
    const TTovikElement* bar = view->GetDocument()->GetElementById("bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Css().Width.Val(), 400);
    EXPECT_EQ(bar->Css().Height.Val(), 24);
}

// Lines give the source as it was loaded, line by line; setting them builds the document, and so
// does Loaded, the end of a form's property loading, when lines were given.
TEST_F(TovikHtmlViewX11, LinesAndLoaded) {
    int parses = 0;
    view->OnAfterParse() = [&](void*) { ++parses; };
    // With no lines given, Loaded must not build an empty document.
    view->Loaded();
    EXPECT_EQ(parses, 0);
    EXPECT_EQ(view->GetDocument(), nullptr);

    view->LoadFromString("<p id=a>one</p>\n<p>two</p>", "");
    EXPECT_EQ(view->Lines(), (std::vector<std::string>{"<p id=a>one</p>", "<p>two</p>"}));
    EXPECT_EQ(parses, 1);
    view->SetLines({"<p id=b>three</p>", "<p>four</p>"});
    EXPECT_EQ(view->Lines(), (std::vector<std::string>{"<p id=b>three</p>", "<p>four</p>"}));
    EXPECT_EQ(parses, 2);
    ASSERT_NE(view->GetDocument(), nullptr);
    EXPECT_NE(view->GetDocument()->GetElementById("b"), nullptr);
    // Loaded builds again from the current lines, which makes the third parse, and the element
    // from SetLines is still found.
    view->Loaded();
    EXPECT_EQ(parses, 3);
    EXPECT_NE(view->GetDocument()->GetElementById("b"), nullptr);
}

// The input method's caret rectangle is in the widget's pixels: the caret's document position
// moved up by the scroll, scaled by the zoom, and moved in by the frame.
TEST_F(TovikHtmlViewX11, InputMethodCaretFollowsFrameZoomAndScroll) {
    // The spacer puts the control at least 100px down, so its caret stays below the top edge after
    // a scroll of 60. The tall page after it makes that scroll possible.
    view->LoadFromString("<body style='margin:0'><div style='height:100px'></div>"
                         "<input id=t value=abc style='margin-left:30px'>" +
                             TallPage(),
                         "");
    Show();
    TTovikDocument* document = view->GetDocument();
    ASSERT_NE(document, nullptr);
    document->SetFocus(document->GetElementById("t"));
    // Taken before the zoom and scroll are set, as the document position from which the expected
    // rectangle is worked out.
    float x = 0, y = 0, h = 0;
    ASSERT_TRUE(document->GetFocusedCaretPos(x, y, h));
    ASSERT_GT(x, 30);
    ASSERT_GE(y, 100);
    view->SetZoom(2);
    view->Core->SetScrollY(60);
    ASSERT_EQ(view->Core->ScrollY, 60);
    view->ImeAnchor->UpdatePosition();
    const GdkRectangle& location = view->ImeAnchor->CursorLocation();
    const double f = 2 * view->GetScaleFactor();
    // The 1 is the frame, which is neither zoomed nor scaled. At zoom 2 and scale 1, a caret at y
    // 103 with a scroll of 60 lands at 1 + (103 - 60) * 2 = 87.
    EXPECT_EQ(location.x, 1 + int(std::nearbyint(x * f)));
    EXPECT_EQ(location.y, 1 + int(std::nearbyint((y - 60) * f)));
    EXPECT_EQ(location.width, 1);
    EXPECT_EQ(location.height, int(std::nearbyint(h * f)));
    // Without a focused text control there is no caret to follow.
    document->SetFocus(nullptr);
    TTovikImeRect rect;
    EXPECT_FALSE(view->ImeCaret(rect));
}

TEST_F(TovikHtmlViewX11, ColourResolvesUpThePanelsAndScaleFollowsXftDpi) {
    view->SetColor(std::nullopt);
    EXPECT_TRUE(view->ShowsThrough());
    // No coloured parent: the theme's window colour.
    const TTovikWebColor form = TovikFormColor(*view);
    EXPECT_EQ(view->GetBackgroundColor().Red, form.Red);
    EXPECT_EQ(view->GetBackgroundColor().Alpha, 255);
    TovikSetWidgetColor(*box, TTovikWebColor::Create(255, 0, 0, 255));
    // The fill and the background differ here: a view that shows through paints nothing itself, so
    // its fill has alpha 0, while the background resolves to the box's opaque red.
    const TTovikWebColor fill = view->GetBackgroundFill();
    EXPECT_EQ(fill.Alpha, 0);
    const TTovikWebColor background = view->GetBackgroundColor();
    EXPECT_EQ(background.Red, 255);
    EXPECT_EQ(background.Green, 0);
    EXPECT_EQ(background.Alpha, 255);
    view->SetColor(TTovikWebColor::Create(0, 0, 255, 255));
    EXPECT_EQ(view->GetBackgroundFill().Blue, 255);
    EXPECT_EQ(view->GetBackgroundFill().Alpha, 255);

    GtkSettings* settings = gtk_settings_get_default();
    // GTK keeps this setting in 1024ths of a dot per inch. A scale of 1 is 96, so 144 gives 144 /
    // 96 = 1.5.
    g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);
    Pump();
    EXPECT_FLOAT_EQ(view->GetScaleFactor(), 1.5f);
    // The settings object is shared by the whole process, so the value is put back to 96 for the
    // tests that follow.
    g_object_set(settings, "gtk-xft-dpi", 96 * 1024, nullptr);
    Pump();
    EXPECT_FLOAT_EQ(view->GetScaleFactor(), 1.0f);
}

TEST_F(TovikHtmlViewX11, WheelScrollsCtrlWheelZoomsAndAHandlerTakesBoth) {
    view->LoadFromString(TallPage(), "");
    Show();
    ASSERT_GT(view->Core->DocumentHeight, 1000);
    // One notch down scrolls by 40, and the half notch below adds 20, giving 60.
    EXPECT_TRUE(Scroll(GDK_SCROLL_DOWN, 0, 0));
    EXPECT_EQ(view->Core->ScrollY, 40);
    EXPECT_TRUE(Scroll(GDK_SCROLL_SMOOTH, 0.5, 0));
    EXPECT_EQ(view->Core->ScrollY, 60);
    // Sideways scrolls are not the view's.
    EXPECT_FALSE(Scroll(GDK_SCROLL_RIGHT, 0, 0));
    EXPECT_EQ(view->Core->ScrollY, 60);

    // With Control held, one notch changes the zoom by 0.1 and leaves the scroll position alone.
    EXPECT_TRUE(Scroll(GDK_SCROLL_UP, 0, GDK_CONTROL_MASK));
    EXPECT_DOUBLE_EQ(view->Zoom(), 1.1);
    EXPECT_EQ(view->Core->ScrollY, 60);
    // Smooth deltas add up to one step per notch.
    EXPECT_TRUE(Scroll(GDK_SCROLL_SMOOTH, 0.5, GDK_CONTROL_MASK));
    EXPECT_DOUBLE_EQ(view->Zoom(), 1.1);
    EXPECT_TRUE(Scroll(GDK_SCROLL_SMOOTH, 0.5, GDK_CONTROL_MASK));
    EXPECT_DOUBLE_EQ(view->Zoom(), 1.0);

    int offered = 0;
    view->OnMouseWheel = [&](TTovikHtmlViewBase&, TTovikShiftState, int32_t delta, int32_t, int32_t, bool& handled) {
        ++offered;
        EXPECT_EQ(delta, -120);
        // Setting handled keeps both the scroll and the zoom from happening, though the view still
        // reports the event as used.
        handled = true;
    };
    EXPECT_TRUE(Scroll(GDK_SCROLL_DOWN, 0, 0));
    EXPECT_TRUE(Scroll(GDK_SCROLL_DOWN, 0, GDK_CONTROL_MASK));
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(view->Core->ScrollY, 60);
    EXPECT_DOUBLE_EQ(view->Zoom(), 1.0);
}

TEST_F(TovikHtmlViewX11, KeysTheViewUsesStopOthersGoOn) {
    view->LoadFromString(TallPage() + "<p>selectable text</p>", "");
    Show();
    view->grab_focus();
    ASSERT_TRUE(view->is_focus());
    std::vector<guint> reached;
    // The box is the view's parent, so it hears a key only when the view did not use it. Returning
    // false leaves the key's further path unchanged.
    box->signal_key_press_event().connect(
        [&](GdkEventKey* event) {
            reached.push_back(event->keyval);
            return false;
        },
        false);
    // Order matters: Down and Up cancel out, and Page Down then leaves the scroll above 0 for the
    // check after the loop. Ctrl+C comes before Ctrl+A, so it stops at the view even with nothing
    // selected.
    struct {
        guint keyval;
        guint state;
        bool stops;
    } cases[] = {
        {GDK_KEY_Down, 0, true},
        {GDK_KEY_Up, 0, true},
        {GDK_KEY_Page_Down, 0, true},
        {GDK_KEY_c, GDK_CONTROL_MASK, true},
        {GDK_KEY_a, GDK_CONTROL_MASK, true},
        {GDK_KEY_F5, 0, false},
        {GDK_KEY_x, 0, false},
        {GDK_KEY_Escape, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gdk_keyval_name(c.keyval));
        reached.clear();
        Key(c.keyval, c.state);
        EXPECT_EQ(reached.empty(), c.stops);
    }
    EXPECT_GT(view->Core->ScrollY, 0);
    // Ctrl+A selected everything, Ctrl+C put it on the clipboard.
    Key(GDK_KEY_c, GDK_CONTROL_MASK);
    Pump();
    const std::string copied = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_NE(copied.find("selectable text"), std::string::npos);
    // Typed text that nothing took was offered as typed text.
    EXPECT_EQ(view->Typed, (std::vector<std::string>{"x"}));
}

TEST_F(TovikHtmlViewX11, CtrlLettersFollowTheFirstLayout) {
    // A key whose keyval is a Cyrillic letter on another layout still names its place on the first
    // one: the hardware code of "c" gives VK_C.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_c,
                                                  &keys, &count));
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    // The keyval says Cyrillic while the hardware code is that of "c", so VK_C can only come from
    // the hardware code.
    event.keyval = GDK_KEY_Cyrillic_es;
    event.hardware_keycode = guint16(keys[0].keycode);
    event.state = GDK_CONTROL_MASK;
    g_free(keys);
    const TTovikKeyEvent mapped = TovikKeyFromGdk(event);
    EXPECT_EQ(mapped.Key, VK_C);
    EXPECT_TRUE(mapped.Command);
}

TEST_F(TovikHtmlViewX11, InputMethodCommitIsTypedText) {
    view->LoadFromString("<p>text</p>", "");
    Show();
    view->grab_focus();
    // Stands in for an input method finishing a composition. The two bytes are one character in
    // UTF-8 and have to arrive together as a single piece of text.
    g_signal_emit_by_name(view->ImeAnchor->Context(), "commit", "\xC3\xA9");
    EXPECT_EQ(view->Typed, (std::vector<std::string>{"\xC3\xA9"}));
}

TEST_F(TovikHtmlViewX11, CursorsFollowTheCssAndLeaveResetsThem) {
    view->set_size_request(300, 200);
    view->LoadFromString("<body style='margin:0'>"
                         "<div style='height:20px;cursor:pointer'></div>"
                         "<div style='height:20px;cursor:text'></div>"
                         "<div style='height:20px;cursor:crosshair'></div>"
                         "<div style='height:20px;cursor:move'></div>"
                         "<div style='height:20px;cursor:wait'></div></body>",
                         "");
    Show();
    // The frame takes 1px, so the first 20px band runs from 1 to 21 and 11 is its middle; each
    // later row is 20 further down. The last band asks for a cursor outside the five kinds and
    // gets the default.
    struct {
        double y;
        TTovikCursorKind kind;
    } cases[] = {{11, tckPointer}, {31, tckText}, {51, tckCrosshair}, {71, tckMove}, {91, tckDefault}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        Motion(50, c.y);
        EXPECT_EQ(view->TovikCursor(), c.kind);
        GdkCursor* shown = gdk_window_get_cursor(view->get_window()->gobj());
        ASSERT_NE(shown, nullptr);
    }
    // The loop ended on the default cursor, which would hide a reset, so the pointer goes back to
    // the first band.
    Motion(50, 11);
    ASSERT_EQ(view->TovikCursor(), tckPointer);
    // Moving onto an inner window is no leave; a real leave resets the cursor.
    const auto leave = [&](GdkNotifyType detail) {
        GdkEvent* event = NewEvent(GDK_LEAVE_NOTIFY);
        event->crossing.detail = detail;
        gtk_widget_event(GTK_WIDGET(view->gobj()), event);
        gdk_event_free(event);
    };
    leave(GDK_NOTIFY_INFERIOR);
    EXPECT_EQ(view->Leaves, 0);
    EXPECT_EQ(view->TovikCursor(), tckPointer);
    leave(GDK_NOTIFY_ANCESTOR);
    EXPECT_EQ(view->Leaves, 1);
    EXPECT_EQ(view->TovikCursor(), tckDefault);
}

TEST_F(TovikHtmlViewX11, OwnClickCounterMakesDoubleClicksSelectWords) {
    view->LoadFromString("<body style='margin:0;font:16px sans-serif'><p style='margin:0'>alpha beta</p></body>", "");
    Show();
    // GDK's own double-press event is ignored: only the view's counter decides.
    Button(GDK_BUTTON_PRESS, 1, 10, 8, 1000);
    Button(GDK_BUTTON_RELEASE, 1, 10, 8, 1010);
    Button(GDK_BUTTON_PRESS, 1, 10, 8, 1100);
    // GDK sends this in addition to the second press, with the same time. If it were counted, the
    // double click would turn into a triple one.
    Button(GDK_2BUTTON_PRESS, 1, 10, 8, 1100);
    Button(GDK_BUTTON_RELEASE, 1, 10, 8, 1110);
    ASSERT_NE(view->GetDocument(), nullptr);
    EXPECT_EQ(view->GetDocument()->GetSelectedText(), "alpha");
    // Far apart in time: two single clicks, no word.
    Button(GDK_BUTTON_PRESS, 1, 10, 8, 5000);
    Button(GDK_BUTTON_RELEASE, 1, 10, 8, 5010);
    Button(GDK_BUTTON_PRESS, 1, 10, 8, 9000);
    Button(GDK_BUTTON_RELEASE, 1, 10, 8, 9010);
    EXPECT_EQ(view->GetDocument()->GetSelectedText(), "");
}

TEST_F(TovikHtmlViewX11, HidingPausesAnimations) {
    // A looping GIF of three 100 ms frames.
    auto stream = LoopingGifStream(3, 10);
    // The image is registered under its name before the page loads, so the page finds it already
    // there.
    ASSERT_TRUE(view->Core->Container->AddPendingImage("#anim", std::move(stream)));
    view->LoadFromString("<img src='#anim' width=20 height=20>", "");
    Show();
    ASSERT_FALSE(view->Core->AnimationCursors.empty());
    EXPECT_TRUE(view->Core->AnimationTimer->Enabled());
    // Hiding the widget must stop the timer, and showing it again must restart it without the page
    // being loaded again.
    view->hide();
    Pump();
    EXPECT_FALSE(view->Core->AnimationTimer->Enabled());
    view->show();
    Pump();
    EXPECT_TRUE(view->Core->AnimationTimer->Enabled());
}

TEST_F(TovikHtmlViewX11, AThrowingPaintHandlerReachesTheApplicationHandler) {
    int caught = 0;
    TovikSetExceptionHandler([&](std::exception_ptr) { ++caught; });
    view->LoadFromString("<p>x</p>", "");
    // The handler throws on each paint, inside a GTK callback, where an exception must not travel
    // on through GTK's C code.
    view->OnBeforePaint() = [](void*) { throw std::runtime_error("paint failed"); };
    Show();
    view->queue_draw();
    Pump();
    // The handler refers to the local counter, so it is removed before the test can end.
    TovikSetExceptionHandler({});
    // The number of paints depends on GTK, so only at least one is asked for.
    EXPECT_GT(caught, 0);
    // Removed before the snapshot, which paints too and would otherwise throw again.
    view->OnBeforePaint() = nullptr;
    // The view still paints afterwards.
    const TRasterImage picture = Snapshot();
    EXPECT_GT(picture.Width, 0);
}

TEST_F(TovikHtmlViewX11, ScreenshotOfASmallPage) {
    // The widget's request and the window's default size agree, so the view gets exactly 240 x
    // 120, the size of the picture to be compared.
    view->set_size_request(240, 120);
    window->set_default_size(240, 120);
    view->LoadFromString("<body style='margin:8px;font:16px sans-serif;color:#222'>"
                         "<h1 style='font-size:20px;margin:0 0 6px;color:#0060c0'>Tovik</h1>"
                         "<p style='margin:0'>A <b>small</b> page, <a href='#x'>a link</a>.</p>"
                         "<div style='margin-top:8px;height:20px;background:linear-gradient(90deg,#fc0,#f60)'></div>"
                         "</body>",
                         "");
    Show();
    // Checked first, so that a wrong allocation shows up as a size and not as a picture that
    // differs.
    ASSERT_EQ(view->get_allocated_width(), 240);
    ASSERT_EQ(view->get_allocated_height(), 120);
    EXPECT_TRUE(MatchesReference(Snapshot(), std::string(VANTREL_FIXTURES_DIR) + "/view/html-view/small-page.png",
                                 "html-view-small-page"));
}

} // namespace
