// Test helpers over the recording SVG renderer: render a document and compare the calls it
// recorded.
#pragma once

#include "RecordingSvgRenderer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The calls of rendering the document, from a fresh renderer.
std::vector<std::string> RenderSvgCalls(std::string_view text);

// Call lines compared word by word, numbers within 0.001 of each other (so that expectations can
// be written with a few decimals).
testing::AssertionResult CallsMatch(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

// The number of calls that begin with prefix.
std::size_t CountCalls(const std::vector<std::string>& calls, std::string_view prefix);
