// A DeckUi that records every call as one text event, for the tests to compare.
#pragma once

#include "jobs/deck_ui.h"

#include <condition_variable>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Calls that change the UI end in Add, which stores one text for each under mutex_; the worker's
// thread reports while the test's thread reads copies or waits. The public flags and the hook
// script the answers, and are set without a lock, so set them before the worker can read them.
class RecordingUi : public DeckUi {
public:
    // The two page queries are answered from the flags and leave no event, so expected lists do
    // not depend on how often the code asks.
    bool HasLogPage() override { return logPage; }
    bool HasProgressPage() override { return progressPage; }
    void AddLine(const char* text) override { Add(std::string("log:") + text); }
    void ClearLines() override { Add("clear"); }
    void SetProgress(int bar, unsigned position) override
    {
        // Position 50 on bar 1 becomes "bar1:50". The failed mark uses the same "bar1:" start, so
        // With("bar1:") returns numbers and "failed" or "ok" mixed, in the order they came.
        Add("bar" + std::to_string(bar) + ":" + std::to_string(position));
    }
    void SetProgressText(int bar, const char* text) override
    {
        Add("text" + std::to_string(bar) + ":" + text);
    }
    void SetProgressFailed(int bar, bool failed) override
    {
        Add("bar" + std::to_string(bar) + (failed ? ":failed" : ":ok"));
    }
    void RefreshProgressPage() override { Add("refresh"); }
    void TurnToPage(int page) override { Add("page:" + std::to_string(page)); }
    void SetPageStatus(int page, const char* text) override
    {
        Add("status" + std::to_string(page) + ":" + text);
    }
    void ErrorBox(const char* caption, const char* text) override
    {
        // Caption and text are joined by a colon, so a test checks both with one comparison.
        Add(std::string("error:") + caption + ":" + text);
    }
    bool QuestionBox(const char* caption, const char* text) override
    {
        // Recorded first, so that a test waiting on another thread sees the question while it is
        // still open. The hook then runs without the lock, and answerYes is read last.
        Add(std::string("question:") + caption + ":" + text);
        if (whileAsking)
            whileAsking();   // what happens while the user reads the question
        return answerYes;
    }
    void Alarm(int kind) override { Add("alarm:" + std::to_string(kind)); }
    void RunEnded(RunOutcome outcome) override
    {
        Add(std::string("ended:") + (outcome == RunOutcome::kDone     ? "done"
                                     : outcome == RunOutcome::kFailed ? "failed"
                                                                      : "aborted"));
    }
    // The begin and end calls are recorded like the rest, so their place around a worker's other
    // events can be compared.
    void BeginWorkerThread() override { Add("queue:begin"); }
    void EndWorkerThread() override { Add("queue:end"); }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The events that begin with `prefix`, the prefix cut off.
    std::vector<std::string> With(const std::string& prefix)
    {
        std::vector<std::string> out;
        // Works on the copy from Events, so the lock is not held while the texts are cut. An event
        // shorter than the prefix does not match.
        for (const std::string& e : Events())
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> Logs() { return With("log:"); }
    // What bar `bar` (0: creation, 1: burning) and its status text were given, in order.
    std::vector<std::string> BarEvents(int bar)
    {
        const std::string value = "bar" + std::to_string(bar) + ":";
        const std::string text = "text" + std::to_string(bar) + ":";
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.compare(0, value.size(), value) == 0 || e.compare(0, text.size(), text) == 0)
                out.push_back(e);
        return out;
    }
    std::string LastText(int bar)
    {
        std::vector<std::string> texts = With("text" + std::to_string(bar) + ":");
        return texts.empty() ? std::string("<none>") : texts.back();
    }
    bool Contains(const std::string& event)
    {
        for (const std::string& e : Events())
            if (e == event)
                return true;
        return false;
    }
    void Clear()
    {
        // Forgets the events but not a pending HoldAt, which still stops the next thread that
        // reports its text.
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    // Waits (generously) until some event satisfies `match`.
    bool WaitFor(const std::function<bool(const std::string&)>& match, int seconds = 60)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is checked before the first wait, so an event from before the call ends it
        // at once. `match` is called with the mutex held and must not use this object's methods.
        return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (const std::string& e : events_)
                if (match(e))
                    return true;
            return false;
        });
    }

    // The thread that reports `event` next is held there until Release; WaitFor sees the event.
    void HoldAt(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty text holds nobody, because Add takes an empty holdAt_ as no hold.
        holdAt_ = event;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holdAt_.clear();
        }
        // Notifies after the inner scope has freed the mutex, so the held thread can take it at
        // once and go on.
        changed_.notify_all();
    }

    bool logPage = true;
    bool progressPage = true;
    bool answerYes = true;
    std::function<void()> whileAsking;

private:
    void Add(std::string event)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Must be worked out before the push, which moves the text away.
        bool hold = !holdAt_.empty() && event == holdAt_;
        events_.push_back(std::move(event));
        // The event is stored and announced before the thread stops, so WaitFor returns while it
        // is held. The wait ends once holdAt_ is empty; a new HoldAt set before the thread wakes
        // would keep it there.
        changed_.notify_all();
        // The thread that reports the event waits here until Release.
        if (hold)
            changed_.wait(lock, [&] { return holdAt_.empty(); });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::string holdAt_;
};
