// The cells of a title set's title. Every chapter point starts a cell; a double-layer disc also
// needs a cell start on an ECC block boundary near the image's middle, where the layer breaks.
// Where dvdauthor puts a cell (at the first VOBU at or after its time) is known only once the
// title set is authored, and any VOBU lies on such a boundary with a chance of one in sixteen,
// so the title set that holds the middle gets many cells without a chapter, spread over a
// window around where the middle is expected: one of those after the middle is then on a
// boundary, as good as certainly. They add no chapter and no program, so what a viewer sees
// and skips through stays as it was.
#pragma once

#include "jobs/disc_plan.h"
#include "jobs/project_record.h"

#include <cstdint>
#include <string>
#include <vector>

// A program chain holds at most 255 cells; the chapters take at most 40 of them.
constexpr unsigned kMaxPgcCells = 255;
constexpr unsigned kLayerBreakCells = 200;
// The window around the expected middle: a share of the image, and at least this much play
// time. Cells in it lie at least kMinCellSpacingMs apart, about the length of a VOBU.
constexpr double kLayerBreakWindowShare = 0.08;
constexpr std::uint64_t kMinLayerBreakWindowMs = 200000;
constexpr std::uint64_t kMinCellSpacingMs = 500;
// A chapter's cell must hold a VOBU (at most a second long), or the authoring tool drops it
// with its chapter: no extra cell begins closer than this after a chapter point.
constexpr std::uint64_t kChapterCellGuardMs = 1500;

// The times (in ms of the title set as it plays on the disc, ascending) of the cells without a
// chapter that title set `index` gets for the layer break, none beyond what layer 0 holds.
// Empty on a single-layer disc, for a title set outside the window and for one whose length is
// not known.
std::vector<std::uint64_t> LayerBreakCellTimes(const ProjectRecord& record, const DiscPlan& plan, std::uint32_t index);

// The title's <vob> element for the stream on standard input, with a chapter at every point of
// `chapters` ("h:mm:ss,..."). Without `extraCellsMs` the chapter points are its attribute;
// otherwise every chapter point and every extra time starts a <cell>, each ending where the next
// begins, the extra ones without a chapter, at most kMaxPgcCells in all. Extra times on a
// chapter point or less than kChapterCellGuardMs after one are left out.
std::string TitleVobXml(const std::string& chapters, const std::vector<std::uint64_t>& extraCellsMs);

// dvdauthor's project for a title set without a menu: one title of TitleVobXml's cells, with the
// audio streams of `media` and the subpicture streams' lines and commands (see TitlesHead).
std::string PlainTitleSetXml(const std::string& chapters, const std::vector<std::uint64_t>& extraCellsMs,
                             const TitleMedia* media = nullptr, const std::string& subpictures = "",
                             const std::string& subpicturePre = "");
