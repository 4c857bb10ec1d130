// The subtitles of a title set that is converted: planned, and the text ones drawn into
// subpicture streams the conversion muxes.
#pragma once

#include "jobs/scratch_folder.h"
#include "jobs/step_runner.h"
#include "jobs/subtitles.h"
#include "jobs/title_media.h"

#include <cstdint>
#include <string>
#include <vector>

class JobEngine;
struct ProjectRecord;

// How the source's times meet the disc's: film played at 25 frames on PAL runs faster (24/25),
// 24 frames slowed to 23.976 for NTSC slower; 1 otherwise.
double SubtitleTimeScale(const TitleMedia& media, TvStandard standard);

// Where a bitmap subtitle canvas lands in the disc's frame: scaled and placed as the picture
// is when it is the picture's size (bars included), else as a picture of its own proportions.
struct CanvasPlacement {
    std::uint32_t width = 0, height = 0, x = 0, y = 0;
};
CanvasPlacement PlaceCanvas(const TitleMedia& media, TvStandard standard, std::uint32_t canvasWidth,
                            std::uint32_t canvasHeight);

// The subtitle files of title set `index`: those beside its file, then those named for it.
std::vector<SubtitleFile> TitleSubtitleFiles(const ProjectRecord& record, std::uint32_t index);

// The subpicture streams title set `index` gets when it is converted for a disc of `standard`;
// `skipped`, when given, gets a line for each subtitle left out.
std::vector<SubpictureTrack> PlanTitleSubpictures(const ProjectRecord& record, std::uint32_t index, TvStandard standard,
                                                  std::vector<std::string>* skipped);

// Plans title set `index`'s subpicture streams into `mux` and draws its text subtitles into
// files of `folder`, each tool a step Abort ends. Failed, the reason logged, when a tool failed
// or did not start or a file could not be written.
StepOutcome PrepareSubpictures(JobEngine& engine, std::uint32_t index, TvStandard standard, const ScratchFolder& folder,
                               SubpictureMux* mux);
