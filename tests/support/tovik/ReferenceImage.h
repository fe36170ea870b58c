// Reference pictures for what only pixels show: a rendering is compared with a committed PNG within
// a tolerance, so that a one-level difference of antialiasing passes and a misplaced or wrongly
// coloured shape fails. On failure the rendering and a difference picture are written into the
// current folder (the test's build folder) and named in the message. With TOVIK_REBASELINE=1 in the
// environment the rendering replaces the reference instead; look at every rewritten file before
// committing it.
#pragma once

#include "Platform.Raster.h"

#include <gtest/gtest.h>

#include <string>

// A PNG file's picture as 8-bit RGBA with straight alpha; empty (Width 0) when it cannot be read.
TRasterImage ReadPngFile(const std::string& path);

// Compares the picture (RGBA, 4 channels) with the PNG at referencePath: the sizes must match, and
// at most 0.5% of the pixels may differ by more than 16 in some channel. failureName names the
// files written on failure.
testing::AssertionResult MatchesReference(const TRasterImage& picture, const std::string& referencePath,
                                          const std::string& failureName);
