// Named blocks of raw bytes that the program carries with it (logos, icons), standing in for the
// raw-data resources a macOS bundle has. The program registers its blocks at start-up; the engine
// looks them up by name when a document asks for an "@name" image. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Stores a copy of the bytes under the name, replacing a block of the same name.
void RegisterRcData(std::string_view name, std::vector<uint8_t> bytes);
// Forgets the block; an unknown name is ignored.
void UnregisterRcData(std::string_view name);
// The block's bytes, or null when no block has that name (names compare as exact bytes). The
// pointer stays valid until the block is replaced or forgotten.
const std::vector<uint8_t>* FindRcData(std::string_view name);
