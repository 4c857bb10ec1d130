// Probing title sets several at a time, and keeping what each probe found for as long as its
// file stays as it was, so that adding a file again or checking it before a creation does not
// start the prober again.
#pragma once

#include "jobs/title_media.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a probe is kept for: the first file as it was just before it was probed. Another size,
// another modification time (to the nanosecond) or another file under the same name (a copy
// renamed over it) is probed again.
struct ProbedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    bool operator==(const ProbedFile&) const = default;
};

// False when `path` cannot be looked at (it is then probed, and the probe says why).
bool IdentifyProbedFile(const char* path, ProbedFile* file);

// The probes of this process, by prober and path. Every member may be called from any thread.
class ProbeCache {
public:
    explicit ProbeCache(std::size_t capacity = 4096) : capacity_(capacity) {}

    // As ProbeTitleSet, but an earlier successful probe of the same file, unchanged since, by the
    // same prober is given without running the prober. A failed probe is not kept: the next
    // call tries again.
    bool Probe(const char* probe, const char* path, TitleMedia* media, std::string* error);

    void Clear();
    std::size_t Size() const;

    // The one the front ends and the create job share.
    static ProbeCache& Shared();

private:
    struct Kept {
        ProbedFile file;
        TitleMedia media;
        std::uint64_t age;  // when it was kept: the oldest makes room once the cache is full
    };

    mutable std::mutex mutex_;
    std::map<std::string, Kept> kept_;
    std::uint64_t clock_ = 0;
    std::size_t capacity_;
};

// What examining one title set gave, as ExamineTitleSet reports it.
struct TitleExam {
    bool ok = false;
    bool probeFailed = false;  // when not ok: the prober refused the file, rather than its files being unreadable
    TitleMedia media{};
    std::string error;
};

// How many probes run at once: as many as the process may use processors, at most 16 (each is
// mostly process start-up and file reading, so more than the cores gains nothing).
unsigned ProbeParallelism();

// Examines each of `files` as ExamineTitleSet does (through the shared cache), up to `parallel`
// of them at once. The results are in the order of `files`, one for each.
std::vector<TitleExam> ExamineTitleSets(const char* probe, const std::vector<std::string>& files,
                                        unsigned parallel = ProbeParallelism());

// Examines title sets on threads of its own, for a front end that must not wait for the
// prober. Each result goes to `done`, on one of those threads, with the ticket it was asked
// with; results come as the probes end, not in the order asked.
class ProbeQueue {
public:
    using Done = std::function<void(std::uint64_t ticket, TitleExam exam)>;

    explicit ProbeQueue(Done done, unsigned parallel = ProbeParallelism());
    // Drops what has not started and waits for the probes that run, whose results still go to
    // `done`; none is given once this returns.
    ~ProbeQueue();

    ProbeQueue(const ProbeQueue&) = delete;
    ProbeQueue& operator=(const ProbeQueue&) = delete;

    void Submit(std::uint64_t ticket, const char* probe, const char* path);

private:
    struct Work {
        std::uint64_t ticket;
        std::string probe;
        std::string path;
    };

    void Serve();

    Done done_;
    unsigned parallel_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> work_;
    std::vector<std::thread> threads_;
    unsigned idle_ = 0;
    bool stopping_ = false;
};
