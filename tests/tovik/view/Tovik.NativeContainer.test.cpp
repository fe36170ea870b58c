/*
 * Tests a container that finds, loads and caches images, style sheets and web fonts for a document
 * and draws its backgrounds and list markers. Requests run from URL to cache key, then to a cache,
 * a disk file, a named resource or the fetch handler, and end in a canvas. Most tests use a canvas
 * that logs calls as text, so they compare the log, the container's public caches and the list of
 * fetched URLs. Because the log and the caches carry over from step to step, many tests clear the
 * log or reset an in-out argument before the next call. The tests at the end install real fonts
 * through the CG canvas, and two of them skip themselves where the system already has the font.
 */
#include "Tovik.NativeContainer.h"

#include "Platform.RcData.h"
#include "Platform.Stream.h"
#include "RecordingCanvas.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.Canvas.CG.Fonts.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A one-pixel GIF image block (descriptor, LZW data) after a graphic control extension.
const std::string kGifFrame("\x21\xF9\x04\x00\x0A\x00\x00\x00"
                            "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00",
                            23);
// The explicit length keeps the zero bytes; built from the bare literal, the string would end
// after seven bytes. GifOfScreen overwrites bytes 6 to 9, the screen's width and height.
const std::string kGifHeader("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);

// Joins the header, the given number of identical frames and the closing ";". Gif(1) is 19 + 23 +
// 1 = 43 bytes and loads as a still image; from two frames on the container treats it as an
// animation.
std::string Gif(int frames) {
    std::string bytes = kGifHeader;
    for (int i = 0; i < frames; ++i)
        bytes += kGifFrame;
    return bytes + ";";
}

// A wall clock that moves only when the test says so.
struct TFakeClock {
    // In seconds, like the container's WallClock that reads it. Tests add negative steps too, to
    // play a clock that is set back.
    double Seconds = 1000;
};

// A container over a recording canvas, with a fake clock and a fetch handler that serves the
// test's table of URLs and counts what it is asked.
class TNativeContainerTest : public ::testing::Test {
protected:
    // Declared before the container, which keeps a pointer to it: members are destroyed in reverse
    // order, so the canvas outlives the container.
    TRecordingCanvas canvas;
    TTovikNativeContainer container{&canvas};
    TFakeClock clock;
    // Keyed by the resolved URL as the container asks for it, query included, so "site.css?v=1"
    // and "site.css" would be two entries.
    std::map<std::string, std::string> served;
    // URLs in the order they were asked for, misses included, so its size counts attempts and not
    // successes.
    std::vector<std::string> fetched;

    // Both handlers capture the fixture, so a test can change the clock or the table at any time
    // and the next request sees it.
    void SetUp() override {
        container.WallClock = [this] { return clock.Seconds; };
        container.FetchUrlHandler = [this](TTovikNativeContainer&, std::string_view url, TStream& stream,
                                           bool& success) {
            // Recorded before the lookup, so that a failed request counts too; the retry tests
            // depend on this.
            fetched.emplace_back(url);
            auto found = served.find(std::string(url));
            // A miss writes nothing and leaves success as the container passed it in, which the
            // container then takes as a failed fetch.
            if (found == served.end())
                return;
            stream.Write(found->second.data(), found->second.size());
            success = true;
        };
    }
};

// A fresh folder for files the test reads, removed afterwards.
class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp needs the name to end in six X characters and replaces them in place, hence a
        // writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "nativecontainer-XXXXXX").string();
        Path = mkdtemp(pattern.data());
        // The closing slash lets tests append a file name directly and is also what makes Path
        // equal to the cache keys and base URLs the container forms for this folder.
        Path += '/';
    }
    ~TTempFolder() { std::filesystem::remove_all(Path); }
    // The name may contain a subfolder, but that folder must exist already, since opening a file
    // for writing creates no directories.
    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so it is closed and flushed at the end of the statement and
        // the file can be read straight afterwards.
        std::ofstream(Path + name, std::ios::binary) << bytes;
    }
    std::string Path;
};

} // namespace

// A URL with a scheme stands as it is, a relative one joins its base, and a base that is a file
// path counts as a folder even without a closing slash. Escapes are decoded for file paths but
// malformed ones stay: "a%zzb%4" comes out unchanged.
TEST_F(TNativeContainerTest, ResolvesUrls) {
    // The order of steps shows in "a%3Fb%23c.png?x#y": the raw "?" cuts the query first, leaving
    // "a%3Fb%23c.png", and decoding then gives "a?b#c.png". Decoded first, the name would be cut
    // down to "a". "c:/x%41.png" is a drive path, not a URL with scheme "c", so it is decoded as
    // well.
    const struct {
        const char* url;
        const char* base;
        const char* resolved;
    } cases[] = {
        {"https://a.org/x.png", "/docs/", "https://a.org/x.png"},
        {"file:///x.png", "http://b.org/", "file:///x.png"},
        {"img/b.png", "https://a.org/dir/page.html", "https://a.org/dir/img/b.png"},
        {"//cdn.org/c.png", "/docs", "https:\x2f/cdn.org/c.png"},
        {"my%20pic.png", "/docs", "/docs/my pic.png"},
        {"a%zzb%4", "/docs/", "/docs/a%zzb%4"},
        {"c:/x%41.png", "/docs/", "c:/xA.png"},
        {"/abs/p%41.png", "/docs/", "/abs/pA.png"},
        {"\\win", "/docs/", "\\win"},
        {"", "/docs", "/docs/"},
        {"rel.png", "", "rel.png"},
        // A file path drops its query and fragment; escaped, "?" and "#" belong to the name.
        {"site.css?v=2", "/docs", "/docs/site.css"},
        {"/abs/pic.svg#frag", "/docs", "/abs/pic.svg"},
        {"a%3Fb%23c.png?x#y", "", "a?b#c.png"},
        {"x.png?q", "https://a.org/d/", "https://a.org/d/x.png?q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " against " + c.base);
        EXPECT_EQ(container.ResolveUrl(c.url, c.base), c.resolved);
    }
    // DocumentBaseUrl steps in when the caller gives an empty base. It was still empty in the
    // table above, where "rel.png" therefore stayed relative.
    container.DocumentBaseUrl = "/site";
    EXPECT_EQ(container.ResolveUrl("a.png", ""), "/site/a.png");
    // "#name", "@name" and data: URLs are keys as they stand, whatever the base, so the same
    // picture is found from any folder.
    EXPECT_EQ(container.CacheKey("#logo", "/x"), "#logo");
    EXPECT_EQ(container.CacheKey("@logo", "/x"), "@logo");
    EXPECT_EQ(container.CacheKey("data:,", "/x"), "data:,");
    // A lone "#" has no name after it and is resolved like a path: its fragment is dropped,
    // nothing remains, and the result is the base folder.
    EXPECT_EQ(container.CacheKey("#", "/x"), "/x/");
}

TEST(TovikNativeContainerRoutines, SchemesAndSniffing) {
    // A scheme needs more than one letter, or "c:/x.png" would be sent to the fetch handler. The
    // data scheme is left out in upper case too, since its content is in the URL itself.
    EXPECT_TRUE(HasFetchableScheme("http://a/b"));
    EXPECT_TRUE(HasFetchableScheme("ftp:x"));
    EXPECT_FALSE(HasFetchableScheme("DATA:,x"));
    EXPECT_FALSE(HasFetchableScheme("c:/x.png"));
    EXPECT_FALSE(HasFetchableScheme("/x.png"));
    EXPECT_TRUE(IsHttpUrl("https://a"));
    EXPECT_FALSE(IsHttpUrl("http://"));
    EXPECT_FALSE(IsHttpUrl("HTTP://a.org"));

    // Short input gives sitUnknown rather than a guess: "BM" has its full signature but too few
    // bytes, and "RIFF" with "WEB" is 11 bytes where the WebP mark ends at 12. An SVG is also
    // recognised behind a UTF-8 byte order mark.
    const struct {
        std::string bytes;
        TTovikStreamImageType type;
    } cases[] = {
        {"\x89PNG....", sitPng},
        {"\xFF\xD8\xFF\xE0", sitJpeg},
        {"BM..", sitBmp},
        {"GIF87a", sitGif},
        {"<svg ", sitSvg},
        {"<?xml", sitSvg},
        {"\xEF\xBB\xBF<svg", sitSvg},
        {"RIFF\x10\x01\x02\x03WEBP", sitWebP},
        {"RIFF\x10\x01\x02\x03WEB", sitUnknown},
        {"BM", sitUnknown},
        {"<html>", sitUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TMemoryStream stream;
        // Two bytes of padding put the image at position 2, so a detector that read from the start
        // of the stream, or went back to 0 afterwards, would fail.
        stream.Write("..", 2);
        stream.Write(c.bytes.data(), c.bytes.size());
        stream.SetPosition(2);
        EXPECT_EQ(DetectImageType(stream), c.type);
        // Detection must only peek: a decoder that reads the stream next has to find the signature
        // again.
        EXPECT_EQ(stream.Position(), 2u);
    }
}

TEST_F(TNativeContainerTest, StillAndAnimatedGifs) {
    served["http://a/still.gif"] = Gif(1);
    served["http://a/anim.gif"] = Gif(3);
    int added = 0;
    // Expected for the animation alone. The key check would fail if the still image were announced
    // as well, and the counter shows that repeated requests announce nothing again.
    container.AnimationAddedHandler = [&](TTovikNativeContainer&, std::string_view key, TTovikAnimatedImage* image) {
        EXPECT_EQ(key, "http://a/anim.gif");
        EXPECT_EQ(image->GetFrameCount(), 3);
        ++added;
    };

    // Requested by relative name and base, but cached under the resolved URL, as the next check
    // shows.
    uint64_t still = container.GetCachedImage("still.gif", "http://a/");
    ASSERT_NE(still, 0u);
    EXPECT_EQ(container.ImageCache.at("http://a/still.gif"), still);
    EXPECT_EQ(container.GetAnimatedImage("still.gif", "http://a/"), nullptr);
    EXPECT_EQ(canvas.ImageCount(), 1u); // the one frame kept, nothing leaked

    uint64_t frame0 = container.GetCachedImage("anim.gif", "http://a/");
    TTovikAnimatedImage* animation = container.GetAnimatedImage("anim.gif", "http://a/");
    ASSERT_NE(animation, nullptr);
    // The handle given out for an animation is that of its first frame, which belongs to the
    // animation object; callers that know nothing of animation can draw it like a still image.
    EXPECT_EQ(frame0, animation->GetFrame(0).Handle);
    // An animated picture is kept in AnimatedImages and not in ImageCache as well, so its first
    // frame is not listed under two owners.
    EXPECT_FALSE(container.ImageCache.contains("http://a/anim.gif"));
    EXPECT_EQ(added, 1);

    // Later requests come from the caches.
    EXPECT_EQ(container.GetCachedImage("anim.gif", "http://a/"), frame0);
    EXPECT_EQ(container.GetCachedImage("still.gif", "http://a/"), still);
    // One fetch per URL: neither GetAnimatedImage nor the repeated requests asked the handler
    // again.
    EXPECT_EQ(fetched.size(), 2u);
}

// A GIF whose screen is width x height, with that many one-pixel frames.
std::string GifOfScreen(uint16_t width, uint16_t height, int frames) {
    // Width and height are stored low byte first. A width of 300 (0x012C) becomes 0x2C in byte 6
    // and 0x01 in byte 7. The frames stay one pixel in size; only the declared screen grows.
    std::string bytes = kGifHeader;
    bytes[6] = char(width & 0xFF);
    bytes[7] = char(width >> 8);
    bytes[8] = char(height & 0xFF);
    bytes[9] = char(height >> 8);
    for (int i = 0; i < frames; ++i)
        bytes += kGifFrame;
    return bytes + ";";
}

TEST_F(TNativeContainerTest, ImagesOfADocumentShareOneBudgetOfDecodedPixels) {
    // Room for three 100 x 100 pictures. Tiny files may declare huge screens (a 140-byte GIF makes
    // 256 MiB of pixels): the budget bounds both what they hold and the decoding they cost.
    constexpr uint64_t kPicture = 100 * 100 * 4;
    // At four bytes a pixel one picture takes 40,000 bytes, so the limit is 120,000.
    container.ImageBudget.Limit = 3 * kPicture;
    served["http://a/still.gif"] = GifOfScreen(100, 100, 1);
    served["http://a/anim.gif"] = GifOfScreen(100, 100, 5);
    served["http://a/late.gif"] = GifOfScreen(100, 100, 1);
    served["http://a/tiny.gif"] = GifOfScreen(1, 1, 1);
    EXPECT_NE(container.GetCachedImage("http://a/still.gif", ""), 0u);
    // The one-pixel frame is charged for the whole declared screen, because that is the size it is
    // decoded to.
    EXPECT_EQ(container.ImageBudget.Bytes, kPicture);
    // The animation stops at the frame that would pass the budget: two of its five frames fit.
    EXPECT_NE(container.GetCachedImage("http://a/anim.gif", ""), 0u);
    TTovikAnimatedImage* animation = container.GetAnimatedImage("http://a/anim.gif", "");
    ASSERT_NE(animation, nullptr);
    // The still image leaves 80,000 bytes. Two frames bring the total to exactly 120,000, which is
    // still allowed; a third would make 160,000. The frames that fit are kept and the animation
    // stays usable.
    EXPECT_EQ(animation->GetFrameCount(), 2);
    EXPECT_EQ(container.ImageBudget.Bytes, 3 * kPicture);
    // Past the budget an image is refused before it is decoded, and shows as missing.
    const std::size_t images = canvas.ImageCount();
    EXPECT_EQ(container.GetCachedImage("http://a/late.gif", ""), 0u);
    // Even the 4 bytes of a 1 x 1 picture are refused once the budget is full.
    EXPECT_EQ(container.GetCachedImage("http://a/tiny.gif", ""), 0u);
    EXPECT_EQ(canvas.ImageCount(), images);
    // A new document starts the count again.
    container.ReleaseDocumentImages();
    EXPECT_EQ(container.ImageBudget.Bytes, 0u);
    // The clock has not moved since this URL was refused, so the release must also have dropped
    // the memory of the failure; otherwise the retry delay would still give 0.
    EXPECT_NE(container.GetCachedImage("http://a/late.gif", ""), 0u);
}

TEST_F(TNativeContainerTest, FailedImageIsRetriedOnlyAfterFiveSeconds) {
    // The clock starts at 1000. The first request fetches; at 1004.9 the failure is still
    // remembered; at 1005.1 it is fetched again and the time renewed. Set back to 1002.1 the clock
    // is 2.9 seconds away, so nothing happens; at 999.1 it is 6 away and a fetch follows. The
    // distance counts in both directions, so a clock set back cannot block an image for long.
    const struct {
        double advance;
        std::size_t fetches;
    } steps[] = {{0, 1}, {4.9, 1}, {0.2, 2}, {-3, 2}, {-3, 3}};
    for (const auto& step : steps) {
        clock.Seconds += step.advance;
        EXPECT_EQ(container.GetCachedImage("http://a/missing.png", ""), 0u);
        EXPECT_EQ(fetched.size(), step.fetches) << "after " << step.advance;
    }
    // Once it is there and the memory has lapsed, it loads and is forgotten as failed.
    served["http://a/missing.png"] = Gif(1);
    // Ten seconds past the last failure at 999.1, well beyond the delay.
    clock.Seconds += 10;
    EXPECT_NE(container.GetCachedImage("http://a/missing.png", ""), 0u);
    EXPECT_FALSE(container.FailedImages.contains("http://a/missing.png"));

    // Without a handler a fetchable URL loads nothing; data: never reaches the handler.
    container.FetchUrlHandler = nullptr;
    EXPECT_EQ(container.GetCachedImage("http://a/other.png", ""), 0u);
    const std::string data = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///ywAAAAAAQABAAACAkQBADs=";
    // The base plays no part for a data: URL; the whole URL is the key, as the next line checks.
    EXPECT_NE(container.GetCachedImage(data, "/some/folder/"), 0u);
    EXPECT_TRUE(container.ImageCache.contains(data));
    // Three failed attempts and the one that succeeded. Neither the request without a handler nor
    // the data: URL added to the count.
    EXPECT_EQ(fetched.size(), 4u);
}

TEST_F(TNativeContainerTest, FilesResourcesAndPendingImages) {
    TTempFolder folder;
    folder.Write("anim.gif", Gif(2));
    // A path without a scheme is read from disk, and animations are recognised there just as in
    // fetched data.
    EXPECT_NE(container.GetCachedImage("anim.gif", folder.Path), 0u);
    EXPECT_NE(container.GetAnimatedImage("anim.gif", folder.Path), nullptr);

    // An empty URL against a folder is the folder: no image, remembered as failed, handed to the
    // canvas by path once.
    EXPECT_EQ(container.GetCachedImage("", folder.Path), 0u);
    EXPECT_TRUE(container.FailedImages.contains(folder.Path));
    EXPECT_EQ(canvas.Calls.back(), "LoadImage(\"" + folder.Path + "\")");

    std::string gif = Gif(1);
    // "@name" is looked up among registered resources by the name without its "@".
    RegisterRcData("test-logo", std::vector<uint8_t>(gif.begin(), gif.end()));
    EXPECT_NE(container.GetCachedImage("@test-logo", ""), 0u);
    EXPECT_EQ(container.GetCachedImage("@no-such-logo", ""), 0u);
    // The registration is made through a free function and not through the fixture, so it has to
    // be undone here or later tests would find it.
    UnregisterRcData("test-logo");

    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(gif.data(), gif.size());
    EXPECT_FALSE(container.AddPendingImage("#", std::make_unique<TMemoryStream>()));
    // The container takes over the stream. Writing has left its position at the end, yet the image
    // loads below, so the caller need not rewind it.
    ASSERT_TRUE(container.AddPendingImage("#mark", std::move(stream)));
    // The first request decodes the pending stream and removes it from PendingImages; from then on
    // the name is answered from the cache, with the same handle.
    uint64_t mark = container.GetCachedImage("#mark", "");
    EXPECT_NE(mark, 0u);
    EXPECT_TRUE(container.PendingImages.empty());
    EXPECT_EQ(container.GetCachedImage("#mark", ""), mark);
    // Files, resources and pending images are found without the fetch handler.
    EXPECT_TRUE(fetched.empty());
}

TEST_F(TNativeContainerTest, ReleaseDocumentImagesKeepsNamedImagesAndPlayingAnimations) {
    for (const char* name : {"a.gif", "b.gif", "c.gif"})
        served[std::string("http://a/") + name] = Gif(2);
    served["http://a/still.gif"] = Gif(1);
    std::string gif = Gif(2);
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(gif.data(), gif.size());
    container.AddPendingImage("#named", std::move(stream));
    for (const char* url : {"http://a/a.gif", "http://a/b.gif", "http://a/still.gif", "#named"})
        ASSERT_NE(container.GetCachedImage(url, ""), 0u) << url;
    // Fails on purpose, so that FailedImages has an entry for the release to clear.
    container.GetCachedImage("http://a/gone.png", "");

    // The raw pointer stays valid across the release below because an animation in use is moved to
    // RetiredAnimations instead of being destroyed.
    TTovikAnimatedImage* playing = container.GetAnimatedImage("http://a/b.gif", "");
    bool inUse = true;
    // Stands for a view that still shows this frame sequence. The container asks it about each
    // animation it would free.
    container.AnimationInUseHandler = [&](TTovikAnimatedImage* image) { return inUse && image == playing; };
    // Seven images are held here: two frames each of a.gif, b.gif and #named, and the still one.
    // The release frees the still image and the two frames of a.gif, which leaves four.
    container.ReleaseDocumentImages();

    EXPECT_TRUE(container.FailedImages.empty());
    EXPECT_TRUE(container.ImageCache.empty());
    // Named images were supplied by the program and could not be fetched again, so they survive a
    // change of document.
    EXPECT_EQ(container.AnimatedImages.size(), 1u);
    EXPECT_TRUE(container.AnimatedImages.contains("#named"));
    ASSERT_EQ(container.RetiredAnimations.size(), 1u);
    EXPECT_EQ(container.RetiredAnimations[0].get(), playing);
    EXPECT_EQ(canvas.ImageCount(), 4u); // two frames each of #named and the playing one

    // With false the purge still asks the handler, and the animation stays for as long as the
    // answer is yes.
    container.PurgeRetiredAnimations(false);
    EXPECT_EQ(container.RetiredAnimations.size(), 1u);
    inUse = false;
    container.PurgeRetiredAnimations(false);
    EXPECT_TRUE(container.RetiredAnimations.empty());
    // The two frames freed were those of the retired animation; the two left belong to #named.
    EXPECT_EQ(canvas.ImageCount(), 2u);
}

// A canvas whose loads raise, as a file-system error or a broken decoder would.
class TThrowingCanvas : public TRecordingCanvas {
public:
    uint64_t LoadImage(std::string_view) override { throw std::runtime_error("unreadable"); }
    uint64_t LoadImageFromStream(TStream&) override { throw std::runtime_error("broken"); }
    uint64_t LoadSvgFromData(const void*, int32_t) override { throw std::runtime_error("broken"); }
    bool InstallFontFromMemory(const void*, int32_t, uint64_t&) override { throw std::runtime_error("broken"); }
    // Logs itself before raising, so the log shows that drawing got as far as the fill.
    void FillRoundedRect(float, float, float, float, const TTovikBorderRadiuses&, const TTovikWebColor&) override {
        Calls.emplace_back("FillRoundedRect raised");
        throw std::runtime_error("drawing failed");
    }
};

TEST(TovikNativeContainerFaults, CanvasLoadsThatRaiseGiveNoImage) {
    TThrowingCanvas canvas;
    TTovikNativeContainer container(&canvas);
    // The three URLs below take different ways into the canvas: SVG text for the ".svg" one, a PNG
    // signature for the other fetched one, and a plain path that never comes here. The font
    // request gets the PNG bytes too, which does not matter as the install raises whatever it is
    // given.
    container.FetchUrlHandler = [](TTovikNativeContainer&, std::string_view url, TStream& stream, bool& success) {
        std::string bytes = url.ends_with(".svg") ? "<svg/>" : "\x89PNG\r\n\x1a\n";
        stream.Write(bytes.data(), bytes.size());
        success = true;
    };
    for (const char* url : {"/no/such/file.png", "http://a/b.png", "http://a/c.svg"}) {
        SCOPED_TRACE(url);
        // Starts at 1 x 1 so that the check below proves that a size of zero was written and not
        // merely left.
        TTovikSize size{1, 1};
        EXPECT_NO_THROW(container.GetImageSize(url, "", size));
        EXPECT_EQ(size.Width, 0);
        // An exception counts as an ordinary failed load and is remembered, so the broken image is
        // not decoded again at every layout.
        EXPECT_TRUE(container.FailedImages.contains(url));
    }

    TTovikFontFaceEntry face;
    face.Family = "Web";
    face.Sources.push_back({"http://a/f.ttf", "truetype"});
    EXPECT_NO_THROW(container.FetchAndInstallFontFace(face));
    EXPECT_FALSE(face.Installed);
    // Failed is set as well as Installed staying false; without it the face would be tried again
    // for each font made.
    EXPECT_TRUE(face.Failed);

    // A background whose drawing raises leaves the canvas state balanced and lets the error pass.
    TTovikBackgroundLayer layer{};
    layer.ClipBox = {0, 0, 10, 10};
    // Errors while loading are swallowed, errors while drawing are not. The container must still
    // undo its SaveState on the way out, or later drawing would keep this layer's clip.
    EXPECT_THROW(container.DrawSolidFill(0, layer, TTovikWebColor::Create(1, 2, 3, 255)), std::runtime_error);
    EXPECT_EQ(canvas.Calls.back(), "RestoreState()");
}

// A device that never ends is no font file and no style sheet: reading it once filled the memory.
TEST_F(TNativeContainerTest, DevicesAreNotReadAsFontsOrSheets) {
    TTovikFontFaceEntry face;
    face.Family = "Endless";
    face.Sources.push_back({"/dev/zero", "truetype"});
    container.FetchAndInstallFontFace(face);
    EXPECT_TRUE(face.Failed);
    // Not empty at the start, so that the test sees ImportCss clear the text when it finds no
    // sheet.
    std::string text = "old";
    std::string base;
    container.ImportCss(text, "/dev/zero", base);
    EXPECT_EQ(text, "");
}

TEST_F(TNativeContainerTest, ImportCssBasesAndCache) {
    served["http://a.org/css/site.css?v=1"] = "p { color: red }\r\nb {}\rend";
    std::string text;
    std::string base = "http://a.org/index.html";
    // The base goes in as the address to resolve against and comes out as the folder of the sheet,
    // so that URLs inside the sheet resolve from there. "\r\n" and a lone "\r" both become "\n",
    // and the last line gets a line end.
    container.ImportCss(text, "css/site.css?v=1", base);
    EXPECT_EQ(text, "p { color: red }\nb {}\nend\n");
    EXPECT_EQ(base, "http://a.org/css/");
    // The base was overwritten by the first call and has to be set again before each one;
    // otherwise "css/" would be added twice.
    base = "http://a.org/";
    container.ImportCss(text, "css/site.css?v=1", base);
    // The sheet now comes from the cache, and the base must be moved in that case too.
    EXPECT_EQ(base, "http://a.org/css/");
    EXPECT_EQ(fetched.size(), 1u);

    // A sheet that could not be had is not cached and leaves the base alone.
    base = "http://a.org/";
    container.ImportCss(text, "missing.css", base);
    container.ImportCss(text, "missing.css", base);
    EXPECT_EQ(text, "");
    EXPECT_EQ(base, "http://a.org/");
    // One fetch for the good sheet and one for each request of the missing one.
    EXPECT_EQ(fetched.size(), 3u);

    TTempFolder folder;
    folder.Write("empty.css", "");
    std::filesystem::create_directory(folder.Path + "sub");
    folder.Write("sub/a.css", "a{}");
    base = folder.Path;
    container.ImportCss(text, "sub/a.css", base);
    EXPECT_EQ(text, "a{}\n");
    EXPECT_EQ(base, folder.Path + "sub/");
    base = folder.Path;
    container.ImportCss(text, "empty.css", base);
    EXPECT_EQ(text, "");
    // An empty sheet that exists is a success and is cached; a missing one, which gives the same
    // empty text, is not. Success is therefore not judged by the length of the text.
    EXPECT_TRUE(container.CssCache.contains(folder.Path + "empty.css"));
    base = folder.Path;
    container.ImportCss(text, "none.css", base);
    EXPECT_FALSE(container.CssCache.contains(folder.Path + "none.css"));
    // For a failed file too the base stays as it was.
    EXPECT_EQ(base, folder.Path);
}

TEST_F(TNativeContainerTest, BackgroundColourAndGradients) {
    TTovikBackgroundLayer layer{};
    // Three different boxes, so the log tells which was used: the colour fills the border box, the
    // gradient the origin box, and both are clipped to the clip box.
    layer.BorderBox = {0, 0, 20, 10};
    layer.ClipBox = {1, 1, 18, 8};
    layer.OriginBox = {2, 2, 6, 6};
    container.DrawSolidFill(0, layer, TTovikWebColor::Create(255, 0, 0, 0));
    EXPECT_TRUE(canvas.Calls.empty()); // transparent: not even a save and restore
    container.DrawSolidFill(0, layer, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"SaveState()", "SetClipRect([1 1 18 8], [0 0 0 0 0 0 0 0])",
                                                      "FillRoundedRect(0, 0, 20, 10, [0 0 0 0 0 0 0 0], #FF0000FF)",
                                                      "RestoreState()"}));
    canvas.Calls.clear();
    TTovikLinearGradientLayer linear{};
    // The gradient has no stops here; the save, clip, fill and restore are made nevertheless. The
    // end of the fill call is left unchecked.
    container.DrawLinearGradient(0, layer, linear);
    ASSERT_EQ(canvas.Calls.size(), 4u);
    EXPECT_EQ(canvas.Calls[1], "SetClipRect([1 1 18 8], [0 0 0 0 0 0 0 0])");
    EXPECT_TRUE(canvas.Calls[2].starts_with("FillLinearGradient(2, 2, 6, 6, ")) << canvas.Calls[2];
    EXPECT_EQ(canvas.Calls[3], "RestoreState()");
}

TEST_F(TNativeContainerTest, BackgroundImageTiling) {
    served["http://a/i.gif"] = Gif(1);
    const uint64_t image = container.GetCachedImage("http://a/i.gif", "");
    const std::string handle = std::to_string(image);
    // The canvas's tiling draws tile by tile from a grid that covers the area's corner.
    const struct {
        // By what it draws: 3 places one tile, 1 repeats across, 2 repeats down and 0 does both.
        // The tile is 4 x 3 at (5, 6) in an area of 100 x 50. Stepping back from 5 by 4 gives -3,
        // the first column that covers 0; columns run from -3 to 97, which is 26. Rows run from 0
        // to 48 in steps of 3, which is 17.
        uint8_t repeat;
        std::size_t tiles;
        std::string first;
        std::string last;
    } cases[] = {
        {3, 1, "DrawImage(" + handle + ", 5, 6, 4, 3)", "DrawImage(" + handle + ", 5, 6, 4, 3)"},
        {1, 26, "DrawImage(" + handle + ", -3, 6, 4, 3)", "DrawImage(" + handle + ", 97, 6, 4, 3)"},
        {2, 17, "DrawImage(" + handle + ", 5, 0, 4, 3)", "DrawImage(" + handle + ", 5, 48, 4, 3)"},
        {0, 26 * 17, "DrawImage(" + handle + ", -3, 0, 4, 3)", "DrawImage(" + handle + ", 97, 48, 4, 3)"},
    };
    TTovikBackgroundLayer layer{};
    layer.ClipBox = {0, 0, 100, 50};
    layer.OriginBox = {5, 6, 4, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.repeat));
        canvas.Calls.clear();
        layer.Repeat = c.repeat;
        container.DrawImage(0, layer, "http://a/i.gif", "", 0, 0);
        // The four calls around the tiles are the renderer query, the save, the clip and the
        // restore.
        ASSERT_EQ(canvas.Calls.size(), 4 + c.tiles);
        const std::vector<std::string> start{"ImageSvgRenderer(" + handle + ")", "SaveState()",
                                             "SetClipRect([0 0 100 50], [0 0 0 0 0 0 0 0])"};
        EXPECT_EQ(std::vector<std::string>(canvas.Calls.begin(), canvas.Calls.begin() + 3), start);
        EXPECT_EQ(canvas.Calls[3], c.first);
        // The call before the closing RestoreState is the last tile.
        EXPECT_EQ(canvas.Calls[canvas.Calls.size() - 2], c.last);
        EXPECT_EQ(canvas.Calls.back(), "RestoreState()");
    }

    // One rounded corner adds the rounded path for all four corners.
    canvas.Calls.clear();
    layer.Repeat = 3;
    // The curve follows the usual quarter-circle approximation with factor 0.5522847: for radius
    // 10 the first control point lies at 90 + 5.522847 = 95.52285 and the second at 10 - 5.522847
    // = 4.4771523. Square corners go through the same code and give curves whose points coincide.
    layer.Radii.TopRightX = 10;
    layer.Radii.TopRightY = 10;
    container.DrawImage(0, layer, "http://a/i.gif", "", 0, 0);
    // The slice below drops three calls in front and two behind; with fewer than five its
    // iterators would cross.
    ASSERT_GE(canvas.Calls.size(), 5u);
    std::vector<std::string> path(canvas.Calls.begin() + 3, canvas.Calls.end() - 2);
    EXPECT_EQ(path, (std::vector<std::string>{"BeginPath()", "MoveTo(0, 0)", "LineTo(90, 0)",
                                              "CurveTo(95.52285, 0, 100, 4.4771523, 100, 10)", "LineTo(100, 50)",
                                              "CurveTo(100, 50, 100, 50, 100, 50)", "LineTo(0, 50)",
                                              "CurveTo(0, 50, 0, 50, 0, 50)", "LineTo(0, 0)",
                                              "CurveTo(0, 0, 0, 0, 0, 0)", "ClosePath()", "ClipPath(0)"}));

    // No image, or an origin box without area: nothing drawn, the state untouched.
    canvas.Calls.clear();
    container.DrawImage(0, layer, "http://a/none.gif", "", 0, 0);
    layer.OriginBox.Width = 0;
    container.DrawImage(0, layer, "http://a/i.gif", "", 0, 0);
    // The single call is from the second draw: a missing image ends before the renderer is asked,
    // an empty origin box only after it.
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"ImageSvgRenderer(" + handle + ")"}));
}

TEST_F(TNativeContainerTest, ListMarkers) {
    TTovikFontMetrics metrics{};
    TTovikFontDescription description{};
    description.Init();
    description.Family = "serif";
    description.Size = 10;
    // Made once for all rows. It is logged by the canvas as well, which is why the log is cleared
    // before each marker.
    const uint64_t font = canvas.CreateFont(description, metrics);
    // Shapes are drawn as a square of side 6 at the left of the 10 x 6 box. They need no font,
    // while the numbered type 17 draws nothing when its font is 0.
    const struct {
        uint8_t type;
        uint64_t font;
        const char* drawn; // empty: nothing
    } cases[] = {
        {0, font, ""},
        {1, font, "DrawEllipse(2, 3, 6, 6, #000000FF, 1)"},
        {2, font, "FillEllipse(2, 3, 6, 6, #000000FF)"},
        {3, font, "FillRect(2, 3, 6, 6, #000000FF)"},
        {17, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        canvas.Calls.clear();
        TTovikListMarker marker{};
        marker.MarkerType = c.type;
        marker.Color = TTovikWebColor::Create(0, 0, 0, 255);
        marker.Pos = {2, 3, 10, 6};
        marker.Index = 4;
        marker.Font = c.font;
        container.DrawListMarker(0, marker);
        EXPECT_EQ(canvas.Calls, c.drawn[0] != 0 ? std::vector<std::string>{c.drawn} : std::vector<std::string>{});
    }
    canvas.Calls.clear();
    TTovikListMarker roman{};
    roman.MarkerType = 17; // lower-roman
    roman.Pos = {2, 3, 10, 6};
    roman.Index = 4;
    roman.Font = font;
    container.DrawListMarker(0, roman);
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_TRUE(canvas.Calls[0].starts_with("DrawText(\"4.\"")) << canvas.Calls[0];

    // A list-style image is drawn into the marker box in place of the type's marker; one that does
    // not load leaves the type's marker.
    served["http://a/mark.gif"] = Gif(1);
    // Loaded ahead of the loop, so that the logs compared below hold the drawing alone and no
    // decoding.
    const std::string mark = std::to_string(container.GetCachedImage("http://a/mark.gif", ""));
    // Type 0 draws no marker of its own, yet its image must appear; the image does not depend on
    // the type.
    for (const uint8_t type : {uint8_t(0), uint8_t(2), uint8_t(17)}) {
        SCOPED_TRACE(int(type));
        canvas.Calls.clear();
        TTovikListMarker imaged{};
        imaged.Image = "mark.gif";
        imaged.ImageBaseUrl = "http://a/";
        imaged.MarkerType = type;
        // The image fills the whole 40 x 20 box, unlike the shapes, which are made square. The box
        // may lie left of the origin, as a marker outside its item does.
        imaged.Pos = {-30, 3, 40, 20};
        imaged.Font = font;
        container.DrawListMarker(0, imaged);
        EXPECT_EQ(canvas.Calls, std::vector<std::string>{"DrawImage(" + mark + ", -30, 3, 40, 20)"});
    }
    canvas.Calls.clear();
    TTovikListMarker missing{};
    missing.Image = "http://a/missing.gif";
    missing.MarkerType = 2;
    missing.Color = TTovikWebColor::Create(0, 0, 0, 255);
    missing.Pos = {2, 3, 10, 6};
    container.DrawListMarker(0, missing);
    EXPECT_EQ(canvas.Calls, std::vector<std::string>{"FillEllipse(2, 3, 6, 6, #000000FF)"});
}

TEST_F(TNativeContainerTest, CaseTransformation) {
    // A word starts after a space, tab or line break, but not after a hyphen, bracket or no-break
    // space, so "(fact)" stays as it is. A broken UTF-8 byte is copied through and counts as the
    // word's first character, so the "a" behind it is not raised. Some literals are split because
    // "\xA0b" would be read as one hex escape.
    const struct {
        const char* text;
        TTovikTextTransform transform;
        const char* result;
    } cases[] = {
        {" hello world", tttCapitalize, " Hello World"},
        {"well-known (fact)\tstraße\nǆemal", tttCapitalize, "Well-known (fact)\tStraße\nǄemal"},
        {"a\xC2\xA0"
         "b",
         tttCapitalize,
         "A\xC2\xA0"
         "b"},
        {"\xFF"
         "ab \xE2\x82",
         tttCapitalize,
         "\xFF"
         "ab \xE2\x82"},
        {"straße ǆ", tttUppercase, "STRASSE Ǆ"},
        {"ÀB", tttLowercase, "àb"},
        {"MiXed", tttNone, "MiXed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // TransformText changes its argument in place, and the length may change: the sharp s
        // becomes two letters in upper case.
        std::string text = c.text;
        container.TransformText(text, c.transform);
        EXPECT_EQ(text, c.result);
    }
}

TEST_F(TNativeContainerTest, MediaFeaturesViewportAndCallbacks) {
    TTovikPosition viewport{};
    container.GetViewport(viewport);
    EXPECT_EQ(viewport.Width, 1024);
    EXPECT_EQ(viewport.Height, 768);
    // The viewport now replaces the default of 1024 x 768, and the media features report it as the
    // size of the device too.
    container.ViewportWidth = 640;
    container.ViewportHeight = 480;
    // The system's answer counts for the automatic scheme only; without a handler it is light.
    enum TSystem : uint8_t { sNone, sLight, sDark };
    // A fixed scheme wins over the system: light stays light on a dark system and dark stays dark
    // on a light one.
    const struct {
        TTovikColorScheme scheme;
        TSystem system;
        bool dark;
    } cases[] = {{tcsLight, sNone, false}, {tcsDark, sNone, true},   {tcsAuto, sNone, false}, {tcsAuto, sLight, false},
                 {tcsAuto, sDark, true},   {tcsLight, sDark, false}, {tcsDark, sLight, true}};
    for (const auto& c : cases) {
        container.PreferredScheme = c.scheme;
        // Reset for each row, so that a row with sNone does not inherit the handler of the row
        // before.
        container.SystemPrefersDarkHandler = nullptr;
        if (c.system != sNone)
            container.SystemPrefersDarkHandler = [&c] { return c.system == sDark; };
        TTovikMediaFeatures features{};
        container.GetMediaFeatures(features);
        EXPECT_EQ(features.PrefersDark, c.dark) << int(c.scheme) << ' ' << int(c.system);
        EXPECT_EQ(features.MediaType, 3);
        EXPECT_EQ(features.Width, 640);
        EXPECT_EQ(features.DeviceWidth, 640);
        EXPECT_EQ(features.DeviceHeight, 480);
        EXPECT_EQ(features.Color, 8);
        EXPECT_EQ(features.Resolution, 96);
    }
    // The last handler refers to a row of the local table, which ends with this test while the
    // fixture's container lives on.
    container.SystemPrefersDarkHandler = nullptr;

    // Without a handler a click counts as not handled, and an anchor click simply does nothing.
    EXPECT_FALSE(container.OnElementClick(nullptr));
    container.OnAnchorClick("x", nullptr);
    std::string clicked;
    int captions = 0;
    container.AnchorClickHandler = [&](TTovikNativeContainer&, TTovikElement*, std::string_view url) { clicked = url; };
    container.ElementClickHandler = [](TTovikNativeContainer&, TTovikElement*) { return true; };
    // Counts only if DocumentCaption holds the new text already, so the caption must be stored
    // before the handler is called.
    container.CaptionChangedHandler = [&](TTovikNativeContainer& sender) { captions += sender.DocumentCaption == "T"; };
    container.OnAnchorClick("http://a/", nullptr);
    EXPECT_EQ(clicked, "http://a/");
    EXPECT_TRUE(container.OnElementClick(nullptr));
    container.SetCaption("T");
    EXPECT_EQ(captions, 1);
    // Filled beforehand to show that both are overwritten, the culture with an empty string.
    std::string language = "x";
    std::string culture = "y";
    container.GetLanguage(language, culture);
    EXPECT_EQ(language + "|" + culture, "en|");

    // The clipboard goes to the view's handlers; without them nothing is kept.
    container.SetClipboardText("lost");
    EXPECT_EQ(container.GetClipboardText(), "");
    std::string clipboard;
    container.ClipboardSetHandler = [&](TTovikNativeContainer&, std::string_view text) { clipboard = text; };
    // The added "!" proves that the text came through this handler and not from a copy inside the
    // container.
    container.ClipboardGetHandler = [&](TTovikNativeContainer&) { return clipboard + "!"; };
    container.SetClipboardText("kept");
    EXPECT_EQ(clipboard, "kept");
    EXPECT_EQ(container.GetClipboardText(), "kept!");
}

TEST_F(TNativeContainerTest, WebFontsWithACanvasThatInstallsNone) {
    served["http://a/f.ttf"] = "font bytes";
    std::vector<std::unique_ptr<TTovikFontFaceEntry>> faces;
    auto face = std::make_unique<TTovikFontFaceEntry>();
    face->Family = "My Font";
    face->BaseUrl = "http://a/";
    // The woff2 source is passed over without a fetch; a source that names no format is tried.
    face->Sources = {{"f.ttf", "truetype"}, {"f.woff2", "woff2"}, {"g.ttf", ""}};
    faces.push_back(std::move(face));

    TTovikDocument document(&container);
    // The document owns the faces from here on, and their Installed and Failed marks are kept with
    // it between fonts.
    document.FontFaces.Items = std::move(faces);

    TTovikFontDescription description{};
    description.Init();
    // The name is matched without its quotes and without regard to case, so 'my font' finds the
    // rule for "My Font".
    description.Family = "'my font', serif";
    description.Size = 10;
    description.Weight = 400;
    TTovikFontMetrics metrics{};
    // The second pass repeats the same request to show that the failure is remembered with the
    // face.
    for (int pass = 0; pass < 2; ++pass) {
        canvas.Calls.clear();
        const uint64_t font = container.CreateFont(description, &document, metrics);
        EXPECT_NE(font, 0u);
        ASSERT_FALSE(canvas.Calls.empty());
        // When no web font can be had, the family list goes to the canvas unchanged and the
        // fallback in it decides.
        EXPECT_TRUE(canvas.Calls.back().starts_with("CreateFont(\"'my font', serif:")) << canvas.Calls.back();
        container.DeleteFont(font);
    }
    EXPECT_TRUE(document.FontFaces.Items[0]->Failed);
    // One attempt per truetype source, and a failed face is not tried again.
    EXPECT_EQ(fetched, (std::vector<std::string>{"http://a/f.ttf", "http://a/g.ttf"}));
}

// A page of 20,000 @font-face rules of one family whose fonts all fail: each face is tried once,
// nearest weight first, and each font made looks its family up instead of reading every rule
// (that read every face again after each failed fetch took seconds here). Fetches are counted,
// and a face fetched twice stops the run.
TEST_F(TNativeContainerTest, WebFontsAreFoundByFamilyAmongManyFaces) {
    constexpr int kFaces = 20000;
    TTovikDocument document(&container);
    for (int i = 0; i < kFaces; ++i) {
        auto face = std::make_unique<TTovikFontFaceEntry>();
        // Even faces share the family "Many", 10,000 of them; each odd face has a family to
        // itself.
        face->Family = i % 2 == 0 ? "Many" : "Face " + std::to_string(i);
        // Weights run from 100 to 900 and repeat every 18 faces within "Many". Face 8 gives 8 / 2
        // % 9 = 4 and so 500, and face 26 gives 13 % 9 = 4, the same.
        face->Weight = 100 + 100 * (i / 2 % 9);
        face->BaseUrl = "http://a/";
        face->Sources = {{std::to_string(i) + ".ttf", "truetype"}};
        document.FontFaces.Items.push_back(std::move(face));
    }
    std::vector<int> fetches(kFaces);
    container.FetchUrlHandler = [&](TTovikNativeContainer&, std::string_view url, TStream&, bool&) {
        // The number in the file name is the index of the face; stoi stops at the dot of ".ttf".
        const int face = std::stoi(std::string(url.substr(std::string_view("http://a/").size())));
        ASSERT_EQ(++fetches[face], 1) << url;
        // success is never set, so each fetch fails and the search moves on to the next face.
        fetched.emplace_back(url);
    };
    TTovikFontDescription description{};
    description.Init();
    description.Family = "Many, serif";
    description.Size = 10;
    description.Weight = 500;
    TTovikFontMetrics metrics{};
    const uint64_t font = container.CreateFont(description, &document, metrics);
    EXPECT_TRUE(canvas.Calls.back().starts_with("CreateFont(\"Many, serif:")) << canvas.Calls.back();
    container.DeleteFont(font);
    ASSERT_EQ(fetched.size(), std::size_t(kFaces / 2));
    // The weight asked for first (faces 8, 26, ...: weight 500), then the faces of 400 and 600, as
    // near as each other, in source order.
    EXPECT_EQ(fetched[0], "http://a/8.ttf");
    EXPECT_EQ(fetched[1], "http://a/26.ttf");
    // Of the 10,000 faces 1,111 have weight 500, which is 20,000 / 18 rounded down, so this index
    // is the first one after them. Faces 6 and 24 have weight 400 and face 10 has 600: at equal
    // distance neither side is preferred.
    EXPECT_EQ(fetched[kFaces / 18], "http://a/6.ttf");
    EXPECT_EQ(fetched[kFaces / 18 + 1], "http://a/10.ttf");
    EXPECT_EQ(fetched[kFaces / 18 + 2], "http://a/24.ttf");
    // Every other family is found with one fetch for the first font of it, and none for the next.
    for (int i : {1, 9999, 19999}) {
        description.Family = "'Face " + std::to_string(i) + "'";
        container.DeleteFont(container.CreateFont(description, &document, metrics));
        // The same font again must add no fetch; the total below allows one for each of the three
        // families.
        container.DeleteFont(container.CreateFont(description, &document, metrics));
        EXPECT_EQ(fetched.back(), "http://a/" + std::to_string(i) + ".ttf");
    }
    EXPECT_EQ(fetched.size(), std::size_t(kFaces / 2 + 3));
}

// Runs in the view-webfont test too. Faces are matched once per description and thread: the same
// description made again after a font was installed or removed finds the face the fonts now offer.
TEST(TovikWebFont, AFontInstalledOrRemovedIsMatchedAgain) {
    // With the font on the system the first match would already find it, and installing it would
    // change nothing that could be seen.
    if (CheckCGFont("DejaVu Sans Mono"))
        GTEST_SKIP() << "needs the Liberation-only fonts of the view-webfont test";
    TTovikCGCanvas canvas;
    TTovikFontDescription description{};
    description.Init();
    description.Family = "'DejaVu Sans Mono', serif";
    description.Size = 20;
    description.Weight = 400;
    // Makes a font, reads which face was matched and deletes it again. The handle is a pointer to
    // the font object, so the name has to be copied before the delete.
    const auto family = [&] {
        TTovikFontMetrics metrics{};
        const uint64_t font = canvas.CreateFont(description, metrics);
        const std::string name = reinterpret_cast<const TTovikCGFont*>(font)->Face.Family;
        canvas.DeleteFont(font);
        return name;
    };
    const std::string before = family();
    EXPECT_NE(before, "DejaVu Sans Mono");
    // The repeated call lets the answer settle before the install, which must then replace it.
    EXPECT_EQ(family(), before);
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    uint64_t installed = 0;
    ASSERT_TRUE(canvas.InstallFontFromMemory(bytes.data(), int32_t(bytes.size()), installed));
    EXPECT_EQ(family(), "DejaVu Sans Mono");
    canvas.UninstallFont(installed);
    // Removal has to undo the match as well, or the description would still lead to a font that is
    // gone.
    EXPECT_EQ(family(), before);
}

// Web fonts are registered for the whole process: canvases of two threads installing and removing
// fonts at once each get handles of their own, and every font they installed is theirs to remove.
TEST(TovikCGCanvas, CanvasesOfTwoThreadsInstallWebFontsWithHandlesOfTheirOwn) {
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Checked before the threads start, so that a missing file is not mistaken for a failed
    // install.
    ASSERT_FALSE(bytes.empty());
    constexpr int kFontsPerThread = 8;
    // One list per thread, so they need no lock; they are read together only after the join.
    std::vector<uint64_t> handles[2];
    const auto work = [&bytes](std::vector<uint64_t>& own) {
        TTovikCGCanvas canvas;
        for (int i = 0; i < kFontsPerThread; ++i) {
            uint64_t font = 0;
            // A failed install is not reported here but shows later as a total below 16.
            if (canvas.InstallFontFromMemory(bytes.data(), int32_t(bytes.size()), font))
                own.push_back(font);
        }
        // Removal waits until the thread has installed all its fonts, so its eight are registered
        // side by side.
        for (uint64_t font : own)
            canvas.UninstallFont(font);
    };
    // std::thread copies its arguments, so the list is passed by std::ref; the thread would
    // otherwise not work on handles[1].
    std::thread other(work, std::ref(handles[1]));
    // Runs on the test's own thread while the other is busy, which makes the two overlap.
    work(handles[0]);
    other.join();
    std::vector<uint64_t> all = handles[0];
    all.insert(all.end(), handles[1].begin(), handles[1].end());
    EXPECT_EQ(all.size(), std::size_t(2 * kFontsPerThread));
    // Sorting puts equal handles side by side. A handle given out again after its font was removed
    // would fail here too, so the numbers must not be reused even when the threads happen to run
    // one after the other.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Runs in the view-webfont test, whose fonts.conf sees only the Liberation fonts: the DejaVu face
// can then only come from the file that the @font-face rule names.
TEST(TovikWebFont, FontFaceRuleInstallsAFontTheSystemLacks) {
    const std::string monoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (CheckCGFont("DejaVu Sans Mono"))
        GTEST_SKIP() << "needs the Liberation-only fonts of the view-webfont test";
    ASSERT_TRUE(std::filesystem::exists(monoFile));
    TTovikCGCanvas canvas;
    TTovikNativeContainer container(&canvas);
    std::vector<std::unique_ptr<TTovikFontFaceEntry>> faces;
    auto face = std::make_unique<TTovikFontFaceEntry>();
    face->Family = "Made Up Mono";
    face->BaseUrl = "/usr/share/fonts/truetype/dejavu";
    // The first source does not exist, so the face installs only if a failed source leads on to
    // the next. The base has no closing slash and is still taken as a folder.
    face->Sources = {{"missing.ttf", "truetype"}, {"DejaVuSansMono.ttf", "truetype"}};
    faces.push_back(std::move(face));

    TTovikDocument document(&container);
    document.FontFaces.Items = std::move(faces);
    // The document owns the entry, so this reference shows what CreateFont changes in it.
    const TTovikFontFaceEntry& entry = *document.FontFaces.Items[0];

    TTovikFontDescription description{};
    description.Init();
    description.Family = "\"Made Up Mono\", serif";
    description.Size = 20;
    description.Weight = 400;
    TTovikFontMetrics metrics{};
    const uint64_t font = container.CreateFont(description, &document, metrics);
    EXPECT_TRUE(entry.Installed);
    // The family name read from the font file, which need not be the one the rule declares; the
    // canvas knows the font by this name.
    EXPECT_EQ(entry.InstalledFamily, "DejaVu Sans Mono");
    EXPECT_TRUE(CheckCGFont("DejaVu Sans Mono"));
    ASSERT_NE(font, 0u);
    EXPECT_GT(container.TextWidth("iii", font), 0);
    // Equal widths for "iii" and "MMM" show that the fixed-width face is in use and not the serif
    // fallback. The check for more than 0 before it rules out two empty measurements.
    EXPECT_FLOAT_EQ(container.TextWidth("iii", font), container.TextWidth("MMM", font));
    container.DeleteFont(font);

    // The font made from the face has been deleted by now; the installed file is released
    // separately, by the handle kept in the entry.
    container.UninstallFont(entry.FontHandle);
    EXPECT_FALSE(CheckCGFont("DejaVu Sans Mono"));
    // Without a document there are no rules to search, so "Made Up Mono" is unknown and the serif
    // takes over, where "i" is narrower than "M".
    const uint64_t serif = container.CreateFont(description, nullptr, metrics);
    EXPECT_LT(container.TextWidth("iii", serif), container.TextWidth("MMM", serif));
    container.DeleteFont(serif);

    // Bytes that are no font are refused.
    uint64_t refused = 1;
    // The handle starts at 1, so the next check proves that a refused install sets it to 0.
    EXPECT_FALSE(canvas.InstallFontFromMemory("<html>", 6, refused));
    EXPECT_EQ(refused, 0u);
}
