/*
 * Decides whether a rendering matches a stored PNG by counting the pixels that differ visibly.
 * Both pictures are first brought to RGBA rows without padding, so that one flat index reaches the
 * same channel in both. The checks build on each other: a rebaseline run ends before any
 * comparison, then the reference must be readable, then the sizes must agree, and only then are
 * pixels compared. Difference pictures are written only when too many pixels are off.
 */
#include "ReferenceImage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The limit itself still passes: a channel difference of 16 is tolerated, 17 makes the pixel count
// as different.
constexpr int kChannelTolerance = 16;
// For a 200x100 picture, 20000 pixels, 100 may differ and 101 fail.
constexpr double kDifferentShare = 0.005;

bool WritePngFile(const std::string& path, const TRasterImage& picture) {
    std::vector<uint8_t> png;
    if (!RasterWritePng(picture.Pixels.data(), picture.Pixels.size(), picture.Width, picture.Height, png))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // A file that could not be opened also ends here as false, because its stream is already in a
    // failed state.
    return bool(file);
}

// RGBA with straight alpha, 4 channels, whatever the decoder gave.
TRasterImage ToRgba(const TRasterImage& image) {
    // The stride is tested as well as the channels, since padded rows would break the flat
    // indexing in MatchesReference.
    if (image.Channels == 4 && image.Stride == image.Width * 4)
        return image;
    TRasterImage out;
    out.Width = image.Width;
    out.Height = image.Height;
    out.Channels = 4;
    out.Stride = image.Width * 4;
    out.Pixels.resize(std::size_t(out.Stride) * std::size_t(out.Height));
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint8_t* in = &image.Pixels[std::size_t(y) * image.Stride + std::size_t(x) * image.Channels];
            uint8_t* o = &out.Pixels[std::size_t(y) * out.Stride + std::size_t(x) * 4];
            for (int c = 0; c < 3; ++c)
                o[c] = in[c];
            // A source without an alpha channel becomes fully opaque.
            o[3] = image.Channels == 4 ? in[3] : 255;
        }
    return out;
}

} // namespace

TRasterImage ReadPngFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TRasterImage image;
    // A missing file yields no bytes, so it ends in the same empty picture as one that cannot be
    // decoded.
    if (bytes.empty() || !RasterReadImage(bytes.data(), bytes.size(), image))
        return {};
    return ToRgba(image);
}

testing::AssertionResult MatchesReference(const TRasterImage& picture, const std::string& referencePath,
                                          const std::string& failureName) {
    const char* rebaseline = std::getenv("TOVIK_REBASELINE");
    // Only the exact value "1" counts; the null test comes first because a std::string must not be
    // built from a null pointer.
    if (rebaseline != nullptr && std::string(rebaseline) == "1") {
        if (!WritePngFile(referencePath, picture))
            return testing::AssertionFailure() << "cannot write " << referencePath;
        return testing::AssertionSuccess();
    }
    const TRasterImage reference = ReadPngFile(referencePath);
    if (reference.Width == 0)
        return testing::AssertionFailure()
               << "no reference picture at " << referencePath << " (TOVIK_REBASELINE=1 writes it)";
    const TRasterImage actual = ToRgba(picture);
    if (actual.Width != reference.Width || actual.Height != reference.Height)
        return testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height << ", reference "
                                           << reference.Width << "x" << reference.Height;
    // Copied for its size and layout only; the loop overwrites every pixel.
    TRasterImage diff = actual;
    std::size_t different = 0;
    int worst = 0;
    // Equal sizes and packed rows give both buffers the same length, so i is valid in each.
    for (std::size_t i = 0; i < actual.Pixels.size(); i += 4) {
        // The largest single channel decides, alpha included, not the sum: differences of 10 in
        // all four channels count as 10 and pass.
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(actual.Pixels[i + c]) - int(reference.Pixels[i + c])));
        worst = std::max(worst, largest);
        const bool off = largest > kChannelTolerance;
        different += off ? 1 : 0;
        // The difference picture: red where the pixels differ beyond the tolerance, grey elsewhere.
        const uint8_t grey = uint8_t(255 - std::min(255, largest * 4));
        // Grey darkens by 4 per level: no difference gives white, 10 gives 215 and the tolerated
        // maximum of 16 gives 191.
        diff.Pixels[i] = off ? 255 : grey;
        diff.Pixels[i + 1] = off ? 0 : grey;
        diff.Pixels[i + 2] = off ? 0 : grey;
        // Kept opaque so that differences show even where the rendering is transparent.
        diff.Pixels[i + 3] = 255;
    }
    const std::size_t count = actual.Pixels.size() / 4;
    if (double(different) <= kDifferentShare * double(count))
        return testing::AssertionSuccess();
    WritePngFile(failureName + ".actual.png", actual);
    WritePngFile(failureName + ".diff.png", diff);
    return testing::AssertionFailure() << different << " of " << count << " pixels differ from " << referencePath
                                       << " (largest channel difference " << worst << "); see " << failureName
                                       << ".actual.png and " << failureName << ".diff.png";
}
