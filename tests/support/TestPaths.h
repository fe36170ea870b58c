// Where the tests find their data: the shared public conformance vectors and the project's own
// small fixtures.
#pragma once

#include <string>

// The folder of the public conformance vectors (html5lib-tests, css-parsing-tests), or an empty
// string when it is not there; tests skip with a message then.
std::string TestDataDir();

// The folder of the project's own fixtures (tests/fixtures).
std::string FixturesDir();
