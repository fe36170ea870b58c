// Sniffing of SVG documents: whether text or image data holds SVG rather than HTML or a raster
// image. The view shows such text as an SVG image instead of parsing it as HTML, and the SVG canvas
// back-end loads such image data with the SVG renderer.
#pragma once

#include <cstdint>
#include <string_view>

// Whether text begins, after an optional UTF-8 byte-order mark, white space (bytes up to 0x20), XML
// declarations and processing instructions, comments and DOCTYPE declarations (with their quoted
// parts, nested comments and internal subsets), with "<svg" in any letter case. Nothing else is
// required after those four bytes. Text shorter than 4 bytes is never SVG. Two things make it HTML
// all the same: a DOCTYPE naming "html" (any case) before the svg start tag, and anything but white
// space, comments and processing instructions after the root svg element's end tag (an HTML page
// that opens with a picture).
bool TovikIsLikelySvg(std::string_view text);

// TovikIsLikelySvg on the first min(size, 4096) bytes of data; false for null data or a size below 1.
bool TovikDataLooksLikeSvg(const void* data, int32_t size);
