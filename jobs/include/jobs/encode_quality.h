// How much time the conversion's MPEG-2 encoder spends on each picture. Every choice gives a
// title set of the same size, within the same rate caps and group-of-pictures length; a slower
// one gives a better picture at that size.
#pragma once

#include "process/arg_vector.h"

#include <cstdint>

enum class EncodeQuality : std::uint8_t { kFast, kStandard, kBest };

// "fast", "standard" or "best", in any case; false for anything else.
bool ParseEncodeQuality(const char* text, EncodeQuality* quality);
const char* EncodeQualityName(EncodeQuality quality);
// The EncodeQuality setting's choice: standard when it is empty or names none.
EncodeQuality SettingEncodeQuality(const char* setting);

// The encoder's options for `quality`, given after -target's (which leaves mpeg2video without
// B-frames) and the same in both passes.
void AddEncoderOptions(ArgVector& args, EncodeQuality quality);
