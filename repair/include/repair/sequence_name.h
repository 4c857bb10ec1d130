// The title file sequence rule: VTS_01_1.VOB, VTS_01_2.VOB, ... or TRACK01.MPG, TRACK02.MPG, ...
// Shared by vobmend (to read a split title as one stream) and burndeck (to add up its size).
#pragma once

#include <cstddef>

// Forms the name of the member `step` places after `name` in its title file sequence.
// Writes it to `out` (which may be `name` itself) and returns 1; returns 0 when `name`
// has no running number, the new number does not fit the field, or `out` is too small,
// and then fills all `outSize` bytes of `out` with zeros.
int NextSequenceName(const char* name, char* out, std::size_t outSize, int step);
