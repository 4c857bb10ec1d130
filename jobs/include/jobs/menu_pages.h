// The title menu's pages drawn at once. Each page is a chain of steps that must run in order (its
// button pictures, then the page drawn into spumux, then a 16:9 page's letterbox buttons), but
// the pages need nothing of each other: several chains run side by side through the step runner's
// StepGroup, each step in a lane of the engine's tools, so Abort and quitting reach every tool.
#pragma once

#include "jobs/step_runner.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class JobEngine;

// A page drawing takes about one core (ffmpeg decoding its thumbnails and encoding the page, then
// spumux) and, with six title sets open at once, about 150 MiB for DVD-sized title files; this
// leaves room for larger pictures.
constexpr std::uint64_t kMiBPerMenuPage = 256;

// How many of `pages` pages are drawn at once on a machine of `cores` usable cores and
// `availableMiB` of memory available: one a core, one per kMiBPerMenuPage, at most the step
// group's lanes, at least one. `wanted`, when not 0, is the number asked for instead of the
// machine's share (still within the lanes and the pages).
unsigned MenuPagesAtOnce(std::size_t pages, unsigned wanted, unsigned cores, std::uint64_t availableMiB);
// The same for this machine and the ParallelJobs setting `parallelJobs` (0: the machine's
// share; 1: one page after another); BURNDECK_MENU_PAGES in the environment, a number from 1,
// asks for that many instead.
unsigned MenuPagesAtOnce(std::size_t pages, std::uint32_t parallelJobs);

// One page's steps, in the order they run.
struct MenuPageSteps {
    std::vector<Step> steps;
};

// Runs every page's steps, at most `atOnce` pages at a time, pages started in their order. A
// step's message lines reach `lines(page)`'s sink together once the step's tools are over, so a
// page's messages are never torn apart by another's. `pageDone(count)` is called whenever one more
// page has finished all its steps. The first step that fails or is aborted ends the other pages'
// tools (which end quietly) and gives the outcome; an Abort that found no tool registered (between
// two steps) stops the pages too.
StepOutcome RunMenuPages(JobEngine& engine, const std::vector<MenuPageSteps>& pages, unsigned atOnce,
                         const std::function<StepSink&(std::size_t page)>& lines,
                         const std::function<void(std::size_t done)>& pageDone);
