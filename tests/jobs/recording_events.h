// A JobEvents that records every event as one text, for the tests to compare.
#pragma once

#include "jobs/job_events.h"

#include <condition_variable>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingEvents : public JobEvents {
public:
    void RunStarted(const char* actionText) override { Add(std::string("started:") + actionText); }
    void ActionsRunning(std::uint32_t actions) override { Add("running:" + std::to_string(actions)); }
    void Log(LogKind kind, const char* text) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            kinds_.emplace_back(kind, text);
        }
        Add(std::string("log:") + text);
    }
    void Progress(Row row, unsigned percent, const char* text) override
    {
        const std::string bar = std::to_string(static_cast<int>(row));
        Add("bar" + bar + ":" + std::to_string(percent));
        if (text != nullptr)
            Add("text" + bar + ":" + text);
    }
    void RowFailed(Row row, bool failed) override
    {
        Add("bar" + std::to_string(static_cast<int>(row)) + (failed ? ":failed" : ":ok"));
    }
    void RowAborted(Row row) override { Add("bar" + std::to_string(static_cast<int>(row)) + ":aborted"); }
    void RunProgress(unsigned percent) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        runPercents_.push_back(percent);
    }
    std::vector<unsigned> RunPercents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return runPercents_;
    }
    bool Ask(Question question) override
    {
        Add(std::string("ask:") + QuestionText(question));
        if (whileAsking)
            whileAsking();  // what happens while the user reads the question
        return answerYes;
    }
    // A waiting question, recorded as "wait:" and its text. While it is up it asks `settled`
    // up to `waitPolls` times, as a front end polls, and goes on ("wait:settled") once that says
    // so; else the next of `waitAnswers` is the user's answer (none left: Cancel).
    WaitAnswer AskWaiting(const WaitQuestion& question) override
    {
        Add("wait:" + WaitQuestionText(question, QuestionText(question.kind)));
        for (int poll = 0; poll < waitPolls; ++poll)
            if (question.settled()) {
                Add("wait:settled");
                return WaitAnswer::kGoOn;
            }
        if (waitAnswers.empty())
            return WaitAnswer::kCancel;
        const WaitAnswer answer = waitAnswers.front();
        waitAnswers.erase(waitAnswers.begin());
        return answer;
    }
    void Problem(const char* text) override { Add(std::string("problem:") + text); }
    void RunEnded(RunOutcome outcome, const char* status) override
    {
        Add(std::string("ended:") +
            (outcome == RunOutcome::kDone         ? "done"
                 : outcome == RunOutcome::kFailed ? "failed"
                                                  : "aborted"));
        Add(std::string("status:") + status);
    }

    // The kind the log line `text` came with; kToolLine when it was not logged.
    LogKind KindOf(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // If the same text was logged twice, the kind of the first one is returned, even after
        // Clear, which leaves kinds_ as it is.
        for (const auto& [kind, logged] : kinds_)
            if (logged == text)
                return kind;
        return LogKind::kToolLine;
    }

    std::vector<std::string> Events()
    {
        // Returns a copy, so callers can walk the list unlocked while the job goes on adding.
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The events that begin with `prefix`, the prefix cut off.
    std::vector<std::string> With(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> Logs() { return With("log:"); }
    // What bar `bar` (0: creation, 1: burning) and its status text were given, in order.
    std::vector<std::string> BarEvents(int bar)
    {
        // The colon ends the number, so bar 1 does not match "bar10:". Unlike With, the events
        // keep their prefix.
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
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    // Waits (generously) until some event satisfies `match`.
    bool WaitFor(const std::function<bool(const std::string&)>& match, int seconds = 60)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The search starts with events already recorded, so one that came before the call counts.
        // To wait for a repeat, call Clear first. `match` runs under the lock and must not call
        // back into this object; a timeout gives false.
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
        // The text must equal the whole event, and has to be set before the event is reported.
        std::lock_guard<std::mutex> lock(mutex_);
        holdAt_ = event;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holdAt_.clear();
        }
        changed_.notify_all();
    }

    bool answerYes = true;
    std::function<void()> whileAsking;
    int waitPolls = 0;
    std::vector<WaitAnswer> waitAnswers;

private:
    void Add(std::string event)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Decided before the move below, which may leave `event` empty.
        bool hold = !holdAt_.empty() && event == holdAt_;
        events_.push_back(std::move(event));
        // Waiters are told before this thread stops, so a test can see the event it is held at.
        // The wait gives up the mutex, so other threads can go on recording.
        changed_.notify_all();
        // The thread that reports the event waits here until Release.
        if (hold)
            changed_.wait(lock, [&] { return holdAt_.empty(); });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<unsigned> runPercents_;
    std::vector<std::pair<LogKind, std::string>> kinds_;
    std::string holdAt_;
};
