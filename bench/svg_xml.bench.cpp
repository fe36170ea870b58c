// The SVG XML reader on a generated SVG-like document of about 1 MiB (groups, paths with long
// data, gradients, text with references, comments and a CDATA style sheet), and the sniffing of
// SVG text and data.
#include "Tovik.Html.h"
#include "Tovik.SimpleXml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the same text on every call, since nothing in it is random, so timings of different runs
// compare like with like.
std::string SvgDocument() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- generated for the benchmark -->\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                       "width=\"800\" height=\"600\" viewBox=\"0 0 800 600\">\n"
                       "  <style><![CDATA[ .a { fill: #336699; stroke: none } ]]></style>\n";
    // The size is tested before each group, so the text ends with a whole group: it passes
    // 1,048,576 bytes by less than one group, plus the closing tag.
    for (int i = 0; text.size() < (1 << 20); ++i) {
        const std::string n = std::to_string(i);
        // The number keeps ids distinct and ties each path to its own gradient: in group 7 the
        // path's fill is url(#grad7).
        text += "  <g id=\"group" + n + "\" transform=\"translate(" + n +
                ", 10) scale(1.5)\" class=\"a\">\n"
                "    <linearGradient id=\"grad" +
                n +
                "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
                "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
                "</linearGradient>\n"
                "    <path d=\"M 10 10 L 20 20 C 30 30 40 40 50 50 Q 60 60 70 70 A 5 5 0 0 1 80 80 Z\" "
                "fill=\"url(#grad" +
                n +
                ")\" stroke-width=\"2\"/>\n"
                "    <rect x=\"1\" y=\"2\" width=\"30\" height=\"40\" rx=\"3\"/>\n"
                "    <!-- item " +
                n +
                " -->\n"
                "    <text x=\"5\" y=\"15\">Item " +
                n +
                " &amp; more &#x2014; <tspan dy=\"1\">caf&#233;</tspan></text>\n"
                "    <use xlink:href=\"#group0\" x=\"3\"/>\n"
                "  </g>\n";
    }
    return text + "</svg>\n";
}

void BM_TovikParseXml(benchmark::State& state) {
    // Built ahead of the loop, so that generating the text is not timed.
    const std::string text = SvgDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikParseXml(text));
    // Bytes over all iterations, read after the loop when the count is final; the library turns
    // them into a rate.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TovikParseXml)->Unit(benchmark::kMillisecond);

// Both checks run in each iteration, so the reported time is their sum. The text opens with an XML
// declaration and a comment, which stand before the svg tag.
void BM_TovikIsLikelySvg(benchmark::State& state) {
    const std::string text = SvgDocument();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TovikIsLikelySvg(text));
        benchmark::DoNotOptimize(TovikDataLooksLikeSvg(text.data(), static_cast<int32_t>(text.size())));
    }
}
BENCHMARK(BM_TovikIsLikelySvg);

} // namespace
