/*
 * Polls the recording drive until it stops loading, then asks for a disc while it reports none or
 * an open tray. Going on polls again, so a disc just inserted gets time to load. Only a cancelled
 * question yields false.
 */
#include "jobs/disc_wait.h"

#include "devices/cdrom_drive.h"
#include "jobs/job_engine.h"

#include <chrono>
#include <thread>

namespace {

bool Empty(DriveStatus status) { return status == DriveStatus::kNoDisc || status == DriveStatus::kTrayOpen; }

// The drive's status once it has finished loading a disc, or has taken too long to; a run
// whose actions were dropped meanwhile (burndeck-cli's Ctrl+C) stops waiting.
DriveStatus LoadedStatus(JobEngine& engine, char letter)
{
    DriveStatus status = QueryDriveStatus(letter);
    // Only the sleeps count towards the limit: 30000 ms in steps of 500 allows at most 60 of them.
    for (unsigned waited = 0; status == DriveStatus::kNotReady && waited < kDiscLoadWaitMs; waited += kDiscLoadPollMs) {
        if (engine.Run().ActionsLeft() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDiscLoadPollMs));
        status = QueryDriveStatus(letter);
    }
    return status;
}

}  // namespace

bool WaitForDisc(JobEngine& engine)
{
    const char letter = engine.Record().DrvLetter[0];
    char drive[300];
    if (letter == '\0' || !CdDriveName(letter, drive, sizeof drive))
        return true;
    DriveStatus status = LoadedStatus(engine, letter);
    // A drive still at kNotReady after the full wait is not empty either, so the run goes on.
    if (!Empty(status))
        return true;
    engine.LogLine("DECK: Waiting for a writable DVD in %s ...", drive);
    const WaitQuestion question{Question::kInsertDisc, drive, [letter] { return !Empty(QueryDriveStatus(letter)); }};
    while (Empty(status)) {
        switch (engine.AskWaiting(question)) {
        case WaitAnswer::kCancel: return false;
        case WaitAnswer::kNobodyToAsk: return true;
        // Leaves the switch, not the loop: the fresh status below decides whether to ask again.
        case WaitAnswer::kGoOn: break;
        }
        status = LoadedStatus(engine, letter);
    }
    return true;
}
