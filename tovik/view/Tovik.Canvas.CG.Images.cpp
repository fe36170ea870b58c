// The canvas's images (files, SVG documents, raw pixels) with their drawing and tiling, simple
// shapes, the path interface the SVG renderer drives, gradient strokes, tile rendering, off-screen
// surfaces and whole-canvas off-screen rendering.
#include "Tovik.Canvas.CG.h"

#include "Platform.FileStream.h"
#include "Tovik.ImageUtils.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// The largest bitmap the canvas makes: cairo's limit per side, and the raster reader's pixel count.
constexpr int32_t kMaxBitmapSide = 32767;
constexpr int64_t kMaxBitmapPixels = 67108864;

// Both limits apply: 32767 by 2048 is 67106816 pixels and passes, while 32767 by 2049 is 67139583
// pixels and is refused although each side is in range.
bool BitmapSizeOk(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           int64_t(width) * height <= kMaxBitmapPixels;
}

// A new ARGB32 bitmap (zeroed), or null when the size is out of range or cairo cannot make it.
TCairoSurface NewBitmap(int32_t width, int32_t height) {
    if (!BitmapSizeOk(width, height))
        return nullptr;
    TCairoSurface bitmap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // cairo reports a failure through the surface's status and does not return a null pointer, so
    // the status has to be tested. The handle releases the error surface on the early return.
    if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return bitmap;
}

// A new context on the bitmap, or null when cairo cannot make one.
TCairo NewContext(cairo_surface_t* bitmap) {
    TCairo cr(cairo_create(bitmap));
    // As with surfaces, cairo_create answers a failure with a context in an error state, not with
    // null.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return cr;
}

// A pattern that shows the bitmap stretched over the rectangle; null when the rectangle is empty
// or not finite.
TCairoPattern StretchedPattern(cairo_surface_t* bitmap, double x, double y, double width, double height) {
    // Zero would divide by zero below. A negative size passes and gives a mirrored mapping, so a
    // caller that wants none of that must test the size itself, as DrawSurface and FillTiledImage
    // do.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) || width == 0 ||
        height == 0)
        return nullptr;
    cairo_matrix_t m;
    // A pattern matrix maps user space to bitmap pixels, the reverse of a drawing transform, hence
    // bitmap size over rectangle size. A bitmap 100 pixels wide shown at x 10 with width 50 gets
    // the scale 2, and user x 35 reads pixel column (35 - 10) * 2 = 50, its middle.
    cairo_matrix_init_scale(&m, cairo_image_surface_get_width(bitmap) / width,
                            cairo_image_surface_get_height(bitmap) / height);
    cairo_matrix_translate(&m, -x, -y);
    // The pattern holds its own reference to the surface, so the two may be released in either
    // order.
    TCairoPattern pattern(cairo_pattern_create_for_surface(bitmap));
    cairo_pattern_set_matrix(pattern.get(), &m);
    return pattern;
}

// Image files and SVG documents larger than this are not read.
constexpr uintmax_t kMaxFileBytes = 1073741824;

// Only ASCII letters are changed, whatever the locale, so ".SVG" compares equal to ".svg".
std::string LowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

} // namespace

// --- Surfaces -------------------------------------------------------------------------------

TTovikCGSurface::TTovikCGSurface(int32_t width, int32_t height) {
    // The sizes are stored even when NewBitmap refuses them. Bitmap() being null is what marks an
    // unusable surface, and the methods that take a surface test for it. ARGB32 has four bytes per
    // pixel and needs no row padding, so the stride is width * 4.
    Width = width;
    Height = height;
    Stride = width * 4;
    m_bitmap = NewBitmap(width, height);
}

void* TTovikCGSurface::Bits() {
    if (m_bitmap == nullptr)
        return nullptr;
    // Finishes pending drawing so that the caller sees current pixels. Writes through the pointer
    // are unknown to cairo until cairo_surface_mark_dirty, which DrawToDC, BeginSurfaceDraw and
    // DrawSurface call before they use the bitmap.
    cairo_surface_flush(m_bitmap.get());
    return cairo_image_surface_get_data(m_bitmap.get());
}

void TTovikCGSurface::DrawToDC(uint64_t dc, int32_t x, int32_t y, int32_t width, int32_t height, bool copy) {
    // The device context is a cairo_t pointer carried as an integer; 0 stands for none.
    auto* cr = reinterpret_cast<cairo_t*>(dc);
    if (cr == nullptr || m_bitmap == nullptr || width < 1 || height < 1)
        return;
    // The pixels may have been written through Bits.
    cairo_surface_mark_dirty(m_bitmap.get());
    // Cannot be null here: integers are finite and the test above leaves only sizes of 1 or more.
    const TCairoPattern pattern = StretchedPattern(m_bitmap.get(), x, y, width, height);
    cairo_save(cr);
    // SOURCE replaces what lies in the rectangle, transparency included, while OVER blends the
    // bitmap onto it.
    cairo_set_operator(cr, copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern.get());
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

std::unique_ptr<TTovikSurface> TTovikCGCanvas::DoCreateSurface(int32_t width, int32_t height) {
    return std::make_unique<TTovikCGSurface>(width, height);
}

bool TTovikCGCanvas::BeginSurfaceDraw(TTovikSurface& surface, float scale) {
    auto* target = dynamic_cast<TTovikCGSurface*>(&surface);
    // Surface draws do not nest: while one is open a second is refused. A surface of another
    // canvas type fails the cast and is refused too.
    if (m_drawSurface != nullptr || target == nullptr || target->Bitmap() == nullptr)
        return false;
    TCairo context = NewContext(target->Bitmap());
    if (context == nullptr)
        return false;
    // Taken before the context moves into the session. The pointer stays valid, since the move
    // only hands over ownership of the same context.
    cairo_t* cr = context.get();
    cairo_surface_mark_dirty(target->Bitmap());
    TSession session;
    session.Kind = skSurface;
    session.Context = std::move(context);
    PushSession(std::move(session));
    m_drawSurface = target;
    m_viewWidth = target->Width;
    m_viewHeight = target->Height;
    Scale = scale;
    cairo_save(cr);
    cairo_matrix_t m;
    // Drawing is in scaled units while the view size stays in pixels: with scale 2, a shape 10
    // units wide covers 20 pixels.
    cairo_matrix_init_scale(&m, scale, scale);
    Transform(m);
    return true;
}

void TTovikCGCanvas::EndSurfaceDraw() {
    // Looks from the innermost session outwards for the nearest surface draw and does nothing when
    // there is none. The index is kept one too high so that the unsigned counter can stop at 0.
    for (std::size_t i = m_sessions.size(); i > 0; --i) {
        if (m_sessions[i - 1].Kind != skSurface)
            continue;
        // Closes the sessions opened inside the surface draw and then the draw itself. With
        // off-screen, surface and tile sessions open, i is 2: the tile goes first, then the
        // surface, and the off-screen session stays. The bitmap PopSession hands back is not kept,
        // so a tile render left open yields no image.
        while (m_sessions.size() >= i)
            PopSession(m_sessions.back().Kind != skTile);
        return;
    }
}

void TTovikCGCanvas::ClearSurface(const TTovikWebColor& color) {
    // Acts only when the surface draw is the innermost session. Inside a tile render begun within
    // it, the current context belongs to the tile's bitmap, which must not be cleared in its
    // place.
    cairo_t* cr = Context();
    if (m_drawSurface == nullptr || cr == nullptr || m_sessions.back().Kind != skSurface)
        return;
    // Every pixel of the surface is replaced, also with a transparent colour.
    cairo_save(cr);
    // The rectangle below is in pixels, but the context carries the scale set by BeginSurfaceDraw;
    // with scale 0.5 it would cover only a quarter of the surface.
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetColor(color);
    cairo_rectangle(cr, 0, 0, m_drawSurface->Width, m_drawSurface->Height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void TTovikCGCanvas::DrawSurface(TTovikSurface& surface, float x, float y, float width, float height, float opacity) {
    auto* source = dynamic_cast<TTovikCGSurface*>(&surface);
    // Written as !(width > 0) so that NaN is refused along with zero and negative sizes.
    if (!CanDraw() || source == nullptr || source->Bitmap() == nullptr || !(width > 0) || !(height > 0))
        return;
    TPathKeeper keeper(*this);
    cairo_t* cr = Context();
    cairo_surface_t* bitmap = source->Bitmap();
    cairo_surface_mark_dirty(bitmap);
    // A surface drawn onto itself is drawn from a copy of its pixels.
    TCairoSurface copy;
    // cairo_get_target gives the surface the context was created for, also while a group is open,
    // so the self-draw is noticed in that case too.
    if (bitmap == cairo_get_target(cr)) {
        copy = NewBitmap(source->Width, source->Height);
        if (copy == nullptr)
            return;
        const TCairo copier(cairo_create(copy.get()));
        cairo_set_source_surface(copier.get(), bitmap, 0, 0);
        cairo_paint(copier.get());
        // The handle is declared outside this block because the plain pointer must still be valid
        // when the pattern is made from it.
        bitmap = copy.get();
    }
    // An infinite size or a position that is not finite gives no pattern, and nothing is drawn.
    if (const TCairoPattern pattern = StretchedPattern(bitmap, x, y, width, height)) {
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_save(cr);
        NewPath();
        RectPath(x, y, width, height);
        EmitPath(true);
        cairo_clip(cr);
        cairo_set_source(cr, pattern.get());
        // The rectangle is a clip and not a fill because cairo takes an overall alpha only when
        // painting; the restore below lifts the clip again. NaN is handled apart since clamp would
        // let it through: it counts as opaque, while 1.5 becomes 1 and -0.2 becomes 0.
        cairo_paint_with_alpha(cr, std::isnan(opacity) ? 1.0 : std::clamp(double(opacity), 0.0, 1.0));
        cairo_restore(cr);
        NoteDrawing();
        NewPath();
    }
}

// --- Tile and off-screen rendering ----------------------------------------------------------

bool TTovikCGCanvas::PushBitmapSession(TSessionKind kind, int32_t width, int32_t height) {
    // The bitmap and its context are both made before the session is pushed, so a failure leaves
    // the session stack and the view size as they were.
    TCairoSurface bitmap = NewBitmap(width, height);
    if (bitmap == nullptr)
        return false;
    TCairo cr = NewContext(bitmap.get());
    if (cr == nullptr)
        return false;
    TSession session;
    session.Kind = kind;
    session.Context = std::move(cr);
    // The session now owns bitmap and context together. EndTileRender gets the bitmap back from
    // PopSession, and LockOffscreenPixels reads it in place.
    session.Bitmap = std::move(bitmap);
    PushSession(std::move(session));
    m_viewWidth = width;
    m_viewHeight = height;
    return true;
}

// Call EndTileRender only after a true result. After false no session was opened, and
// EndTileRender would end an enclosing tile render if there is one.
bool TTovikCGCanvas::BeginTileRender(int32_t width, int32_t height) {
    return PushBitmapSession(skTile, width, height);
}

// Ends the nearest open tile render and turns its bitmap into an image, whose handle works with
// DrawImage and FillTiledImage and is to be released with FreeImage. Gives 0 when no tile render
// is open.
uint64_t TTovikCGCanvas::EndTileRender() {
    for (std::size_t i = m_sessions.size(); i > 0; --i) {
        if (m_sessions[i - 1].Kind != skTile)
            continue;
        // A surface draw or tile render begun inside this one and left open ends with it.
        while (m_sessions.size() > i)
            PopSession(m_sessions.back().Kind != skTile);
        // The levels opened inside the tile render lived in its bitmap's context: they are dropped,
        // and the outer levels stand as they were.
        TCairoSurface bitmap = PopSession(false);
        cairo_surface_flush(bitmap.get());
        return AdoptBitmap(std::move(bitmap));
    }
    return 0;
}

void TTovikCGCanvas::BeginOffscreen(int32_t width, int32_t height, const TTovikWebColor& background) {
    // An off-screen render replaces whatever drawing was going on.
    EndAllSessions();
    m_peakGroupBytes = 0;
    // A new bitmap is already zeroed, so a fully transparent background needs no painting. When
    // the bitmap cannot be made, no session is open afterwards.
    if (!PushBitmapSession(skOffscreen, width, height) || background.Alpha == 0)
        return;
    SetColor(background);
    cairo_paint(Context());
}

void TTovikCGCanvas::EndOffscreen() {
    // BeginOffscreen ends every session before it pushes its own, so an off-screen render is found
    // at the bottom of the stack. Whatever was begun on top of it ends with it.
    if (!m_sessions.empty() && m_sessions.front().Kind == skOffscreen)
        EndAllSessions();
}

// Gives direct access to the off-screen bitmap, not a copy: the pointer must not be used after the
// session ends. Without an off-screen session the base class answers.
bool TTovikCGCanvas::LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride) {
    if (m_sessions.empty() || m_sessions.front().Kind != skOffscreen)
        return TTovikCanvas::LockOffscreenPixels(pixels, width, height, stride);
    cairo_surface_t* bitmap = m_sessions.front().Bitmap.get();
    cairo_surface_flush(bitmap);
    pixels = cairo_image_surface_get_data(bitmap);
    width = cairo_image_surface_get_width(bitmap);
    height = cairo_image_surface_get_height(bitmap);
    stride = cairo_image_surface_get_stride(bitmap);
    return pixels != nullptr;
}

void TTovikCGCanvas::UnlockOffscreenPixels(void* pixels) {
    // The caller may have written the pixels.
    if (!m_sessions.empty() && m_sessions.front().Kind == skOffscreen)
        cairo_surface_mark_dirty(m_sessions.front().Bitmap.get());
}

// --- Images ---------------------------------------------------------------------------------

TTovikCGImage* TTovikCGCanvas::FindImage(uint64_t image) const {
    // The handle serves only as a key and is not turned back into a pointer, so an unknown or
    // already freed one gives null.
    const auto it = m_images.find(image);
    return it == m_images.end() ? nullptr : it->second.get();
}

// Takes ownership of the bitmap and enters it in the image table, where it stays until FreeImage.
// A null bitmap gives the handle 0.
uint64_t TTovikCGCanvas::AdoptBitmap(TCairoSurface bitmap) {
    if (bitmap == nullptr)
        return 0;
    auto image = std::make_unique<TTovikCGImage>();
    image->Width = cairo_image_surface_get_width(bitmap.get());
    image->Height = cairo_image_surface_get_height(bitmap.get());
    image->Surface = std::move(bitmap);
    // The handle is the object's address, which does not change when its owner moves into the
    // table. It is read before that move, which leaves image null. Do not keep a handle after
    // FreeImage: a later image may be given the same address.
    const auto handle = reinterpret_cast<uint64_t>(image.get());
    m_images.emplace(handle, std::move(image));
    return handle;
}

uint64_t TTovikCGCanvas::LoadImage(std::string_view url) {
    std::error_code error;
    // The overloads with an error_code report failures without throwing. The url is taken as a
    // file path, and a relative one starts from the current directory.
    const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(url), error);
    if (error || url.empty() || !std::filesystem::is_regular_file(path, error))
        return 0;
    // The call comes first so that error is set before it is read.
    if (std::filesystem::file_size(path, error) > kMaxFileBytes || error)
        return 0;
    // SVG is recognised by the extension alone; an SVG document with any other extension goes to
    // the raster reader.
    if (LowerExtension(path) == ".svg")
        return LoadSvgFile(path.string());
    // The raster reader stands in for the system's image reader; it also knows WebP by its
    // signature, so a WebP file loads whatever its extension.
    TFileStream stream(path.string(), fsmOpenRead);
    return LoadImageFromStream(stream);
}

uint64_t TTovikCGCanvas::LoadSvgFile(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    // Covers opening and reading, so a stream error becomes the handle 0, as for an empty file.
    try {
        TFileStream stream(fileName, fsmOpenRead);
        if (!TovikReadStreamBytes(stream, bytes) || bytes.empty())
            return 0;
    } catch (const EStreamError&) {
        return 0;
    }
    // The cast holds for files that come through LoadImage, which refuses more than 1073741824
    // bytes; int32_t reaches 2147483647.
    return LoadSvgFromData(bytes.data(), int32_t(bytes.size()));
}

// Makes an image that keeps a parsed document and no bitmap: Svg is set and Surface stays null,
// which is how DrawImage and FillTiledImage tell the two kinds apart. The renderer is bound to
// this canvas and draws through it.
uint64_t TTovikCGCanvas::LoadSvgFromData(const void* data, int32_t size) {
    if (data == nullptr || size <= 0)
        return 0;
    auto renderer = std::make_unique<TTovikSvgCanvasRenderer>(*this);
    float width = 0;
    float height = 0;
    if (!renderer->ParseSvg(data, size, width, height))
        return 0;
    auto image = std::make_unique<TTovikCGImage>();
    // Whole pixels, halves to even (the default rounding mode).
    image->Width = int32_t(std::nearbyint(width));
    // A size of 0.5 or less becomes 0, and the drawing methods then skip the image.
    image->Height = int32_t(std::nearbyint(height));
    image->NoExplicitSize = !renderer->HasExplicitSize();
    image->AspectRatio = renderer->GetAspectRatio();
    image->Svg = std::move(renderer);
    const auto handle = reinterpret_cast<uint64_t>(image.get());
    m_images.emplace(handle, std::move(image));
    return handle;
}

uint64_t TTovikCGCanvas::LoadImageFromPixels(int32_t width, int32_t height, const void* pixels, int32_t stride) {
    // Computed in 64 bits so that a huge width cannot overflow. Rows may be padded but not shorter
    // than their pixels: width 10 needs a stride of at least 40. Widths of zero or less are left
    // to NewBitmap.
    if (pixels == nullptr || stride < int64_t(width) * 4)
        return 0;
    TCairoSurface bitmap = NewBitmap(width, height);
    if (bitmap == nullptr)
        return 0;
    uint8_t* dst = cairo_image_surface_get_data(bitmap.get());
    const int dstStride = cairo_image_surface_get_stride(bitmap.get());
    const auto* src = static_cast<const uint8_t*>(pixels);
    // Copied row by row because the two strides may differ. The bytes go in unchanged, so they
    // must already be in cairo's ARGB32 layout: native-endian 32-bit pixels with premultiplied
    // alpha. Padding after the last row is not read: 10 by 3 pixels with stride 64 need 2 * 64 +
    // 40 = 168 bytes.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(dst + std::size_t(row) * dstStride, src + std::size_t(row) * std::size_t(stride),
                    std::size_t(width) * 4);
    // The memory was written behind cairo's back, so anything it has cached about the surface must
    // be dropped.
    cairo_surface_mark_dirty(bitmap.get());
    return AdoptBitmap(std::move(bitmap));
}

void TTovikCGCanvas::FreeImage(uint64_t image) {
    // An unknown handle, 0 or one already freed among them, is ignored.
    const auto it = m_images.find(image);
    if (it == m_images.end())
        return;
    // Take it out of the table first: an SVG image's renderer frees its own images meanwhile.
    std::unique_ptr<TTovikCGImage> owned = std::move(it->second);
    m_images.erase(it);
}

// An unknown handle gives 0 by 0; an SVG image gives its size rounded to whole pixels.
void TTovikCGCanvas::GetImageSize(uint64_t image, float& width, float& height) {
    const TTovikCGImage* found = FindImage(image);
    width = found != nullptr ? float(found->Width) : 0.0f;
    height = found != nullptr ? float(found->Height) : 0.0f;
}

bool TTovikCGCanvas::GetImageAspectInfo(uint64_t image, float& ratio) {
    const TTovikCGImage* found = FindImage(image);
    // Only an SVG document without an explicit size answers with a ratio; a bitmap or a document
    // that states its size gives false and 0.
    if (found == nullptr || found->Svg == nullptr || !found->NoExplicitSize) {
        ratio = 0;
        return false;
    }
    ratio = found->AspectRatio;
    return true;
}

TTovikSvgRendererBase* TTovikCGCanvas::ImageSvgRenderer(uint64_t image) {
    const TTovikCGImage* found = FindImage(image);
    // The image keeps ownership: the pointer ends with FreeImage. It is null for bitmaps and
    // unknown handles.
    return found != nullptr ? found->Svg.get() : nullptr;
}

void TTovikCGCanvas::DrawImage(uint64_t image, float x, float y, float width, float height) {
    const TTovikCGImage* found = FindImage(image);
    if (!CanDraw() || found == nullptr || found->Width <= 0 || found->Height <= 0)
        return;
    if (found->Svg != nullptr) {
        found->Svg->RenderToRect(x, y, width, height);
        return;
    }
    // cairo's y axis points down like the engine's: the image comes out upright as it is. The edge
    // pixels extend to the rectangle's edges instead of fading into transparency.
    FillRectWithImage(found->Surface.get(), x, y, width, height, CAIRO_EXTEND_PAD, x, y, width, height);
}

void TTovikCGCanvas::FillTiledImage(uint64_t image, float x, float y, float tileWidth, float tileHeight, float areaX,
                                    float areaY, float areaWidth, float areaHeight) {
    const TTovikCGImage* found = FindImage(image);
    if (!CanDraw() || found == nullptr || found->Width <= 0 || found->Height <= 0)
        return;
    if (found->Surface == nullptr) {
        // SVG images are drawn copy by copy.
        TTovikCanvas::FillTiledImage(image, x, y, tileWidth, tileHeight, areaX, areaY, areaWidth, areaHeight);
        return;
    }
    // These tests also refuse NaN, and they keep negative tile sizes from mirroring the pattern.
    if (!(tileWidth > 0) || !(tileHeight > 0) || !(areaWidth > 0) || !(areaHeight > 0))
        return;
    // One repeating pattern covers the area however many tiles fit.
    FillRectWithImage(found->Surface.get(), x, y, tileWidth, tileHeight, CAIRO_EXTEND_REPEAT, areaX, areaY, areaWidth,
                      areaHeight);
}

// Works with two rectangles: the first places one copy of the image, the second is the area
// painted. DrawImage passes the same one twice, FillTiledImage a single tile and the whole area.
// With REPEAT, a tile 20 wide at x 5 and an area from x 0, the area begins 15 units into a tile.
void TTovikCGCanvas::FillRectWithImage(cairo_surface_t* image, double x, double y, double width, double height,
                                       cairo_extend_t extend, double fillX, double fillY, double fillWidth,
                                       double fillHeight) {
    TPathKeeper keeper(*this);
    const TCairoPattern pattern = StretchedPattern(image, x, y, width, height);
    if (pattern == nullptr)
        return;
    cairo_pattern_set_extend(pattern.get(), extend);
    NewPath();
    RectPath(fillX, fillY, fillWidth, fillHeight);
    // Must come before the fill, which paints with the context's current source.
    cairo_set_source(Context(), pattern.get());
    FillCurrentPath(tfrNonZero);
}

// --- Shapes ---------------------------------------------------------------------------------

void TTovikCGCanvas::FillEllipse(float x, float y, float width, float height, const TTovikWebColor& color) {
    FillShape(
        color, [&] { EllipsePath(x, y, width, height); });
}

void TTovikCGCanvas::DrawEllipse(float x, float y, float width, float height, const TTovikWebColor& color,
                                 float lineWidth) {
    StrokeShape(
        color, lineWidth, tlcButt, tljMiter, {}, [&] { EllipsePath(x, y, width, height); });
}

void TTovikCGCanvas::DrawRect(float x, float y, float width, float height, const TTovikWebColor& color,
                              float lineWidth) {
    // A stroke is centred on its path, so a line width of 4 reaches 2 units outside the rectangle
    // and 2 inside.
    StrokeShape(
        color, lineWidth, tlcButt, tljMiter, {}, [&] { RectPath(x, y, width, height); });
}

void TTovikCGCanvas::DrawLine(float x1, float y1, float x2, float y2, const TTovikWebColor& color,
                              TTovikBorderStyle style, float lineWidth) {
    // Butt caps make the dots square: width 2 gives 2 on and 4 off when dotted, 6 on and 4 off
    // when dashed. DrawBorderSide differs, with zero-length dashes and round caps for round dots.
    const float dotted[2] = {lineWidth, 2 * lineWidth};
    const float dashed[2] = {3 * lineWidth, 2 * lineWidth};
    // Stays empty, which means an unbroken line, for every style other than dotted and dashed. The
    // span only views the local arrays, so they must live until the stroke is done.
    std::span<const float> dashes;
    if (style == tbsDotted)
        dashes = dotted;
    else if (style == tbsDashed)
        dashes = dashed;
    StrokeShape(color, lineWidth, tlcButt, tljMiter, dashes, [&] {
        SafeMoveTo(x1, y1);
        SafeLineTo(x2, y2);
    });
}

void TTovikCGCanvas::StrokePolyline(std::span<const float> points, const TTovikWebColor& color, float lineWidth) {
    // An odd value at the end has no partner and is left out.
    const std::size_t count = points.size() / 2;
    // One point has no segment to draw. Five values make two points and hence one line.
    if (count < 2)
        return;
    StrokeShape(color, lineWidth, tlcRound, tljRound, {}, [&] {
        SafeMoveTo(points[0], points[1]);
        for (std::size_t i = 1; i < count; ++i)
            SafeLineTo(points[2 * i], points[2 * i + 1]);
    });
}

// --- Paths ----------------------------------------------------------------------------------

void TTovikCGCanvas::BeginPath() {
    // The path is gathered in the canvas and handed to cairo only when it is filled, stroked or
    // clipped, so each path starts here and ends with one of those calls or with DiscardPath.
    NewPath();
}

void TTovikCGCanvas::MoveTo(float x, float y) {
    SafeMoveTo(x, y);
}

void TTovikCGCanvas::LineTo(float x, float y) {
    SafeLineTo(x, y);
}

void TTovikCGCanvas::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    SafeCurveTo(x1, y1, x2, y2, x3, y3);
}

void TTovikCGCanvas::ClosePath() {
    SafeClose();
}

void TTovikCGCanvas::DiscardPath() {
    NewPath();
}

void TTovikCGCanvas::FillPath(const TTovikWebColor& color, TTovikFillRule rule) {
    // The path is dropped even though nothing is painted; otherwise its pieces would join the next
    // shape.
    if (!CanDraw() || color.Alpha == 0) {
        NewPath();
        return;
    }
    // True means the translucent fill has been done; on false the ordinary fill below takes over.
    if (color.Alpha < 255 && FillThroughCoverage(color, rule))
        return;
    SetColor(color);
    FillCurrentPath(rule);
}

void TTovikCGCanvas::StrokePath(const TTovikWebColor& color, float lineWidth) {
    if (!CanDraw() || color.Alpha == 0) {
        NewPath();
        return;
    }
    SetColor(color);
    // Cap, join, dashes and miter limit come from the canvas's current settings here, unlike in
    // DrawLine and the other shapes, which pass fixed ones.
    StrokeCurrentPath(lineWidth, LineCap, LineJoin, Dashes, DashOffset, MiterLimit);
}

void TTovikCGCanvas::FillAndStrokePath(const TTovikWebColor& fillColor, const TTovikWebColor& strokeColor,
                                       TTovikFillRule rule, float lineWidth) {
    if (!CanDraw()) {
        NewPath();
        return;
    }
    if (fillColor.Alpha != 0 && strokeColor.Alpha != 0) {
        // Filling uses the path up, so it is copied together with its outside flag and both are
        // put back for the stroke. The stroke comes second and lies over the fill's edge.
        const std::vector<TPathOp> path = m_path;
        const bool outside = m_pathOutside;
        SetColor(fillColor);
        FillCurrentPath(rule);
        m_path = path;
        m_pathOutside = outside;
        SetColor(strokeColor);
        StrokeCurrentPath(lineWidth, LineCap, LineJoin, Dashes, DashOffset, MiterLimit);
    } else if (fillColor.Alpha != 0) {
        FillPath(fillColor, rule);
    } else {
        // Also reached when both colours are transparent; StrokePath then just drops the path.
        StrokePath(strokeColor, lineWidth);
    }
}

// Intersects the path with the clip already in force, so successive calls only narrow it;
// DrawBorders clips to wedges and then to the ring this way. Only a cairo_restore to an earlier
// save widens it again.
void TTovikCGCanvas::ClipPath(TTovikFillRule rule) {
    cairo_t* cr = Context();
    if (cr == nullptr) {
        NewPath();
        return;
    }
    // Under a singular transform the path has no area: the clip hides everything.
    if (m_singular)
        cairo_new_path(cr);
    else
        EmitPath(true);
    // cairo_clip reads the fill rule, so it has to be set first. Even-odd is what cuts the inner
    // box out of a border ring made of two nested outlines.
    cairo_set_fill_rule(cr, rule == tfrEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    NewPath();
}

// Takes over the pattern and releases it on return; the context keeps its own reference once it is
// the source. When AddColorStops gives false nothing is stroked, but the path is dropped all the
// same.
void TTovikCGCanvas::StrokeWithPattern(TCairoPattern pattern, const TTovikGradientBase& layer, float lineWidth) {
    if (AddColorStops(pattern.get(), layer)) {
        cairo_set_source(Context(), pattern.get());
        StrokeCurrentPath(lineWidth, LineCap, LineJoin, Dashes, DashOffset, MiterLimit);
    }
    NewPath();
}

void TTovikCGCanvas::StrokePathLinearGradient(const TTovikLinearGradientLayer& layer, float lineWidth) {
    // A gradient needs at least two colour points; with fewer, the path is dropped unpainted.
    if (!CanDraw() || layer.ColorPoints.size() < 2) {
        NewPath();
        return;
    }
    StrokeWithPattern(LinearPattern(layer), layer, lineWidth);
}

void TTovikCGCanvas::StrokePathRadialGradient(const TTovikRadialGradientLayer& layer, float lineWidth) {
    if (!CanDraw() || layer.ColorPoints.size() < 2) {
        NewPath();
        return;
    }
    // A circle of the x radius; strokes are not squeezed into an ellipse.
    const double cx = std::isfinite(layer.Center.X) ? layer.Center.X : 0;
    const double cy = std::isfinite(layer.Center.Y) ? layer.Center.Y : 0;
    // A negative radius or one that is not finite counts as 0.
    const double r = std::isfinite(layer.RadiusX) ? std::max(0.0f, layer.RadiusX) : 0;
    // Both circles share the centre and the first has radius 0, so offsets grow evenly outwards:
    // with radius 40, offset 0.5 lies 20 units from the centre.
    StrokeWithPattern(TCairoPattern(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r)), layer, lineWidth);
}
