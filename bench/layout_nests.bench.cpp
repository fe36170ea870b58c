// How the layout of nested boxes grows with the depth of the nest. Each kind of box that lays its
// content out more than once to size itself (flex rows beside a wrappable item, flex columns,
// inline-blocks, floats, table cells, grids of auto-fit columns, absolutely positioned boxes) is
// nested 8, 16, 32 and 64 levels deep around a few words and an image, each level with a few words
// of its own, plain, with horizontal padding, with max-width:99% and with min-width:1%. One
// benchmark per kind and variant reports the layout time at each depth ("d8 ms" ... "d64 ms"), the
// peak heap the layout takes beyond the built page at 64 levels ("d64 KB"), and the worst factor
// over four times the depth (32 against 8, 64 against 16) of the time ("x4 time") and of that
// peak ("x4 heap"): linear growth is 4. Times are the thread's CPU time, the best of three
// layouts. A nest whose innermost image is laid out more than 20,000 times at one depth, or whose
// layout takes more than 5 s, is stopped there: the deeper depths are not tried and the factors
// report -1. The heap is not counted in the sanitizer build (0).
#include "FakeContainer.h"
#include "LayoutPage.h"
#include "ThreadTime.h"
#include "Tovik.Document.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <malloc.h>
#include <memory>
#include <string>

#if !defined(__SANITIZE_ADDRESS__)
// The bytes the heap holds are followed through every allocation on their way to glibc's allocator,
// with the highest count since the last reset.
namespace {
std::atomic<int64_t> g_heapBytes{0};
std::atomic<int64_t> g_heapPeak{0};

void Grow(void* block) {
    if (block == nullptr)
        return;
    const int64_t now = g_heapBytes.fetch_add(int64_t(malloc_usable_size(block))) + int64_t(malloc_usable_size(block));
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now))
        ;
}

void Shrink(void* block) {
    if (block != nullptr)
        g_heapBytes.fetch_sub(int64_t(malloc_usable_size(block)));
}
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* malloc(std::size_t size) noexcept {
    void* block = __libc_malloc(size);
    Grow(block);
    return block;
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    Grow(block);
    return block;
}
void* realloc(void* block, std::size_t size) noexcept {
    Shrink(block);
    void* moved = __libc_realloc(block, size);
    Grow(moved != nullptr ? moved : block);
    return moved;
}
void free(void* block) noexcept {
    Shrink(block);
    __libc_free(block);
}
}
#endif

namespace {

// The heap's highest count since the call, starting from what it holds now.
int64_t ResetHeapPeak() {
#if !defined(__SANITIZE_ADDRESS__)
    const int64_t now = g_heapBytes.load();
    g_heapPeak.store(now);
    return now;
#else
    return 0;
#endif
}

int64_t HeapPeak() {
#if !defined(__SANITIZE_ADDRESS__)
    return g_heapPeak.load();
#else
    return 0;
#endif
}

struct TKind {
    const char* Name;
    // The level's opening and closing markup; {} stands for the variant's declarations.
    const char* Open;
    const char* Close;
};

const TKind kKinds[] = {
    {"flex row", "<div style='display:flex{}'><div>a b</div><div>", "</div></div>"},
    {"flex column", "<div style='display:flex;flex-direction:column{}'><div>a b</div><div>", "</div></div>"},
    {"inline-block", "<div style='display:inline-block{}'>a b ", "</div>"},
    {"float", "<div style='float:left{}'>a b ", "</div>"},
    {"table cell", "<table><tr><td style='vertical-align:top{}'>a b ", "</td></tr></table>"},
    {"grid",
     "<div style='display:grid;grid-template-columns:repeat(auto-fit,minmax(min-content,1fr)){}'><div>a b</div><div>",
     "</div></div>"},
    {"absolute", "<div style='position:absolute{}'>a b ", "</div>"},
};

struct TVariant {
    const char* Name;
    const char* Style;
};

const TVariant kVariants[] = {
    {"plain", ""},
    {"padding", ";padding:0 50px"},
    {"max-width", ";max-width:99%"},
    {"min-width", ";min-width:1%"},
};

constexpr int kDepths[] = {8, 16, 32, 64};
constexpr int kImageLayoutLimit = 20000;
constexpr double kSecondsLimit = 5;

std::string Level(const char* markup, const char* style) {
    std::string text = markup;
    const std::size_t at = text.find("{}");
    if (at != std::string::npos)
        text.replace(at, 2, style);
    return text;
}

struct TNestLayout {
    double Seconds = 0;
    double HeapBytes = 0;
    bool Stopped = false;
};

TNestLayout LayOutNest(const TKind& kind, const TVariant& variant, int depth) {
    TFakeContainer container;
    container.ImageSizeCallLimit = kImageLayoutLimit;
    const std::string page = "<!DOCTYPE html><body style='margin:0'>" +
                             Nest(Level(kind.Open, variant.Style), kind.Close, depth, "x y z <img src=a.png>");
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(page, &container, "", "");
    TNestLayout result;
    for (int run = 0; run < 3; ++run) {
        container.ImageSizeCalls = 0;
        const int64_t before = ResetHeapPeak();
        const double start = ThreadSeconds();
        try {
            benchmark::DoNotOptimize(LayoutDocument(*document, 800));
        } catch (const std::exception&) {
            result.Stopped = true;
        }
        const double seconds = ThreadSeconds() - start;
        result.Seconds = run == 0 ? seconds : std::min(result.Seconds, seconds);
        result.HeapBytes = std::max(result.HeapBytes, double(HeapPeak() - before));
        if (result.Stopped || seconds > kSecondsLimit) {
            result.Stopped = true;
            break;
        }
    }
    return result;
}

void BM_Nest(benchmark::State& state, const TKind& kind, const TVariant& variant) {
    TovikInitialize();
    TNestLayout layouts[std::size(kDepths)];
    for (auto _ : state) {
        bool stopped = false;
        for (std::size_t i = 0; i < std::size(kDepths); ++i) {
            layouts[i] = stopped ? TNestLayout{0, 0, true} : LayOutNest(kind, variant, kDepths[i]);
            stopped = layouts[i].Stopped;
        }
    }
    const auto factor = [&](double TNestLayout::*field) {
        double worst = 0;
        for (std::size_t i = 2; i < std::size(kDepths); ++i) {
            if (layouts[i].Stopped)
                return -1.0;
            worst = std::max(worst, layouts[i].*field / std::max(layouts[i - 2].*field, 1e-9));
        }
        return worst;
    };
    for (std::size_t i = 0; i < std::size(kDepths); ++i)
        state.counters["d" + std::to_string(kDepths[i]) + " ms"] = layouts[i].Stopped ? -1 : layouts[i].Seconds * 1000;
    state.counters["d64 KB"] = layouts[std::size(kDepths) - 1].HeapBytes / 1024;
    state.counters["x4 time"] = factor(&TNestLayout::Seconds);
    state.counters["x4 heap"] = factor(&TNestLayout::HeapBytes);
}

const bool g_registered = [] {
    for (const TKind& kind : kKinds)
        for (const TVariant& variant : kVariants)
            benchmark::RegisterBenchmark((std::string("nest/") + kind.Name + "/" + variant.Name).c_str(), BM_Nest, kind,
                                         variant)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    return true;
}();

} // namespace
