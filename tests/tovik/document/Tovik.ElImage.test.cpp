/*
 * Tests image, video and audio elements by loading small HTML strings into a document and reading
 * back styles, measured sizes, draw calls and animation cursors. Load parses the markup against a
 * fake host and Find picks an element out of the result. The recording hosts log what is asked of
 * them, and the expectations compare those logs entry by entry. A document gives its cursors back
 * to the host when it is destroyed, so the host has to be declared first and outlive it.
 */
#include "Tovik.ElImage.h"

#include "FakeContainer.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.Document.h"
#include "Tovik.ElBeforeAfter.h"
#include "Tovik.RenderNode.h"
#include "Tovik.SvgAnimation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A recording host with animations: the URLs in Animated are animated images and those in
// AnimatedSvg animated SVG images. It owns the cursors it hands out, frees each one when it is given
// back, and records every hand-out and return with the element's URL.
class TImageHost : public TRecordingContainer {
public:
    // The transparent std::less<> lets contains() take the string_view of the URL without building
    // a std::string.
    std::set<std::string, std::less<>> Animated;
    std::set<std::string, std::less<>> AnimatedSvg;
    // Entries stand in the order of the events: the kind of cursor or the word release, a space,
    // then the URL, as in "frames a.gif" or "release a.gif".
    std::vector<std::string> CursorCalls;

    std::size_t LiveCursors() const { return m_cursors.size(); }

    TTovikAnimatedImage* GetAnimatedImage(std::string_view url, std::string_view) override {
        // All animated URLs share this one animation, which stays owned by the host; null marks an
        // image without frames.
        return Animated.contains(url) ? &m_animation : nullptr;
    }
    std::unique_ptr<TTovikSvgAnimTimeline> CreateSvgAnimationTimeline(std::string_view url, std::string_view) override {
        // Null leaves the image without a timed cursor, which is why still.png never shows up in
        // the log.
        return AnimatedSvg.contains(url) ? std::make_unique<TTovikSvgAnimTimeline>() : nullptr;
    }
    TTovikAnimationCursorBase* AcquireAnimationCursor(TTovikElement* owner, TTovikAnimatedImage* image) override {
        return Keep("frames", owner, std::make_unique<TTovikAnimationCursor>(image, owner, 0));
    }
    TTovikAnimationCursorBase* AcquireTimedAnimationCursor(TTovikElement* owner,
                                                           std::unique_ptr<TTovikSvgAnimTimeline> timeline) override {
        return Keep("timed", owner, std::make_unique<TTovikTimedAnimationCursor>(owner, 0, std::move(timeline)));
    }
    void ReleaseAnimationCursor(TTovikAnimationCursorBase* cursor) override {
        const auto it = m_cursors.find(cursor);
        // A cursor that was not handed out here, or was already returned, ends the function at
        // this point, before the end iterator could be dereferenced.
        ASSERT_NE(it, m_cursors.end());
        CursorCalls.push_back("release " + it->second.Url);
        m_cursors.erase(it);
    }

private:
    struct TKept {
        std::unique_ptr<TTovikAnimationCursorBase> Cursor;
        // Copied at hand-out, because by the time the cursor comes back the element's src may
        // already name another image.
        std::string Url;
    };
    // Stores the cursor under its own address, which is also what the caller receives, so a
    // release can find the entry by the pointer alone.
    TTovikAnimationCursorBase* Keep(const char* kind, TTovikElement* owner,
                                    std::unique_ptr<TTovikAnimationCursorBase> cursor) {
        // The cast is unchecked and holds only while the owners asking for cursors are image
        // elements.
        const std::string url = static_cast<TTovikElImage*>(owner)->ImageSrc;
        CursorCalls.push_back(std::string(kind) + " " + url);
        // Taken before the move, which leaves cursor null.
        TTovikAnimationCursorBase* raw = cursor.get();
        m_cursors[raw] = {std::move(cursor), url};
        return raw;
    }

    TTovikAnimatedImage m_animation;
    // Declared after m_animation and so destroyed before it, since the frame cursors are built on
    // a pointer to that animation.
    std::map<TTovikAnimationCursorBase*, TKept> m_cursors;
};

// The first element of the document with the tag.
template <typename T = TTovikElement>
T* Find(const TTovikDocument& doc, std::string_view tag, std::size_t skip = 0) {
    // skip counts down only on elements whose tag matches, because && stops at a different tag; a
    // skip of 1 therefore gives the second match. A match that is not a T ends the search with
    // null as well.
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (element->GetTagName() == tag && skip-- == 0)
            return dynamic_cast<T*>(element.get());
    return nullptr;
}

std::unique_ptr<TTovikDocument> Load(std::string_view html, TTovikContainer& host) {
    return TTovikDocument::CreateFromString(html, &host, "", "");
}

TEST(TTovikElImage, TheFactoryMakesImagesAndVideos) {
    TFakeContainer host;
    const auto doc = Load("<img src=a.png alt='A'><video poster=p.png></video><video src=v.png poster=p.png></video>"
                          "<audio src=s.png></audio><audio></audio>",
                          host);
    const auto* img = Find<TTovikElImage>(*doc, "img");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->DumpGetName(), R"(img src="a.png")");
    EXPECT_EQ(img->ImageAlt, "A");
    EXPECT_EQ(img->Css().Display, tdInlineBlock);
    struct TCase {
        const char* tag;
        // How many earlier elements with the same tag to pass over.
        std::size_t skip;
        const char* dump;
    };
    const TCase cases[] = {
        {"video", 0, R"(video poster="p.png")"}, // the poster is shown
        {"video", 1, R"(video poster="v.png")"}, // a src wins over the poster
        {"audio", 0, R"(audio poster="s.png")"},
        {"audio", 1, "audio"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dump);
        // Audio elements are expected to be of the video class too; the tag name in the dump tells
        // them apart.
        const auto* video = Find<TTovikElVideo>(*doc, c.tag, c.skip);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->DumpGetName(), c.dump);
        EXPECT_EQ(video->Css().Display, tdInlineBlock); // a replaced inline element
    }
}

TEST(TTovikElImage, PresentationalAttributesMapToTheStyle) {
    struct TCase {
        const char* attributes;
        const char* style; // what the attributes amount to
    };
    const TCase cases[] = {
        {"align=LEFT", "float:left"},
        {"align=Right", "float:right"},
        {"align=top", "vertical-align:top"},
        {"align=TextTop", "vertical-align:text-top"},
        {"align=middle", "vertical-align:middle"},
        {"align=absmiddle", "vertical-align:middle"},
        {"align=center", "vertical-align:middle"},
        {"align=absbottom", "vertical-align:bottom"},
        {"align=baseline", "vertical-align:baseline"},
        {"align=lefty", ""}, // only the whole keyword counts
        {"align=lef", ""},
        {"align=' left'", ""},
        {"hspace=5 vspace=3", "margin:3px 5px"},
        {"hspace=x vspace=-3", ""},
        {"width=40 height=50%", "width:40px;height:50%"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        TFakeContainer host;
        // The first image carries the attributes and the second the equivalent style, so the two
        // computed styles can be compared without spelling out defaults. An empty style means that
        // the attributes must change nothing.
        const auto doc = Load(std::string("<img ") + c.attributes + "><img style='" + c.style + "'>", host);
        const TTovikCssProperties& mapped = Find(*doc, "img")->Css();
        const TTovikCssProperties& expected = Find(*doc, "img", 1)->Css();
        EXPECT_EQ(mapped.Float, expected.Float);
        EXPECT_EQ(mapped.VerticalAlign, expected.VerticalAlign);
        // Walks the four margins by pointer to member. With hspace=5 vspace=3 the left and right
        // ones must match 5px, the top and bottom ones 3px.
        for (auto side :
             {&TTovikCssMargins::Left, &TTovikCssMargins::Right, &TTovikCssMargins::Top, &TTovikCssMargins::Bottom}) {
            EXPECT_EQ((mapped.Margins.*side).Val(), (expected.Margins.*side).Val());
            EXPECT_EQ((mapped.Margins.*side).Units(), (expected.Margins.*side).Units());
        }
        EXPECT_EQ(mapped.Width.Val(), expected.Width.Val());
        EXPECT_EQ(mapped.Height.Val(), expected.Height.Val());
        // Keeps height=50% from passing as a plain length of the same number.
        EXPECT_EQ(mapped.Height.PercentRelative(), expected.Height.PercentRelative());
    }
}

TEST(TTovikElImage, NaturalSizeOfTheImageOrOfItsAltText) {
    // The fake fonts make every byte half the font size wide: "ab cd" is 40 px wide at 16 px, each
    // word 16 px, and a line 16 px high.
    struct TCase {
        const char* attributes;
        TTovikSize size;
    };
    // At a max-width of 30 the 40 px text no longer fits and breaks into two lines, 2 x 16 = 32
    // high. At 10 even a word of 16 px is too wide, yet the reported width is still held to 10. A
    // fixed width overrides both the text's width and max-width.
    const TCase cases[] = {
        {"src=a.png alt='ab cd' style='max-width:30px'", {400, 300}}, // a loaded image keeps its size
        {"src=missing.png alt='ab cd'", {40, 16}},
        {"src=missing.png alt='ab cd' style='max-width:30px'", {30, 32}}, // two lines
        {"src=missing.png alt='ab cd' style='max-width:10px'", {10, 32}}, // a word stays whole
        {"src=missing.png alt='ab  cd ' style='max-width:30px'", {30, 32}},
        {"src=missing.png alt='ab cd' style='max-width:50px'", {40, 16}},
        {"src=missing.png alt='ab cd' style='width:100px'", {100, 16}},
        {"src=missing.png alt='ab cd' style='width:100px;max-width:30px'", {100, 16}},
        {"src=missing.png alt='ab cd' style='height:20px'", {40, 20}},
        {"src=missing.png alt='ab cd' style='height:50%'", {40, 16}}, // a percentage is ignored
        {"src=missing.png", {0, 0}},
        {"alt='ab cd'", {40, 16}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        TFakeContainer host;
        // Only a.png is given a size, so missing.png counts as not loaded and falls back to its
        // alt text.
        host.ImageSizes["a.png"] = {400, 300};
        const auto doc = Load(std::string("<img ") + c.attributes + ">", host);
        // Starts at an impossible size, so that a call which leaves it untouched fails even where
        // 0 x 0 is expected.
        TTovikSize size{-1, -1};
        Find(*doc, "img")->GetContentSize(size, 800);
        EXPECT_EQ(size.Width, c.size.Width);
        EXPECT_EQ(size.Height, c.size.Height);
    }
}

TEST(TTovikElImage, WithoutAHostNothingIsMeasured) {
    // The alt text does not help here: with a null host the size is zero despite it.
    const auto doc = TTovikDocument::CreateFromString("<img src=a.png alt='ab cd'>", nullptr, "", "");
    TTovikSize size{-1, -1};
    Find(*doc, "img")->GetContentSize(size, 800);
    EXPECT_EQ(size.Width, 0);
    EXPECT_EQ(size.Height, 0);
}

TEST(TTovikElImage, DrawsTheImageOverTheContentBoxOrTheAltTextClippedToIt) {
    // The box: content at (10.4, 20) + (5, 5), 30 x 16, with 2 px of padding and 1 px of border.
    struct TCase {
        const char* attributes;
        float width;
        std::vector<std::string> calls;
    };
    // The text is 40 px wide. A box of 30 allows 31, so it breaks, and the second line starts at
    // 25 + 16 = 41, below the clip; a box of 39 allows exactly 40 and keeps one line.
    const TCase cases[] = {
        {"src=a.png alt='ab cd'", 30, {R"(DrawImage(7, [15 25 30 16], [15 25 30 16], "a.png", 0, 0))"}},
        // Lines break at the box width + 1.
        {"src=missing.png alt='ab cd'",
         30,
         {"SetClip([15 25 30 16], [0 0 0 0 0 0 0 0])", R"(DrawText(7, "ab", 1, #000000FF, [15 25 30 16]))",
          R"(DrawText(7, "cd", 1, #000000FF, [15 41 30 16]))", "DelClip()"}},
        {"src=missing.png alt='ab cd'",
         39,
         {"SetClip([15 25 39 16], [0 0 0 0 0 0 0 0])", R"(DrawText(7, "ab cd", 1, #000000FF, [15 25 39 16]))",
          "DelClip()"}},
        {"src=missing.png", 30, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        TRecordingContainer host;
        host.ImageSizes["a.png"] = {400, 300};
        const auto doc = Load(std::string("<img ") + c.attributes + ">", host);
        auto* img = Find(*doc, "img");
        TTovikRenderNode box(img);
        // Pos is the content box, so the padding and border set below must not shift or shrink
        // what is drawn. The left edge 10.4 + 5 = 15.4 comes out as 15.
        box.Pos = {10.4f, 20, c.width, 16};
        box.Paddings = {2, 2, 2, 2};
        box.Borders = {1, 1, 1, 1};
        // Drops whatever the load recorded, leaving only the calls of Draw to compare.
        host.Calls.clear();
        img->Draw(7, 5, 5, nullptr, &box);
        EXPECT_EQ(host.Calls, c.calls);
        // Outside the area being painted nothing of the image is drawn.
        host.Calls.clear();
        // Far from the box, which even with its padding and border ends before x 60 and y 50.
        const TTovikPosition elsewhere{200, 200, 10, 10};
        img->Draw(7, 5, 5, &elsewhere, &box);
        EXPECT_EQ(host.Calls, std::vector<std::string>());
    }
}

TEST(TTovikElImage, CursorsFollowTheSourceAndGoBackWithTheElement) {
    TImageHost host;
    host.Animated = {"a.gif"};
    host.AnimatedSvg = {"anim.svg"};
    auto doc = Load("<img src=a.gif><img src=still.png><img src=anim.svg>", host);
    auto* img = Find<TTovikElImage>(*doc, "img");
    // Cursors are requested in document order during the load, and the still image between the two
    // requests none.
    EXPECT_EQ(host.CursorCalls, (std::vector<std::string>{"frames a.gif", "timed anim.svg"}));

    // Changes the source and then reads the attributes and computes the styles again; the cursor
    // is expected to have followed once all three steps are done.
    const auto setSrc = [&](const char* src) {
        img->SetAttr("src", src);
        img->ParseAttributes();
        img->ComputeStyles(false);
    };
    // This call adds nothing to the log. Each later move away from a.gif logs a release and each
    // return to it a new "frames a.gif", since a cursor given back is not reused.
    setSrc("a.gif"); // the same URL keeps its cursor
    setSrc("still.png");
    EXPECT_EQ(img->ImageCursor, nullptr);
    setSrc("a.gif");
    setSrc("");
    setSrc("a.gif");
    EXPECT_NE(img->ImageCursor, nullptr);
    EXPECT_EQ(img->ImageCursorUrl, "a.gif");
    // Destroys the images, which return their remaining cursors in document order. img dangles
    // from here on, so its own checks have to come before this.
    doc.reset();
    EXPECT_EQ(host.CursorCalls,
              (std::vector<std::string>{"frames a.gif", "timed anim.svg", "release a.gif", "frames a.gif",
                                        "release a.gif", "frames a.gif", "release a.gif", "release anim.svg"}));
    EXPECT_EQ(host.LiveCursors(), 0u);
}

TEST(TTovikElImage, AnimatedImagesDrawTheCursorsFrameOrTime) {
    TImageHost host;
    host.Animated = {"a.gif"};
    host.AnimatedSvg = {"anim.svg"};
    // Both images need a size to count as loaded; without one Draw would turn to the alt text and
    // never reach DrawImage.
    host.ImageSizes["a.gif"] = {10, 10};
    host.ImageSizes["anim.svg"] = {10, 10};
    const auto doc = Load("<img src=a.gif><img src=anim.svg>", host);
    auto* gif = Find<TTovikElImage>(*doc, "img");
    auto* svg = Find<TTovikElImage>(*doc, "img", 1);
    // The animation has no frames: its frame handle is 0; the SVG's time is 2.5 s.
    static_cast<TTovikTimedAnimationCursor*>(svg->ImageCursor)->CurrentMs = 2500;
    for (TTovikElement* img : {static_cast<TTovikElement*>(gif), static_cast<TTovikElement*>(svg)}) {
        TTovikRenderNode box(img);
        box.Pos = {0, 0, 10, 10};
        img->Draw(7, 0, 0, nullptr, &box);
    }
    // The last two values are the frame handle and the time in seconds: 2500 ms arrives as 2.5,
    // while the frame image passes 0 for the time.
    EXPECT_EQ(host.Calls, (std::vector<std::string>{R"(DrawImage(7, [0 0 10 10], [0 0 10 10], "a.gif", 0, 0))",
                                                    R"(DrawImage(7, [0 0 10 10], [0 0 10 10], "anim.svg", 0, 2.5))"}));
}

// ---- url() content ----

TTovikElBeforeAfterBase* Before(const TTovikDocument& doc, std::string_view tag) {
    // Looks only at the first element with the tag, so a later paragraph needs its own lookup with
    // a skip. The cast gives null when the generated element is of another type.
    return dynamic_cast<TTovikElBeforeAfterBase*>(Find<TTovikHtmlTag>(doc, tag)->GetElementBefore(false));
}

TEST(TTovikElImage, UrlContentIsOneInlineBlockImage) {
    // Bare, quoted, and quoted with spaces inside the parentheses: all three must give the same
    // ImageSrc, without quotes or blanks.
    for (const char* content : {"url(pic.png)", "url('pic.png')", R"(url( "pic.png" ))"}) {
        SCOPED_TRACE(content);
        TFakeContainer host;
        const auto doc = Load(std::string("<style>p::before{content:") + content + "}</style><p>x", host);
        TTovikElBeforeAfterBase* before = Before(*doc, "p");
        ASSERT_NE(before, nullptr);
        ASSERT_EQ(before->Children().size(), 1u);
        const auto* image = dynamic_cast<const TTovikElImage*>(before->Children()[0]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetTagName(), "img");
        EXPECT_EQ(image->ImageSrc, "pic.png");
        EXPECT_EQ(image->Css().Display, tdInlineBlock);
        // Owned by the generated element, not by the document.
        for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
            EXPECT_NE(element.get(), image);
    }
}

TEST(TTovikElImage, UrlContentLoadsBesideItsStyleSheet) {
    TRecordingContainer host;
    // The relative URL has to be resolved against the sheet: from /site/css/ the step
    // ../img/ok.png leads to /site/img/ok.png, the only image with a size here.
    host.Sheets["/site/css/site.css"] = ".ok::before{content:url(../img/ok.png)}";
    host.ImageSizes["/site/img/ok.png"] = {12, 14};
    const auto doc = Load("<link rel=stylesheet href=/site/css/site.css><p class=ok>x", host);
    TTovikElBeforeAfterBase* before = Before(*doc, "p");
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->Children().size(), 1u);
    auto* image = dynamic_cast<TTovikElImage*>(before->Children()[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ImageBaseUrl, "/site/css/site.css");
    TTovikSize size{};
    image->GetContentSize(size, 800);
    EXPECT_EQ(size.Width, 12);
    EXPECT_EQ(size.Height, 14);
}

TEST(TTovikElImage, UrlContentKeepsItsImageWhileItShowsTheSameAndRetiresItOtherwise) {
    TImageHost host;
    host.Animated = {"a.gif"};
    // Hovering the first paragraph applies a differently written rule for the same image. On the
    // second both hover rules match, and p.b:hover wins by its extra class, so its image changes
    // to b.png, which is not animated.
    const auto doc = Load("<style>p::before{content:url(a.gif)} p:hover::before{content:url('a.gif')}"
                          "p.b:hover::before{content:url(b.png)}</style><p>x<p class=b>y",
                          host);
    // OnMouseOver must report a change, and FindStylesChanges from the root then applies the hover
    // rules; without it the generated content would stay as it was.
    const auto hover = [&](std::string_view tag, std::size_t skip) {
        TTovikElement* p = Find(*doc, tag, skip);
        EXPECT_TRUE(p->OnMouseOver());
        doc->RootElement->FindStylesChanges(nullptr);
    };
    TTovikElBeforeAfterBase* first = Before(*doc, "p");
    const TTovikElement* image = first->Children().at(0);
    hover("p", 0);
    // Another content text that shows the same image keeps the element (and its cursor).
    EXPECT_EQ(first->Children().at(0), image);
    // The two entries come from the load, one for each paragraph; the hover has added neither a
    // release nor a new cursor.
    EXPECT_EQ(host.CursorCalls, (std::vector<std::string>{"frames a.gif", "frames a.gif"}));

    auto* second = dynamic_cast<TTovikElBeforeAfterBase*>(Find<TTovikHtmlTag>(*doc, "p", 1)->GetElementBefore(false));
    ASSERT_NE(second, nullptr);
    hover("p", 1);
    ASSERT_EQ(second->Children().size(), 1u);
    EXPECT_EQ(static_cast<const TTovikElImage*>(second->Children()[0])->ImageSrc, "b.png");
    // The replaced image is not destroyed at once but moves to Retired, still holding its cursor,
    // and the render tree is marked dirty.
    EXPECT_EQ(second->Retired.size(), 1u);
    EXPECT_EQ(host.LiveCursors(), 2u); // the retired image still holds its cursor
    EXPECT_TRUE(doc->RenderTreeDirty);
    // Rebuilding empties Retired, and destroying the old image is what returns its cursor to the
    // host.
    doc->RebuildRenderTree();
    EXPECT_TRUE(second->Retired.empty());
    EXPECT_EQ(host.CursorCalls, (std::vector<std::string>{"frames a.gif", "frames a.gif", "release a.gif"}));
    // The cursor left belongs to the first paragraph, whose image never changed.
    EXPECT_EQ(host.LiveCursors(), 1u);
}

} // namespace
