// Probing a title set's first file with ffprobe: whether it holds video at all, its length,
// picture, rate, aspect, interlacing and audio, and whether it is already DVD-ready.
#pragma once

#include "jobs/title_media.h"

#include <cstddef>
#include <string>

// Reads ffprobe's "-of default" output (sections in brackets, key=value lines) of the first
// video stream that is not a cover picture, every audio stream (up to a title set's eight), the
// chapters and the container. False, with `media` not probed, when there is no such video
// stream or no length.
bool ParseProbeOutput(const std::string& text, TitleMedia* media);

// Runs `probe` (ffprobe) on `path` and parses its answer. False with `error` holding ffprobe's
// own reason, when it gave one, when the file is no video it can read.
bool ProbeTitleSet(const char* probe, const char* path, TitleMedia* media, std::string* error);

// "1:02:03": a length in milliseconds as hours, minutes and seconds, rounded to the second.
void FormatLength(std::uint64_t durationMs, char* buffer, std::size_t size);
