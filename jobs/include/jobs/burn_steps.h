// What the two recorders' burn actions share: the run around the job (the file structure
// checked, the drive locked), measuring the image, and the writing step that streams the
// image from the image builder into the recorder.
#pragma once

#include "jobs/action.h"
#include "jobs/job_events.h"
#include "jobs/step_runner.h"
#include "process/arg_vector.h"

#include <string>

class JobEngine;

class BurnAction : public Action {
public:
    // Burns the project folder when it holds VIDEO_TS/VIDEO_TS.IFO, once the drive has a disc
    // (WaitForDisc; cancelled: aborted), with the drive locked; the medium is redetermined
    // afterwards unless the disc is ejected.
    RunOutcome Run(JobEngine& engine, const char* target) override;

protected:
    // The job proper (BurnDVDFilesRecord or BurnDVDFilesRecord2).
    virtual RunOutcome Burn(JobEngine& engine, const char* target) = 0;
};

// Locks the recording drive by its letter, if one is set, and traces the handle; -1 for none.
int LockRecorderDrive(const ProjectRecord& record);

// The volume label of the image and of every burnt disc: the project name in ISO 9660
// d-characters (A-Z, 0-9, _), lower case raised, every other character (a UTF-8 sequence
// counts as one) as "_", cut to 32 characters.
std::string VolumeLabel(const char* projectName);

// The image builder with the options every run of it shares: a DVD-Video image labelled with
// the project name. The size query and the image itself must agree on them.
ArgVector ImageBuilderArgs(const ProjectRecord& record);

// The image's size in 2048-byte blocks, as the image builder measures it; 0 when unknown
// (logged).
unsigned long long MeasureTrack(JobEngine& engine, const char* target);

// The image builder streams into `recorder`, which gets `ejectOption` when the disc is to be
// ejected and reads the track from its standard input; the recorder's messages come on handle
// `recorderMessages` (1 or 2), the image builder's on its standard error. A disc that does not
// read back as written fails the step, whatever the recorder's exit.
StepOutcome RunWriting(JobEngine& engine, ArgVector recorder, const char* ejectOption, int recorderMessages,
                       const char* target);

// A message line of the image builder (or of the first recorder, whose lines share its pipe):
// progress lines shown, not logged; the others logged, "Path table size" (the image is
// complete) showing "Finalizing...".
void ImageBuilderLine(JobEngine& engine, const char* line);

// Ends a burn job on its writing step: the row ends as the step did, or is emptied when nothing
// was written (a default StepOutcome: the job stopped before writing); then the trace.
RunOutcome EndBurn(JobEngine& engine, const StepOutcome& writing);
