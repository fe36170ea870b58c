// The windowed program: everything happens in RunVantrel; main only turns its outcome into the
// exit code (0 closed, 1 no cache found, 2 start-up failed).
#include "Vantrel.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        return RunVantrel(argc, argv) == rrClosed ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel: %s\n", e.what());
        return 2;
    }
}
