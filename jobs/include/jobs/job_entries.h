// The jobs that the actions run, for callers that run one alone. Each reports through the
// engine, traces its name with whether its tools ran ("CreateDVDFiles: 1") and returns how it
// ended.
#pragma once

#include "jobs/job_events.h"

#include <functional>

class JobEngine;

constexpr unsigned kPrepareBlank = 1;
constexpr unsigned kPrepareFormat = 2;

// Every title set through the repair tool into the authoring tool, then the table of contents,
// into the prepared folder `target`.
RunOutcome CreateDVDFiles(JobEngine& engine, const char* target);
// The same into `target` for the folder `folder` it ends up in (named when it is ready);
// `finish`, when given, runs once every step has succeeded, before the row shows how the job
// ended, and decides whether it succeeded (the creation puts the new structure in place).
RunOutcome CreateDVDFiles(JobEngine& engine, const char* target, const char* folder,
                          const std::function<bool()>& finish);
// Writes the folder `target` to the disc with the recorder in use (UseDVDDAO), with the drive
// locked by the caller.
RunOutcome BurnDVDFiles(JobEngine& engine, const char* target);
RunOutcome BurnDVDFilesRecord(JobEngine& engine, const char* target);
RunOutcome BurnDVDFilesRecord2(JobEngine& engine, const char* target);
// Writes the folder `target` as a DVD-Video image to `target`.iso.
RunOutcome CreateIsoImage(JobEngine& engine, const char* target);
// mode kPrepareBlank or kPrepareFormat, with the recorder in use.
RunOutcome PrepareMedia(JobEngine& engine, unsigned mode);
