// The program's version number, as the legacy toolbox, servers and clients read it.
#pragma once

#include <cstdint>

constexpr uint32_t kZqProgramVersion = 0xF0011705;
