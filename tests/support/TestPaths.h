// Where the tests find the shared public conformance vectors.
#pragma once

#include <string>

// The folder of the public conformance vectors (html5lib-tests, css-parsing-tests), or an empty
// string when it is not there; tests skip with a message then.
std::string TestDataDir();
