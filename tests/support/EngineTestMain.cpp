// The main of the engine's test programs: the engine's tables are built once before any test
// runs and freed after the last.
#include "Tovik.Init.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TovikInitialize();
    const int result = RUN_ALL_TESTS();
    TovikFinalize();
    return result;
}
