// A page as tovik-render draws it: what the view core does for an HTML document, without a
// window. The page's text is built into a document over the native container and a canvas, laid
// out at the viewport's width and painted on white into an off-screen picture of the canvas, which
// is then saved as PNG. The tool, its fuzz target and the page benchmark share it.
#pragma once

#include "Tovik.Document.h"
#include "Tovik.NativeContainer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TStream;
class TTovikCanvas;

// How the view treats a text: binary content (refused), an SVG image, or an HTML page.
enum TPageTextKind : uint8_t { ptkHtml, ptkSvg, ptkBinary };
TPageTextKind PageTextKind(std::string_view text);

enum TPageReadResult : uint8_t { prRead, prUnreadable, prTooLarge };
// Larger files are refused, so that a device that never ends (/dev/zero) cannot fill the memory.
inline constexpr std::size_t kPageMaxFileBytes = std::size_t(64) << 20;
// Reads the file at path into text (replacing it).
TPageReadResult ReadPageFile(std::string_view path, std::string& text);

// The file path of a "file:" URL ("file:///a/b%20c", "file://localhost/a", "file:/a"), percent-
// decoded and without query or fragment; empty for any other URL or a path that is not absolute.
std::string FileUrlPath(std::string_view url);
// Writes the bytes of the file that a "file:" URL names into the stream; false (nothing written)
// for any other URL or a file that cannot be read.
bool ReadFileUrl(std::string_view url, TStream& stream);

// The largest picture the cairo canvas makes: each side and the number of pixels.
inline constexpr int32_t kPageMaxSide = 32767;
inline constexpr int64_t kPageMaxPixels = int64_t(1) << 26;
// The rows of one strip of WritePng.
inline constexpr int32_t kPageStripRows = 256;

class THtmlPage {
public:
    // Relative URLs resolve in baseFolder (an absolute folder; empty for none). With readFileUrls
    // the container's fetch handler delivers the bytes of "file:" URLs and refuses every other
    // scheme; without it there is no fetch handler. The canvas is not owned.
    THtmlPage(TTovikCanvas& canvas, std::string_view baseFolder, bool readFileUrls);
    ~THtmlPage();
    THtmlPage(const THtmlPage&) = delete;
    THtmlPage& operator=(const THtmlPage&) = delete;

    // Builds the document of html with the default style sheet for a viewport of width x height
    // (drops the previous one). Passes on what the document raises.
    void Load(std::string_view html, int32_t width, int32_t height);
    // Lays the document out at the viewport's width; answers its height.
    float Layout();
    // The height of a picture of the whole laid-out page: at least the viewport's, not capped.
    int64_t FullHeight() const;
    // Paints the first height rows of the page on white into an off-screen picture of the
    // viewport's width; false, with nothing painted, when the canvas cannot make the picture. The
    // picture stays open for SavePng until EndPaint.
    bool Paint(int32_t height);
    // Writes the painted picture as PNG; raises the stream's error when it cannot be written.
    void SavePng(TStream& stream);
    // Paints the first height rows of the page on white, as Paint does, in strips of
    // kPageStripRows rows, and writes each strip into the PNG file in stream as soon as it is
    // painted: the picture is never held whole, so that a tall page costs the memory of one strip.
    // False when the canvas cannot make a strip or the PNG cannot be made; passes on the stream's
    // errors.
    bool WritePng(TStream& stream, int32_t height);
    void EndPaint();

    // Declared before the document, which deletes its fonts through it when it goes.
    TTovikNativeContainer Container;
    std::unique_ptr<TTovikDocument> Document;

private:
    TTovikCanvas& m_canvas;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_painting = false;
};
