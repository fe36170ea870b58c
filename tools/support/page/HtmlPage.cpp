#include "HtmlPage.h"

#include "Platform.Raster.h"
#include "Platform.Stream.h"
#include "Tovik.Canvas.h"
#include "Tovik.Html.h"
#include "Tovik.Url.h"
#include "Tovik.Utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

TPageTextKind PageTextKind(std::string_view text) {
    if (TovikIsBinaryString(text))
        return ptkBinary;
    return TovikIsLikelySvg(text) ? ptkSvg : ptkHtml;
}

namespace {

// Closes a file descriptor when it goes.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : m_fd(fd) {}
    ~TFileDescriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// Read with the system's calls rather than a file stream, whose locale and buffers would cost a
// program that draws one icon more than the read itself.
TPageReadResult ReadPageFile(std::string_view path, std::string& text) {
    text.clear();
    const TFileDescriptor file(open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return prUnreadable;
    // A regular file's size is known ahead, so its text is allocated once; a device or a pipe
    // grows it as it is read.
    struct stat status {};
    if (fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        std::size_t(status.st_size) <= kPageMaxFileBytes)
        text.reserve(std::size_t(status.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(file.Get(), chunk, sizeof chunk);
        if (count == 0)
            return prRead;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // A folder given as the file fails its first read.
            text.clear();
            return prUnreadable;
        }
        if (text.size() + std::size_t(count) > kPageMaxFileBytes)
            return prTooLarge;
        text.append(chunk, std::size_t(count));
    }
}

std::string FileUrlPath(std::string_view url) {
    const TTovikUrl parsed = TTovikUrl::Create(url);
    if (!TovikEqualI(parsed.Scheme, "file") || !parsed.Path.starts_with('/'))
        return {};
    if (!parsed.Authority.empty() && !TovikEqualI(parsed.Authority, "localhost"))
        return {};
    return PercentDecode(parsed.Path);
}

bool ReadFileUrl(std::string_view url, TStream& stream) {
    const std::string path = FileUrlPath(url);
    std::string bytes;
    if (path.empty() || ReadPageFile(path, bytes) != prRead)
        return false;
    stream.Write(bytes.data(), bytes.size());
    return true;
}

THtmlPage::THtmlPage(TTovikCanvas& canvas, std::string_view baseFolder, bool readFileUrls)
    : Container(&canvas), m_canvas(canvas) {
    Container.DocumentBaseUrl = baseFolder;
    if (readFileUrls)
        Container.FetchUrlHandler = [](TTovikNativeContainer&, std::string_view url, TStream& stream, bool& success) {
            if (ReadFileUrl(url, stream))
                success = true;
        };
}

THtmlPage::~THtmlPage() {
    EndPaint();
}

void THtmlPage::Load(std::string_view html, int32_t width, int32_t height) {
    Document.reset();
    Container.ReleaseDocumentImages();
    Container.ClearCssCache();
    m_width = width;
    m_height = height;
    Container.ViewportWidth = float(width);
    Container.ViewportHeight = float(height);
    Document = TTovikDocument::CreateFromString(html, &Container, TovikDefaultMasterCss(), "");
}

float THtmlPage::Layout() {
    if (Document == nullptr)
        return 0;
    Container.ViewportWidth = float(m_width);
    Container.ViewportHeight = float(m_height);
    Document->Render(float(m_width));
    return Document->Height();
}

int64_t THtmlPage::FullHeight() const {
    const double height = Document == nullptr ? 0 : std::ceil(double(Document->Height()));
    // A height past any picture (or not a number) counts as one row more than the largest.
    if (!(height <= double(kPageMaxSide)))
        return std::max<int64_t>(m_height, int64_t(kPageMaxSide) + 1);
    return std::max<int64_t>(m_height, int64_t(height));
}

bool THtmlPage::Paint(int32_t height) {
    EndPaint();
    m_canvas.BeginOffscreen(m_width, height, TTovikWebColor::Create(255, 255, 255, 255));
    void* pixels = nullptr;
    int32_t lockedWidth = 0, lockedHeight = 0, stride = 0;
    m_painting = true;
    if (!m_canvas.LockOffscreenPixels(pixels, lockedWidth, lockedHeight, stride)) {
        EndPaint();
        return false;
    }
    m_canvas.UnlockOffscreenPixels(pixels);
    if (Document != nullptr) {
        const TTovikPosition clip{0, 0, float(m_width), float(height)};
        Document->Draw(0, 0, 0, &clip);
    }
    return true;
}

void THtmlPage::SavePng(TStream& stream) {
    m_canvas.SaveAsPng(stream);
}

bool THtmlPage::WritePng(TStream& stream, int32_t height) {
    EndPaint();
    TRasterPngWriter writer;
    if (!writer.Begin(m_width, height))
        return false;
    std::vector<uint8_t> rgba(std::size_t(m_width) * 4);
    const TTovikPosition picture{0, 0, float(m_width), float(height)};
    for (int32_t top = 0; top < height; top += kPageStripRows) {
        const int32_t rows = std::min(kPageStripRows, height - top);
        m_canvas.BeginOffscreen(m_width, rows, TTovikWebColor::Create(255, 255, 255, 255));
        m_painting = true;
        if (Document != nullptr && Document->RootElement != nullptr && Document->RootRender != nullptr) {
            // The canvas is moved up to the strip, rather than the page, so that fixed boxes stay
            // where the whole picture has them; the root's background is painted over the whole
            // picture, as when it is painted at once, and the rest only where it meets the strip.
            m_canvas.SaveState();
            m_canvas.ConcatMatrix(1, 0, 0, 1, 0, -float(top));
            const TTovikPosition strip{0, float(top), float(m_width), float(rows)};
            Document->RootElement->Draw(0, 0, 0, &picture, Document->RootRender.get());
            Document->RootRender->DrawStackingContext(0, 0, 0, &strip, true);
            m_canvas.RestoreState();
        }
        void* pixels = nullptr;
        int32_t lockedWidth = 0, lockedHeight = 0, stride = 0;
        bool written = m_canvas.LockOffscreenPixels(pixels, lockedWidth, lockedHeight, stride) && pixels != nullptr &&
                       lockedWidth == m_width && lockedHeight == rows;
        for (int32_t row = 0; written && row < rows; ++row) {
            RasterBgraRowToRgba(static_cast<const uint8_t*>(pixels) + std::size_t(row) * std::size_t(stride),
                                rgba.data(), m_width);
            written = writer.WriteRow(rgba.data());
        }
        if (pixels != nullptr)
            m_canvas.UnlockOffscreenPixels(pixels);
        EndPaint();
        if (!written)
            return false;
        stream.Write(writer.Output.data(), writer.Output.size());
        writer.Output.clear();
    }
    if (!writer.End())
        return false;
    stream.Write(writer.Output.data(), writer.Output.size());
    return true;
}

void THtmlPage::EndPaint() {
    if (m_painting)
        m_canvas.EndOffscreen();
    m_painting = false;
}
