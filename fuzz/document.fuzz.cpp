// Fuzz target of the document layer: HTML built into a document (elements, the cascade of the
// master sheet, author sheets from style elements and from linked sheets, which are served from the
// input's tail after its first NUL byte, computed styles and the render tree with table repair),
// then a hover restyle, a rebuild, two render-tree rebuilds and destruction (see DocumentWorkout.h
// for the invariants checked). It defends against crashes, memory errors and leaks when elements,
// generated content and anonymous boxes are made, dropped and rebuilt, and against a rebuild that
// does not give the same tree again.
#include "DocumentWorkout.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorkOutDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
