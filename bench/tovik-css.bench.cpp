// The CSS tokenizer and parser on large style sheets, in bytes of CSS per second: tokenizing alone,
// tokenizing plus splitting into rules, and tokenizing plus parsing into rules and declarations (as
// tovik-css-parse counts them). Two
// corpora, each repeated to about 1 MiB: "doc", the CSS files under /usr/share/doc of this machine
// concatenated (real-world sheets; skipped where there are none), and "sample", a style sheet of the
// usual shape kept here so that the figures can be compared between machines.
#include "../tools/CssParseCounts.h"
#include "Tovik.CssParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Least corpus size in bytes, 1,048,576. Whole copies of the text are appended until this is
// reached, so a corpus is normally somewhat larger.
constexpr std::size_t kCorpusSize = 1 << 20;

// The raw string needs its own delimiter: the print rule below contains a closing parenthesis
// followed by a double quote, which would end a plain raw string early. Backslashes, as in the
// content of .note::before, reach the tokenizer untouched. Any edit to this sheet changes the
// "sample" figures, so they can no longer be compared with those taken before it.
const char* const kSampleSheet = R"css(/* Layout and typography of a documentation site. */
:root {
  --accent: #0b6bcb;
  --accent-dark: rgb(8 80 152);
  --text: #1f2328;
  --muted: hsl(210 9% 45%);
  --radius: 6px;
  --font-body: "Source Sans 3", -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif;
}

*, *::before, *::after { box-sizing: border-box; }

html { font-size: 100%; -webkit-text-size-adjust: 100%; scroll-padding-top: 4rem; }

body {
  margin: 0;
  font: 400 1rem/1.6 var(--font-body);
  color: var(--text);
  background: #fff url("../img/noise.png") repeat;
}

a { color: var(--accent); text-decoration: none; }
a:hover, a:focus-visible { color: var(--accent-dark); text-decoration: underline; }

h1, h2, h3, h4 { margin: 1.5em 0 .5em; line-height: 1.25; font-weight: 600; }
h1 { font-size: 2.25rem; letter-spacing: -0.02em; }
h2 { font-size: 1.75rem; border-bottom: 1px solid #d0d7de; padding-bottom: .3em; }

.site-header {
  position: sticky;
  top: 0;
  z-index: 10;
  display: flex;
  align-items: center;
  justify-content: space-between;
  height: 3.5rem;
  padding: 0 max(1rem, calc((100vw - 72rem) / 2));
  background: linear-gradient(180deg, rgba(255, 255, 255, .98) 0%, rgba(255, 255, 255, .9) 100%);
  box-shadow: 0 1px 0 rgba(31, 35, 40, .08), 0 2px 8px -4px rgba(31, 35, 40, .2);
}

.site-header nav > ul { display: flex; gap: 1.25rem; list-style: none; margin: 0; padding: 0; }
.site-header nav a[aria-current="page"] { font-weight: 600; border-bottom: 2px solid currentColor; }

.layout {
  display: grid;
  grid-template-columns: minmax(12rem, 16rem) minmax(0, 1fr) 14rem;
  grid-template-areas: "nav main toc";
  gap: 2rem;
  max-width: 72rem;
  margin: 0 auto;
}

.sidebar { grid-area: nav; font-size: .9375rem; }
.sidebar li.active > a { color: var(--text); font-weight: 600; }
.toc { grid-area: toc; position: sticky; top: 4.5rem; max-height: calc(100vh - 5rem); overflow: auto; }

pre, code, kbd { font-family: "JetBrains Mono", ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; }
pre {
  padding: 1rem 1.25rem;
  overflow-x: auto;
  border-radius: var(--radius);
  background-color: #f6f8fa;
  tab-size: 4;
}
:not(pre) > code { padding: .15em .35em; border-radius: 4px; background: rgba(175, 184, 193, .2); font-size: 85%; }

table { border-collapse: collapse; width: 100%; margin: 1rem 0; }
th, td { padding: 6px 13px; border: 1px solid #d0d7de; text-align: left; }
tr:nth-child(2n) { background-color: #f6f8fa; }

.button {
  display: inline-flex;
  align-items: center;
  padding: .375rem 1rem;
  border: 1px solid transparent;
  border-radius: var(--radius);
  color: #fff !important;
  background-color: var(--accent);
  transition: background-color .15s ease-in-out, box-shadow .15s ease-in-out;
}
.button:hover { background-color: var(--accent-dark); }
.button:disabled, .button.is-disabled { opacity: .65; pointer-events: none; }

.note::before { content: "\2139\FE0F  Note"; display: block; font-weight: 700; }
.icon-search { background-image: url(data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=); }

@media (max-width: 960px) {
  .layout { grid-template-columns: 1fr; grid-template-areas: "main"; }
  .sidebar, .toc { display: none; }
}

@media print {
  .site-header, .sidebar, .toc { display: none !important; }
  a[href^="http"]::after { content: " (" attr(href) ")"; }
}

@font-face {
  font-family: "Source Sans 3";
  src: url("../fonts/SourceSans3.woff2") format("woff2"), url(../fonts/SourceSans3.woff) format("woff");
  font-display: swap;
}

@keyframes fade-in { from { opacity: 0; transform: translateY(4px); } to { opacity: 1; transform: none; } }
)css";

// Appends whole copies, so no sheet is cut off in the middle of a rule. A text of 300,000 bytes is
// taken four times and gives 1,200,000 bytes; one of 3,000,000 bytes is taken once, in full. The
// text must not be empty, because the loop would then never reach its end; Corpus checks this for
// the doc sheets.
std::string RepeatToCorpusSize(const std::string& text) {
    std::string corpus;
    // The last copy starts below kCorpusSize and adds at most text.size() bytes, so this
    // reservation covers the whole loop and the string never has to grow.
    corpus.reserve(kCorpusSize + text.size());
    while (corpus.size() < kCorpusSize)
        corpus += text;
    return corpus;
}

// The CSS files under /usr/share/doc in path order, concatenated; empty when there are none.
std::string DocSheets() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With an error code the iterator does not throw: a missing or unreadable root sets ec, and
    // the loop ends with no files.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The extension is compared first, so other entries need no file status, and the
        // comparison is case-sensitive. A directory whose name ends in .css is left out. An error
        // stored in ec here does not stop the walk, because increment overwrites ec before the
        // loop condition reads it.
        if (it->path().extension() == ".css" && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same corpus on every run over the same
    // files.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) {
        // A file that cannot be opened adds no text, only the line feed below.
        std::ifstream in(file, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Keeps the last token of one sheet from running into the first of the next. It also means
        // the result is empty only when no file was found at all.
        text += '\n';
    }
    return text;
}

// Both corpora are built on the first call, whichever is asked for, and live until the program
// ends, so the returned reference stays valid. The benchmarks call this before their timed loops,
// which keeps the file reading and copying out of the figures. 0 selects doc, any other value
// sample.
const std::string& Corpus(int64_t which) {
    // An empty result must bypass RepeatToCorpusSize, which would not return for an empty text.
    // The empty corpus is what makes SetUp skip the benchmark.
    static const std::string doc = [] {
        const std::string sheets = DocSheets();
        return sheets.empty() ? std::string() : RepeatToCorpusSize(sheets);
    }();
    static const std::string sample = RepeatToCorpusSize(kSampleSheet);
    return which == 0 ? doc : sample;
}

// Has to run before the timed loop. After SkipWithError the caller carries on, but its loop body
// runs zero times, so the benchmarks need no early return. The label depends on the same argument
// that Corpus was given.
void SetUp(benchmark::State& state, const std::string& corpus) {
    TovikInitialize();
    state.SetLabel(state.range(0) == 0 ? "doc" : "sample");
    if (corpus.empty())
        state.SkipWithError("no CSS files under /usr/share/doc");
}

// Baseline for the two benchmarks below, which both include tokenizing. Handing the size to
// DoNotOptimize keeps the compiler from dropping the call as unused.
void BM_TovikCssTokenize(benchmark::State& state) {
    const std::string& corpus = Corpus(state.range(0));
    SetUp(state, corpus);
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikCssTokenize(corpus).size());
    // Uses the real corpus size rather than kCorpusSize, since the corpus overshoots by up to one
    // copy of the text.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
// Registers two runs, read back as state.range(0): 0 for doc and 1 for sample.
BENCHMARK(BM_TovikCssTokenize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Tokenizing and splitting into rules only (the style sheet entry point), blocks left unread.
void BM_TovikCssTokenizeAndParseRules(benchmark::State& state) {
    const std::string& corpus = Corpus(state.range(0));
    SetUp(state, corpus);
    // The tokens are made anew in each iteration, so the cost of splitting alone is the difference
    // from BM_TovikCssTokenize with the same argument.
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikCssParseStylesheet(TovikCssTokenize(corpus), true).size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_TovikCssTokenizeAndParseRules)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// CountCssParse is given the raw text, so tokenizing is part of its time here too. Only the
// declaration count is used, to keep the call alive.
void BM_TovikCssTokenizeAndParse(benchmark::State& state) {
    const std::string& corpus = Corpus(state.range(0));
    SetUp(state, corpus);
    for (auto _ : state)
        benchmark::DoNotOptimize(CountCssParse(corpus).Declarations);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_TovikCssTokenizeAndParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
