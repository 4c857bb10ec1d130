// Converting a title set that is not DVD-ready with ffmpeg: the picture's shape on the disc,
// ffmpeg's arguments for a pass, and its progress lines turned into the first row's percent
// and time left.
#pragma once

#include "jobs/disc_plan.h"
#include "jobs/encode_quality.h"
#include "jobs/subtitles.h"
#include "jobs/title_media.h"
#include "process/arg_vector.h"

#include <chrono>
#include <cstdint>

class JobEngine;
class ProgressBoard;

struct PictureShape {
    std::uint32_t frameWidth = 720, frameHeight = 576;  // the DVD frame
    std::uint32_t width = 0, height = 0;                // the scaled picture inside it, centred
    bool wide = false;                                  // 16:9, else 4:3
    bool interlaced = false;                            // fields kept as they come
    bool topFirst = true;
    bool deinterlace = false;  // interlaced at a field rate the standard does not have
};

PictureShape ShapeFor(const TitleMedia& media, TvStandard standard);

// ffmpeg's arguments for `path`, every audio stream mapped in the source's order (the same in
// both passes): `pass` 0 is a single pass writing the program stream to its
// standard output; 1 the analysing pass (nothing written but `passLog`), 2 the pass after it.
// `quality` sets the encoder's effort, the same in both passes. `subpictures`, when given, are
// muxed as the title set's subpicture streams.
ArgVector ConvertArguments(const char* ffmpeg, const char* path, const TitleMedia& media, TvStandard standard,
                           const VideoRate& rate, int pass, const char* passLog,
                           EncodeQuality quality = EncodeQuality::kStandard,
                           const SubpictureMux* subpictures = nullptr);

// ffmpeg's arguments for a DVD-ready title set that is not authored as it is: its video copied
// into a DVD multiplex on standard output with every audio stream in the source's order, each
// copied or converted to stereo AC-3 as PlanAudio says for a disc of `standard`.
ArgVector RemuxArguments(const char* ffmpeg, const char* path, const TitleMedia& media, TvStandard standard);

// ffmpeg's "-progress" lines ("out_time_us=1520000", "progress=continue", ...). Line is true for
// such a line, and moves the first row: `first` to `last` percent over the title set's length,
// with the time left.
class ConversionProgress {
public:
    // The title set is `path`, number `index` (from 0) of `count`.
    ConversionProgress(JobEngine& engine, std::uint64_t durationMs, const char* path, unsigned index, unsigned count);
    void SetPass(unsigned first, unsigned last);
    // Shows the percent and time left as title set `slot` of `board` instead of on the row.
    void ShowOn(ProgressBoard* board, unsigned slot)
    {
        board_ = board;
        slot_ = slot;
    }
    bool Line(const char* line);

private:
    JobEngine& engine_;
    std::uint64_t durationMs_;
    const char* path_;
    unsigned index_, count_;
    unsigned first_ = 0, last_ = 99;
    int shown_ = -1;
    ProgressBoard* board_ = nullptr;
    unsigned slot_ = 0;
    std::chrono::steady_clock::time_point start_;
};
