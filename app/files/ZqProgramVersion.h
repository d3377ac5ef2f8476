// The program's version number, as the legacy toolbox, servers and clients read it.
#pragma once

#include <cstdint>

constexpr uint32_t kZqProgramVersion = 0xF0011705;
// The same number as the structures' version range reads it: its low 16 bits.
constexpr uint16_t progvers = uint16_t(kZqProgramVersion & 0xFFFF);
