// The main of the windowed program's tests: the program's resources are registered once before
// any test runs, as the program does at start-up.
#include "VantrelResources.h"

#include <glibmm/init.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Glib::init();
    RegisterVantrelResources();
    return RUN_ALL_TESTS();
}
