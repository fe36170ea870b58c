// The console program's command-line arguments as UTF-8 text. On this system arguments, paths and
// output are UTF-8 bytes already, so start-up only keeps the arguments; it runs before any other
// unit of the program looks at them.
#pragma once

#include <string>

// Keeps the program's arguments; main calls it first.
void InitArguments(int argc, char** argv);

// The number of arguments after the program name.
int ArgCount();

// Argument index (1-based) as UTF-8 text; an index out of range raises std::out_of_range.
std::string ArgText(int index);
