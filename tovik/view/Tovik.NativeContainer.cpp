// The container's URLs, images, fonts and style-sheet imports.
#include "Tovik.NativeContainer.h"

#include "Platform.FileStream.h"
#include "Platform.RcData.h"
#include "Platform.Stream.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.ApngDecode.h"
#include "Tovik.DataUri.h"
#include "Tovik.Document.h"
#include "Tovik.GifDecode.h"
#include "Tovik.SvgRenderer.Canvas.h"
#include "Tovik.Url.h"
#include "Tovik.Utils.h"
#include "Tovik.WebPAnim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// A failed image is not tried again within this many seconds.
constexpr double kRetrySeconds = 5;

// substr stops at the end of a shorter text, which then simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Tells the URLs that are used as cache keys unchanged: "#name" for a pending image, "@name" for a
// resource, and data URLs. A lone "#" or "@" is no name, and "data:" needs at least one more
// character.
bool IsNamedOrDataUrl(std::string_view url) {
    return (url.size() >= 2 && (url[0] == '#' || url[0] == '@')) || (url.size() >= 6 && StartsWith(url, "data:"));
}

bool IsAnimatedStream(TStream* stream) {
    return TovikIsGifStream(stream) || TovikIsApngStream(stream) || TovikIsWebPAnimStream(stream);
}

// The bytes read as lines ended by CR, LF or CR LF, joined again with a line feed after each.
std::string JoinLines(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() + 1);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        // The last line may lack an ending and still gets its line feed: "a\r\nb" becomes
        // "a\nb\n". Empty input stays empty.
        if (end == std::string::npos)
            end = bytes.size();
        text.append(bytes, start, end - start);
        text += '\n';
        // Steps over the second half of a CR LF pair, which would otherwise add an empty line.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return text;
}

// Reads from the start of the stream, wherever its position was, and leaves the position after the
// last byte read.
std::string ReadAll(TStream& stream) {
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    // Read may deliver fewer bytes than Size promised; the unread zero bytes are cut off.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

// The whole file in a memory stream; null when it cannot be read.
// Font and style-sheet files are read whole; larger ones, and anything but a regular file (a
// device such as /dev/zero never ends), are refused.
constexpr uintmax_t kMaxReadFileBytes = uintmax_t(64) << 20;

std::unique_ptr<TMemoryStream> ReadFile(std::string_view path) {
    std::error_code error;
    const std::filesystem::path filePath(path);
    // A file of exactly 64 MiB still passes. When the size cannot be found, file_size gives the
    // largest value and sets error, so that file is refused too.
    if (!std::filesystem::is_regular_file(filePath, error) ||
        std::filesystem::file_size(filePath, error) > kMaxReadFileBytes || error)
        return nullptr;
    try {
        // Opening may still fail after the tests above, for instance for lack of read permission;
        // that ends as null like the other refusals.
        TFileStream file(path, fsmOpenRead);
        auto memory = std::make_unique<TMemoryStream>();
        memory->CopyFrom(file);
        memory->SetPosition(0);
        return memory;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Strips blanks and control characters from both ends, then one pair of quotes: a family written
// as "Open Sans" in quotes gives the bare name. Only the opening quote is looked at; the last
// character goes with it.
std::string TrimName(std::string_view name) {
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && static_cast<unsigned char>(name[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(name[last - 1]) <= ' ')
        --last;
    std::string trimmed(name.substr(first, last - first));
    // At least two characters are needed, as size minus 2 would wrap around for a lone quote.
    if (trimmed.size() >= 2 && (trimmed[0] == '"' || trimmed[0] == '\''))
        trimmed = trimmed.substr(1, trimmed.size() - 2);
    return trimmed;
}

} // namespace

// ---- Unit routines ----

TTovikStreamImageType DetectImageType(TStream& stream) {
    // Twelve bytes cover the longest signature, WebP, whose second mark ends at byte 11. The
    // buffer starts zeroed, so bytes that were not read match no signature.
    uint8_t b[12] = {};
    std::size_t count;
    {
        // The guard puts the position back, so the caller can hand the same stream straight on to
        // a decoder.
        TStreamPositionGuard guard(stream);
        count = stream.Read(b, sizeof b);
    }
    if (count < 4)
        return sitUnknown;
    if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return sitPng;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return sitJpeg;
    if (b[0] == 'B' && b[1] == 'M')
        return sitBmp;
    if (std::memcmp(b, "GIF8", 4) == 0)
        return sitGif;
    if (std::memcmp(b, "<svg", 4) == 0 || std::memcmp(b, "<?xm", 4) == 0)
        return sitSvg;
    // A UTF-8 byte order mark followed by "<" is taken for SVG text without looking further.
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF && b[3] == '<')
        return sitSvg;
    // RIFF is a container shared with other formats, so the mark at byte 8 has to match as well.
    if (count >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0)
        return sitWebP;
    return sitUnknown;
}

bool IsHttpUrl(std::string_view text) {
    return text.size() > 7 && (StartsWith(text, "http://") || StartsWith(text, "https://"));
}

bool HasFetchableScheme(std::string_view url) {
    TTovikUrl parsed = TTovikUrl::Create(url);
    // A scheme needs two letters, so the drive letter in "C:/a.png" leaves that path a file. Data
    // URLs carry their own bytes and are not fetched.
    return parsed.Scheme.size() >= 2 && !TovikEqualI(parsed.Scheme, "data");
}

std::string PercentDecode(std::string_view text) {
    if (text.find('%') == std::string_view::npos)
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two hex digits after it is copied as it stands, so "50%" keeps
        // its sign. The test on i keeps both digits inside the text.
        if (text[i] == '%' && i + 2 < text.size() && TovikDigitValue(text[i + 1], 16) >= 0 &&
            TovikDigitValue(text[i + 2], 16) >= 0) {
            // "%20" gives 2 * 16 + 0 = 32, a space. Decoding happens once: "%2541" becomes "%41",
            // because the result is not scanned again.
            result += static_cast<char>(TovikDigitValue(text[i + 1], 16) * 16 + TovikDigitValue(text[i + 2], 16));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// ---- Life cycle ----

TTovikNativeContainer::TTovikNativeContainer(TTovikCanvas* canvas) : TargetCanvas(canvas) {}

TTovikNativeContainer::~TTovikNativeContainer() {
    // Forced, so retired animations go even when a cursor still counts as using them. The canvas
    // frees the handles here and must therefore outlive the container.
    PurgeRetiredAnimations(true);
    for (auto& [key, animation] : AnimatedImages)
        FreeAnimation(*animation);
    AnimatedImages.clear();
    // No first frame of an animation is freed a second time here, since GetCachedImage keeps keys
    // with an animation out of ImageCache.
    if (TargetCanvas != nullptr)
        for (auto& [key, handle] : ImageCache)
            TargetCanvas->FreeImage(handle);
}

double TTovikNativeContainer::Now() const {
    if (WallClock)
        return WallClock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// ---- URLs ----

std::string TTovikNativeContainer::ResolveUrl(std::string_view url, std::string_view base) const {
    // Measures a leading scheme: a letter, then letters, digits, "+", "-" or ".". With "://"
    // behind it the URL is absolute and returned unchanged.
    std::size_t schemeEnd = 0;
    while (schemeEnd < url.size()) {
        char c = url[schemeEnd];
        bool taken =
            TovikIsAsciiLetter(c) || (schemeEnd > 0 && (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')));
        if (!taken)
            break;
        ++schemeEnd;
    }
    if (schemeEnd > 0 && url.substr(schemeEnd, 3) == "://")
        return std::string(url);
    std::string_view baseUrl = base.empty() ? std::string_view(DocumentBaseUrl) : base;
    // Comes before the path rules below, so that on a web page "/a.png" and "//host/a.png" resolve
    // against the site and are not read as files.
    if (IsHttpUrl(baseUrl))
        return TovikResolveUrl(TTovikUrl::Create(baseUrl), TTovikUrl::Create(url)).Url;
    // A URL without a scheme has no page scheme to borrow here, so https is used.
    if (url.size() >= 2 && StartsWith(url, "//"))
        return "https:" + std::string(url);
    // A file path ends before its query and fragment, as in a file URL: a page that links
    // "site.css?v=2" means the file site.css. An escaped "?" or "#" stays part of the name.
    const std::string path = PercentDecode(url.substr(0, std::min(url.find_first_of("?#"), url.size())));
    // An absolute path, with a leading slash, a backslash or a drive letter, ignores the base.
    if ((!url.empty() && (url[0] == '/' || url[0] == '\\')) || (url.size() >= 2 && url[1] == ':'))
        return path;
    if (baseUrl.empty())
        return path;
    // The base counts as a folder, with or without a closing slash: "/site" and "a.css" give
    // "/site/a.css".
    std::string result(baseUrl);
    if (result.back() != '/')
        result += '/';
    return result + path;
}

std::string TTovikNativeContainer::CacheKey(std::string_view url, std::string_view base) const {
    // Resolving first lets different spellings share one entry: with base "/site", both "a.png"
    // and "/site/a.png" get the key "/site/a.png".
    return IsNamedOrDataUrl(url) ? std::string(url) : ResolveUrl(url, base);
}

// ---- Images ----

bool TTovikNativeContainer::TryGetCachedHandle(std::string_view key, uint64_t& handle) const {
    // Animations are looked up first because they are not in ImageCache; the handle of the first
    // frame stands for the whole image.
    auto animated = AnimatedImages.find(key);
    if (animated != AnimatedImages.end() && animated->second->GetFrameCount() > 0) {
        handle = animated->second->GetFrame(0).Handle;
        return true;
    }
    auto still = ImageCache.find(key);
    if (still == ImageCache.end())
        return false;
    handle = still->second;
    return true;
}

// Null covers every failure alike: no handler, a handler that raises, no success, or an empty
// answer.
std::unique_ptr<TStream> TTovikNativeContainer::Fetch(std::string_view url) {
    if (!FetchUrlHandler)
        return nullptr;
    auto stream = std::make_unique<TMemoryStream>();
    bool success = false;
    try {
        FetchUrlHandler(*this, url, *stream, success);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!success || stream->Size() == 0)
        return nullptr;
    // Writing leaves the position at the end, so the stream is rewound for its reader.
    stream->SetPosition(0);
    return stream;
}

// Animations and WebP go through the stream decoders; other formats, and files those decoders
// could not handle, are loaded by the canvas from the path.
uint64_t TTovikNativeContainer::LoadFile(std::string_view path, std::string_view key) {
    uint64_t handle = 0;
    try {
        TFileStream file(path, fsmOpenRead);
        // A file past the budget returns at once and does not reach the canvas attempt below.
        if (!ImageBudget.Fits(file))
            return 0;
        if (IsAnimatedStream(&file))
            TryDecodeAnimated(&file, key, handle);
        else if (DetectImageType(file) == sitWebP)
            handle = DecodeStreamToHandle(&file, key);
    } catch (const std::exception&) {
        handle = 0;
    }
    if (handle == 0 && TargetCanvas != nullptr) {
        // The canvas reads the formats the platform knows by itself; an unreadable file must not
        // raise out of a paint.
        try {
            handle = TargetCanvas->LoadImage(path);
        } catch (const std::exception&) {
            handle = 0;
        }
    }
    return handle;
}

// Answers from the cache, else loads by the kind of URL, charges the budget and remembers the
// outcome. 0 means no image; the loading is synchronous.
uint64_t TTovikNativeContainer::GetCachedImage(std::string_view url, std::string_view base) {
    std::string key = CacheKey(url, base);
    uint64_t handle = 0;
    if (TryGetCachedHandle(key, handle))
        return handle;
    auto failed = FailedImages.find(key);
    // After a failure at second 100 a call at 103 returns 0 at once, and one at 105 tries again.
    // The absolute difference matters when the clock is set back: at 40 the distance is 60, so the
    // image does not stay blocked.
    if (failed != FailedImages.end() && std::fabs(Now() - failed->second) < kRetrySeconds)
        return 0;
    if (url.size() >= 2 && url[0] == '#') {
        handle = ResolvePendingImage(url);
    } else if (url.size() >= 2 && url[0] == '@') {
        handle = LoadFromResource(url.substr(1));
    } else if (url.size() >= 6 && StartsWith(url, "data:")) {
        std::unique_ptr<TMemoryStream> stream;
        if (DecodeDataUri(url, stream) && stream)
            handle = DecodeStreamToHandle(stream.get(), key);
    } else if (HasFetchableScheme(key)) {
        if (std::unique_ptr<TStream> stream = Fetch(key))
            handle = DecodeStreamToHandle(stream.get(), key);
    } else {
        // Whatever is neither a name, a data URL nor fetchable is a file path, already resolved by
        // CacheKey.
        handle = LoadFile(key, key);
    }
    // Charging may free the image and give 0, which is then recorded as a failure like any other.
    if (handle != 0)
        handle = ChargeImage(key, handle);
    if (handle == 0) {
        FailedImages.insert_or_assign(key, Now());
        return 0;
    }
    FailedImages.erase(key);
    // AnimatedImages already owns the first frame; a second entry in ImageCache would have its
    // handle freed twice.
    if (!AnimatedImages.contains(key))
        ImageCache.insert_or_assign(key, handle);
    return handle;
}

// Counts a decoded image against the budget and returns its handle, or frees it and returns 0.
uint64_t TTovikNativeContainer::ChargeImage(std::string_view key, uint64_t handle) {
    if (TargetCanvas == nullptr)
        return handle;
    float width = 0, height = 0;
    TargetCanvas->GetImageSize(handle, width, height);
    const auto animated = AnimatedImages.find(key);
    const uint64_t frames = animated != AnimatedImages.end() ? uint64_t(animated->second->GetFrameCount()) : 1;
    // Sizes are raised to at least 0 before the unsigned conversion. An animation is charged for
    // all its frames: 100 x 50 with 10 frames passes 100, 50 and 10.
    if (ImageBudget.Charge(uint64_t(std::max(width, 0.0f)), uint64_t(std::max(height, 0.0f)), frames)) {
        // The renderer keeps a pointer to this container's own budget. The destructor frees the
        // cached images while that member still exists.
        if (auto* svg = dynamic_cast<TTovikSvgCanvasRenderer*>(TargetCanvas->ImageSvgRenderer(handle)))
            svg->ImageBudget = &ImageBudget;
        return handle;
    }
    // Decoded before its size was known, and past the budget: it goes again.
    if (animated != AnimatedImages.end())
        DropAnimation(key);
    else
        TargetCanvas->FreeImage(handle);
    return 0;
}

// Tries SVG first, then an animation, then a still image. 0 stands for an empty, damaged or
// refused stream.
uint64_t TTovikNativeContainer::DecodeStreamToHandle(TStream* stream, std::string_view key) {
    if (TargetCanvas == nullptr || stream == nullptr)
        return 0;
    // Decoders and the canvas may raise on damaged data; a bad image is only an image that is not
    // there.
    try {
        if (stream->Size() == 0)
            return 0;
        if (DetectImageType(*stream) == sitSvg) {
            std::string bytes = ReadAll(*stream);
            // The canvas takes the length as int32, so longer data is refused before the cast.
            if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
                return 0;
            return TargetCanvas->LoadSvgFromData(bytes.data(), static_cast<int32_t>(bytes.size()));
        }
        if (!ImageBudget.Fits(*stream))
            return 0;
        if (IsAnimatedStream(stream)) {
            // A file in an animated format may hold one frame only; its handle is returned
            // although no animation was registered.
            uint64_t handle = 0;
            TryDecodeAnimated(stream, key, handle);
            if (handle != 0)
                return handle;
        }
        // The tests and the attempt above may have moved the position; the canvas needs the stream
        // from its start.
        stream->SetPosition(0);
        return TargetCanvas->LoadImageFromStream(*stream);
    } catch (const std::exception&) {
        return 0;
    }
}

// True only when an animation was added to AnimatedImages. With false the handle may still be set,
// to the single frame the caller now owns, so callers look at the handle.
bool TTovikNativeContainer::TryDecodeAnimated(TStream* stream, std::string_view key, uint64_t& handle) {
    handle = 0;
    if (TargetCanvas == nullptr || stream == nullptr)
        return false;
    uint64_t position = stream->Position();
    std::unique_ptr<TTovikAnimatedImage> animation;
    try {
        // The frames stop where the budget ends, which bounds the decoding work as well.
        const TTovikFrameByteAllowance allowance(ImageBudget.Left());
        animation = TargetCanvas->LoadAnimatedFromStream(stream);
    } catch (const std::exception&) {
        animation = nullptr;
    }
    if (!animation) {
        stream->SetPosition(position);
        return false;
    }
    // An animation needs a key to be found again; without one, only its first frame is used.
    if (animation->GetFrameCount() >= 2 && !key.empty()) {
        handle = animation->GetFrame(0).Handle;
        // Taken before the move, which empties the pointer; the map owns the object from then on.
        TTovikAnimatedImage* raw = animation.get();
        AnimatedImages.insert_or_assign(std::string(key), std::move(animation));
        // Called after the insertion, so the handler finds the animation in place.
        if (AnimationAddedHandler)
            AnimationAddedHandler(*this, key, raw);
        return true;
    }
    if (animation->GetFrameCount() > 0)
        handle = animation->GetFrame(0).Handle;
    // The first frame passes to the caller and the rest are freed: of frames 0, 1 and 2, the last
    // two go.
    for (int32_t i = 1; i < animation->GetFrameCount(); ++i)
        TargetCanvas->FreeImage(animation->GetFrame(i).Handle);
    animation->ClearFrames();
    return false;
}

uint64_t TTovikNativeContainer::LoadFromResource(std::string_view name) {
    const std::vector<uint8_t>* bytes = FindRcData(name);
    if (bytes == nullptr)
        return 0;
    TMemoryStream stream;
    stream.Write(bytes->data(), bytes->size());
    stream.SetPosition(0);
    // The empty key means that an animated resource is shown as a still image, by its first frame.
    return DecodeStreamToHandle(&stream, "");
}

uint64_t TTovikNativeContainer::ResolvePendingImage(std::string_view name) {
    auto pending = PendingImages.find(name);
    if (pending == PendingImages.end())
        return 0;
    // The stream is taken out before erase destroys its entry. A pending image can thus be decoded
    // once; after a failure the name must be added again.
    std::unique_ptr<TStream> stream = std::move(pending->second.Stream);
    PendingImages.erase(pending);
    if (!stream)
        return 0;
    try {
        stream->SetPosition(0);
    } catch (const std::exception&) {
        return 0;
    }
    return DecodeStreamToHandle(stream.get(), name);
}

// Takes ownership of the stream even when it returns false, in which case the stream is destroyed.
// A stream still waiting under the same name is replaced, while an image already cached under it
// keeps being used.
bool TTovikNativeContainer::AddPendingImage(std::string_view name, std::unique_ptr<TStream> stream) {
    if (name.size() < 2 || name[0] != '#' || !stream)
        return false;
    PendingImages.insert_or_assign(std::string(name), TTovikPendingImage{std::move(stream)});
    return true;
}

void TTovikNativeContainer::FreeAnimation(TTovikAnimatedImage& image) {
    if (TargetCanvas != nullptr)
        for (const TTovikAnimFrame& frame : image.Frames)
            TargetCanvas->FreeImage(frame.Handle);
    // Emptying the list keeps the freed handles from being freed again.
    image.ClearFrames();
}

void TTovikNativeContainer::DropAnimation(std::string_view key) {
    auto found = AnimatedImages.find(key);
    if (found == AnimatedImages.end())
        return;
    // Cursors may still point to the animation, so one in use is moved to the retired list and
    // stays alive until PurgeRetiredAnimations finds it unused.
    if (AnimationInUseHandler && AnimationInUseHandler(found->second.get()))
        RetiredAnimations.push_back(std::move(found->second));
    else
        FreeAnimation(*found->second);
    AnimatedImages.erase(found);
}

void TTovikNativeContainer::PurgeRetiredAnimations(bool force) {
    // Runs backwards so that erasing an entry does not shift those still to be visited; with two
    // entries i is 1, then 0.
    for (std::size_t i = RetiredAnimations.size(); i-- > 0;) {
        TTovikAnimatedImage* animation = RetiredAnimations[i].get();
        // Without a handler nothing counts as in use, and the animation is freed.
        if (force || !AnimationInUseHandler || !AnimationInUseHandler(animation)) {
            FreeAnimation(*animation);
            RetiredAnimations.erase(RetiredAnimations.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TTovikNativeContainer::ReleaseDocumentImages() {
    // The next document may try failed images at once and starts with an unused budget.
    FailedImages.clear();
    ImageBudget.Bytes = 0;
    // The keys are collected first, because erasing an entry inside the loop would invalidate its
    // iterator. Images named with "#" stay: their streams are used up and could not be decoded
    // again.
    std::vector<std::string> keys;
    for (const auto& [key, handle] : ImageCache)
        if (!StartsWith(key, "#"))
            keys.push_back(key);
    for (const std::string& key : keys) {
        auto found = ImageCache.find(key);
        uint64_t handle = found->second;
        ImageCache.erase(found);
        if (TargetCanvas != nullptr)
            TargetCanvas->FreeImage(handle);
    }
    keys.clear();
    for (const auto& [key, animation] : AnimatedImages)
        if (!StartsWith(key, "#"))
            keys.push_back(key);
    for (const std::string& key : keys)
        DropAnimation(key);
    // Also frees animations retired earlier whose users have gone in the meantime.
    PurgeRetiredAnimations(false);
}

// ---- Operations of the host interface about images ----

void TTovikNativeContainer::LoadImage(std::string_view url, std::string_view baseUrl, bool) {
    // Loading means filling the cache; the handle is dropped, and a failure is remembered by
    // GetCachedImage.
    GetCachedImage(url, baseUrl);
}

void TTovikNativeContainer::GetImageSize(std::string_view url, std::string_view baseUrl, TTovikSize& size) {
    // Set first, so an image that cannot be loaded reports a size of zero. Asking for the size
    // loads the image if needed.
    size = TTovikSize::Create(0, 0);
    uint64_t handle = GetCachedImage(url, baseUrl);
    if (handle != 0 && TargetCanvas != nullptr)
        TargetCanvas->GetImageSize(handle, size.Width, size.Height);
}

void TTovikNativeContainer::GetImageInfo(std::string_view url, std::string_view baseUrl, TTovikSize& size,
                                         bool& hasRatio, float& ratio) {
    size = TTovikSize::Create(0, 0);
    hasRatio = false;
    ratio = 0;
    uint64_t handle = GetCachedImage(url, baseUrl);
    if (handle == 0 || TargetCanvas == nullptr)
        return;
    TargetCanvas->GetImageSize(handle, size.Width, size.Height);
    hasRatio = TargetCanvas->GetImageAspectInfo(handle, ratio);
}

TTovikAnimatedImage* TTovikNativeContainer::GetAnimatedImage(std::string_view url, std::string_view baseUrl) {
    // Only looks up and does not load: null for a still image and for one not loaded so far.
    auto found = AnimatedImages.find(CacheKey(url, baseUrl));
    return found == AnimatedImages.end() ? nullptr : found->second.get();
}

TTovikAnimationCursorBase* TTovikNativeContainer::AcquireAnimationCursor(TTovikElement* owner,
                                                                         TTovikAnimatedImage* image) {
    if (image == nullptr || !AcquireCursorHandler)
        return nullptr;
    return AcquireCursorHandler(*this, owner, image);
}

void TTovikNativeContainer::ReleaseAnimationCursor(TTovikAnimationCursorBase* cursor) {
    if (cursor != nullptr && ReleaseCursorHandler)
        ReleaseCursorHandler(*this, cursor);
}

TTovikAnimationCursorBase*
TTovikNativeContainer::AcquireTimedAnimationCursor(TTovikElement* owner,
                                                   std::unique_ptr<TTovikSvgAnimTimeline> timeline) {
    // The timeline's ownership passes to the handler or, without one, to the base class.
    if (AcquireTimedCursorHandler)
        return AcquireTimedCursorHandler(*this, owner, std::move(timeline));
    return TTovikContainer::AcquireTimedAnimationCursor(owner, std::move(timeline));
}

std::unique_ptr<TTovikSvgAnimTimeline> TTovikNativeContainer::CreateSvgAnimationTimeline(std::string_view url,
                                                                                         std::string_view baseUrl) {
    uint64_t handle = GetCachedImage(url, baseUrl);
    if (handle == 0 || TargetCanvas == nullptr)
        return nullptr;
    // Null for images that are not SVG, which have no renderer.
    TTovikSvgRendererBase* renderer = TargetCanvas->ImageSvgRenderer(handle);
    return renderer == nullptr ? nullptr : renderer->CreateAnimationTimeline();
}

// ---- Fonts ----

void TTovikNativeContainer::FetchAndInstallFontFace(TTovikFontFaceEntry& entry) {
    // Tries the sources in their order and stops at the first that installs. The entry is marked
    // as failed only when none did.
    for (const TTovikFontFaceSrc& source : entry.Sources) {
        // A source without a format is tried; of the named formats only "truetype" is.
        if (!source.Format.empty() && source.Format != "truetype")
            continue;
        std::string resolved = ResolveUrl(source.Url, entry.BaseUrl);
        std::unique_ptr<TStream> stream;
        if (HasFetchableScheme(resolved) && FetchUrlHandler)
            stream = Fetch(resolved);
        else
            stream = ReadFile(resolved);
        if (!stream || TargetCanvas == nullptr)
            continue;
        std::string bytes = ReadAll(*stream);
        // The canvas takes the length as int32, and an empty file is no font.
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            continue;
        uint64_t font = 0;
        bool installed = false;
        try {
            installed = TargetCanvas->InstallFontFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), font);
        } catch (const std::exception&) {
            installed = false;
        }
        if (!installed)
            continue;
        entry.Installed = true;
        entry.FontHandle = font;
        // The family name is read from the font itself, as it may differ from the name the style
        // sheet gave it; SubstituteWebFonts puts it into the family list.
        entry.InstalledFamily = TovikGetTTFFamilyName(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return;
    }
    entry.Failed = true;
}

// Rebuilds the family list with web fonts under their installed names: if "Web" was installed as
// "Open Sans", the list "Web, serif" becomes "Open Sans" in quotes, then serif. Fonts are fetched
// here on first use.
bool TTovikNativeContainer::SubstituteWebFonts(TTovikFontDescription& description, TTovikFontFaceRegistry& faces) {
    if (faces.Items.empty())
        return false;
    bool substituted = false;
    std::string list;
    std::size_t start = 0;
    std::string_view families = description.Family;
    // The equal sign takes in an empty rest after the last comma. For "a,b" start is 0, then 2,
    // then 4, which is past the size of 3 and ends the loop.
    while (start <= families.size()) {
        std::size_t comma = families.find(',', start);
        if (comma == std::string_view::npos)
            comma = families.size();
        std::string name = TrimName(families.substr(start, comma - start));
        start = comma + 1;
        if (name.empty())
            continue;
        TTovikFontFaceEntry* entry = faces.FindFace(name, description.Weight, description.Style);
        // A face that fails is marked, and the search is repeated for another face of the same
        // name. The loop ends only because FindFace must pass over entries marked as failed.
        while (entry != nullptr && !entry->Installed) {
            FetchAndInstallFontFace(*entry);
            if (!entry->Installed)
                entry->Failed = true;
            entry = faces.FindFace(name, description.Weight, description.Style);
        }
        if (entry != nullptr) {
            name = entry->InstalledFamily;
            substituted = true;
        }
        // TrimName removed the quotes, so names with a space get them back.
        if (name.find(' ') != std::string::npos)
            name = '"' + name + '"';
        if (!list.empty())
            list += ", ";
        list += name;
    }
    // The description changes only when a web font was put in, and only after the loop, because
    // families is a view into this very string.
    if (substituted)
        description.Family = list;
    return substituted;
}

uint64_t TTovikNativeContainer::CreateFont(const TTovikFontDescription& description, TTovikDocument* document,
                                           TTovikFontMetrics& metrics) {
    if (TargetCanvas == nullptr) {
        metrics = {};
        return 0;
    }
    if (document == nullptr || document->FontFaces.Items.empty())
        return TargetCanvas->CreateFont(description, metrics);
    // The names are replaced in a copy; the caller's description keeps the families the page asked
    // for.
    TTovikFontDescription copy = description;
    SubstituteWebFonts(copy, document->FontFaces);
    return TargetCanvas->CreateFont(copy, metrics);
}

void TTovikNativeContainer::DeleteFont(uint64_t font) {
    if (TargetCanvas != nullptr)
        TargetCanvas->DeleteFont(font);
}

void TTovikNativeContainer::UninstallFont(uint64_t font) {
    if (TargetCanvas != nullptr)
        TargetCanvas->UninstallFont(font);
}

float TTovikNativeContainer::TextWidth(std::string_view text, uint64_t font) {
    return TargetCanvas == nullptr ? 0 : TargetCanvas->MeasureText(text, font);
}

float TTovikNativeContainer::PtToPx(float pt) {
    // Without a canvas there is no resolution to convert with, so points pass through unchanged.
    return TargetCanvas == nullptr ? pt : TargetCanvas->PtToPx(pt);
}

// ---- Style sheets ----

void TTovikNativeContainer::ImportCss(std::string& text, std::string_view url, std::string& baseUrl) {
    // baseUrl is the importing sheet's base on entry and the imported sheet's folder on return, so
    // that relative URLs inside it resolve from there. When the sheet cannot be had, text is empty
    // and baseUrl stays as it was.
    std::string resolved = ResolveUrl(url, baseUrl);
    text.clear();
    auto cached = CssCache.find(resolved);
    if (cached != CssCache.end()) {
        text = cached->second.Text;
        // The folder is cached with the text, so a cached sheet gives the same base as a loaded
        // one.
        baseUrl = cached->second.BaseUrl;
        return;
    }
    if (HasFetchableScheme(resolved) && FetchUrlHandler) {
        std::unique_ptr<TStream> stream = Fetch(resolved);
        if (!stream)
            return;
        try {
            text = JoinLines(ReadAll(*stream));
        } catch (const std::exception&) {
            text.clear();
        }
        TTovikUrl parsed = TTovikUrl::Create(resolved);
        // Scheme, authority and folder are kept; the sheet's file name, query and fragment are
        // dropped.
        baseUrl =
            TTovikUrl::Create(parsed.Scheme, parsed.Authority, TovikUrlPathDirectoryName(parsed.Path), "", "").Url;
        // An empty text is not cached, so the next import of this URL fetches it again.
        if (!text.empty())
            CssCache.insert_or_assign(resolved, TTovikCssCacheEntry{text, baseUrl});
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(resolved), error))
        return;
    std::unique_ptr<TMemoryStream> file = ReadFile(resolved);
    if (!file)
        return;
    text = JoinLines(ReadAll(*file));
    // "/site/css/a.css" gives "/site/css/". A bare file name gives an empty folder, and ResolveUrl
    // then falls back to the document's base URL.
    std::string folder = std::filesystem::path(resolved).parent_path().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    baseUrl = folder;
    CssCache.insert_or_assign(resolved, TTovikCssCacheEntry{text, baseUrl});
}
