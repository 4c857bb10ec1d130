// Allocation units to whole MiB, shared by the free-space query and its tests.
#pragma once

#include <cstdint>

// Whole MiB in `units` allocation units of `unitSize` bytes, rounded down and computed
// without overflow; larger than 32 bits gives 0xFFFFFFFF. False for a unit size of 0.
bool UnitsToMiB(std::uint64_t unitSize, std::uint64_t units, std::uint32_t* mib);
