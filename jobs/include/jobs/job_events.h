// What the job engine tells its front end while it works: the observer of job events. The
// engine calls it from its worker thread (Ask also from the thread that asks the engine to
// start, abort or close) and relies on each call having taken effect when it returns. The
// engine decides nothing about pages, boxes or sounds: a front end shows the events as it
// sees fit (the main window turns pages and opens boxes, a console prints lines).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "jobs/progress_row.h"

// What a log text is. Every kind is one line for the user's log, as it stands.
enum class LogKind {
    kToolLine,    // a line an outside tool printed, passed on as it came
    kOwnMessage,  // the engine's own message ("DECK: Checking ...")
    kError,       // the engine's own message about something that went wrong ("DECK: ... !")
};

// How an action or a run ended: aborted by the user (also when a step failed meanwhile),
// failed when any step failed or could not be done, else done.
enum class RunOutcome { kDone, kFailed, kAborted };

// The Yes/No questions the engine asks.
enum class Question {
    kStartRun,       // "Start selected action now ?"
    kAbortRun,       // "Abort current action now ?"
    kQuitDuringRun,  // "There are action in progress.\nDo you really want to quit ?"
    kInsertDisc,     // "Insert a writable DVD into %s", the drive's name (Retry / Cancel)
};

// The question's text, as a front end shows it; that of a waiting question is a format whose
// "%s" is its detail (WaitQuestion).
const char* QuestionText(Question question);

// A question that waits for something outside the program, such as a disc in the drive. It
// shows its kind's text with `detail` in it (WaitQuestionText) and answers itself: while it is
// up, the front end calls `settled` every second or so, and once that returns true the
// question ends as if the user had chosen to go on.
struct WaitQuestion {
    Question kind;
    const char* detail;
    std::function<bool()> settled;
};

// The waiting question's text: `format` (QuestionText of its kind, or a translation of that)
// with its detail.
std::string WaitQuestionText(const WaitQuestion& question, const char* format);

// How a waiting question ended: go on (the user's Retry, or settled), cancel, or nobody was
// there to ask (the engine goes on as if it had not asked).
enum class WaitAnswer { kGoOn, kCancel, kNobodyToAsk };

class JobEvents {
public:
    virtual ~JobEvents() = default;

    // A run begins on the worker thread; `actionText` names what was chosen. The first event of
    // every run, before anything is logged.
    virtual void RunStarted(const char* actionText) = 0;
    // The actions running now (action bits) have changed: one of them begins.
    virtual void ActionsRunning(std::uint32_t actions) = 0;
    // One log line (at most 3071 characters); the buffer may be reused after the call.
    virtual void Log(LogKind kind, const char* text) = 0;
    // A row's position, 0..99 (99 = full, above 99 keeps it), and its status text (null keeps it).
    virtual void Progress(Row row, unsigned percent, const char* text) = 0;
    // The row is drawn as failed (or as usual again); its position stays.
    virtual void RowFailed(Row row, bool failed) = 0;
    // The row's step was aborted: it is drawn as aborted where it stopped, until a run starts.
    virtual void RowAborted(Row) {}
    // The whole run's progress, 0..99: it only grows during a run, while the rows restart with
    // each step (see jobs/run_progress.h).
    virtual void RunProgress(unsigned) {}
    // A Yes/No question (its text: QuestionText); true only for Yes.
    virtual bool Ask(Question question) = 0;
    // A waiting question; by default a front end has nobody to ask.
    virtual WaitAnswer AskWaiting(const WaitQuestion&) { return WaitAnswer::kNobodyToAsk; }
    // Something the user must acknowledge before the run goes on; the call returns when he has.
    virtual void Problem(const char* text) = 0;
    // The last event of every run: no run is going any more and no tool of the run is left.
    // `status` reads "<action text>: done" and the like.
    virtual void RunEnded(RunOutcome outcome, const char* status) = 0;
};
