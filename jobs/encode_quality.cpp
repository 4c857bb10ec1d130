#include "jobs/encode_quality.h"

#include <strings.h>

namespace {

constexpr const char* kNames[] = {"fast", "standard", "best"};

}  // namespace

bool ParseEncodeQuality(const char* text, EncodeQuality* quality)
{
    for (unsigned i = 0; i < 3; ++i)
        if (text != nullptr && strcasecmp(text, kNames[i]) == 0) {
            *quality = static_cast<EncodeQuality>(i);
            return true;
        }
    return false;
}

const char* EncodeQualityName(EncodeQuality quality) { return kNames[static_cast<unsigned>(quality)]; }

EncodeQuality SettingEncodeQuality(const char* setting)
{
    EncodeQuality quality = EncodeQuality::kStandard;
    ParseEncodeQuality(setting, &quality);
    return quality;
}

void AddEncoderOptions(ArgVector& args, EncodeQuality quality)
{
    // Two B-frames between the reference frames, the intra table made for MPEG-2's finer
    // coefficients, and a rate control that gives complex pictures more of the rate than
    // mpeg2video's default (0.5): a better picture at the same size in the same time, and
    // fewer poor frames where the picture gets hard.
    args.Add("-bf").Add("2").Add("-intra_vlc").Add("1").Add("-qcomp").Add("0.7");
    if (quality == EncodeQuality::kFast)
        return;
    // Each macroblock's mode chosen by its rate and distortion, and a wider motion search that
    // starts from the previous frame's vectors too: what follows a pan or a zoom.
    args.Add("-mbd").Add("rd").Add("-dia_size").Add("3").Add("-last_pred").Add("3");
    if (quality == EncodeQuality::kStandard)
        return;
    // Each block's coefficients chosen for their rate and distortion (once per candidate mode),
    // motion compared on transformed differences, both vectors of bidirectional blocks refined
    // and the zero vector tried: two to three times the work of the whole conversion.
    args.Add("-trellis").Add("1").Add("-cmp").Add("2").Add("-subcmp").Add("2").Add("-precmp").Add("2");
    args.Add("-bidir_refine").Add("4").Add("-mpv_flags").Add("+mv0");
}
