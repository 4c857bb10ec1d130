/*
 * Learns what media files hold by running a prober, and spares needless repeats. ProbeCache::Probe
 * stores a result with the file's stamp and reuses it while the stamp stays the same.
 * ExamineTitleSets works through a whole list and returns once it is done, while ProbeQueue takes
 * files one by one and hands each result to a callback on its own threads. Both of these go
 * through Examine.
 */
#include "jobs/title_probes.h"

#include "jobs/media_probe.h"
#include "jobs/parallel_jobs.h"
#include "jobs/title_check.h"

#include <algorithm>
#include <atomic>
#include <sys/stat.h>

namespace {

constexpr unsigned kMostProbesAtOnce = 16;

// The prober's path and the file's, apart: neither holds a NUL.
std::string KeyOf(const char* probe, const char* path)
{
    std::string key(probe);
    key += '\0';
    key += path;
    return key;
}

}  // namespace

// Anything but a regular file gives false and leaves *file as it was. stat follows symbolic links,
// so a link gets the stamp of its target.
bool IdentifyProbedFile(const char* path, ProbedFile* file)
{
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    file->device = static_cast<std::uint64_t>(info.st_dev);
    file->inode = static_cast<std::uint64_t>(info.st_ino);
    file->bytes = static_cast<std::int64_t>(info.st_size);
    file->seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    file->nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return true;
}

bool ProbeCache::Probe(const char* probe, const char* path, TitleMedia* media, std::string* error)
{
    // Looked at before the probe: a file that changes while it is probed differs next time.
    ProbedFile before;
    const bool known = IdentifyProbedFile(path, &before);
    const std::string key = KeyOf(probe, path);
    if (known) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = kept_.find(key);
        if (found != kept_.end() && found->second.file == before) {
            *media = found->second.media;
            return true;
        }
    }
    // The prober runs without the lock, so that probes of other files run meanwhile.
    if (!ProbeTitleSet(probe, path, media, error))
        return false;
    // Without a stamp a later change could not be noticed, so nothing is kept. Zero capacity must
    // leave here too: the eviction below would erase from an empty map.
    if (!known || capacity_ == 0)
        return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= capacity_ && kept_.find(key) == kept_.end()) {
        // A hit does not renew the age, so the entry stored longest ago goes. With room for two, A
        // and then B stored and A read again, storing C still drops A.
        auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                       [](const auto& a, const auto& b) { return a.second.age < b.second.age; });
        kept_.erase(oldest);
    }
    kept_[key] = Kept{before, *media, ++clock_};
    return true;
}

void ProbeCache::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.clear();
}

std::size_t ProbeCache::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

ProbeCache& ProbeCache::Shared()
{
    static ProbeCache cache;
    return cache;
}

unsigned ProbeParallelism() { return std::clamp(UsableCores(), 1u, kMostProbesAtOnce); }

namespace {

TitleExam Examine(const char* probe, const char* path)
{
    TitleExam exam;
    exam.ok = ExamineTitleSet(probe, path, &exam.media, &exam.error, &exam.probeFailed);
    return exam;
}

}  // namespace

std::vector<TitleExam> ExamineTitleSets(const char* probe, const std::vector<std::string>& files, unsigned parallel)
{
    // Each slot is written only by the thread that drew its index, so the results need no lock and
    // keep the order of files.
    std::vector<TitleExam> exams(files.size());
    std::atomic<std::size_t> next{0};
    auto serve = [&] {
        for (std::size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1))
            exams[i] = Examine(probe, files[i].c_str());
    };
    // Without a prober nothing waits on a tool: the files are only stamped, here.
    const std::size_t threads = probe[0] == '\0' ? 0 : std::min<std::size_t>(std::max(parallel, 1u), files.size());
    std::vector<std::thread> helpers;
    // The calling thread serves too, hence one helper fewer. With threads at 0 the subtraction
    // would wrap to a huge number.
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(serve);
    serve();
    for (std::thread& helper : helpers)
        helper.join();
    return exams;
}

// At least one, or Submit would never start a thread and the work would lie there.
ProbeQueue::ProbeQueue(Done done, unsigned parallel) : done_(std::move(done)), parallel_(std::max(parallel, 1u)) {}

// Work not yet begun is dropped, but running probes are waited for and still report through done_.
// The callback must not destroy the queue, as a thread cannot join itself.
ProbeQueue::~ProbeQueue()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        work_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ProbeQueue::Submit(std::uint64_t ticket, const char* probe, const char* path)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_.push_back(Work{ticket, probe, path});
        // Threads are started as the work needs them and then wait for more.
        if (work_.size() > idle_ && threads_.size() < parallel_)
            threads_.emplace_back(&ProbeQueue::Serve, this);
    }
    wake_.notify_one();
}

void ProbeQueue::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        --idle_;
        if (stopping_)
            return;
        Work work = std::move(work_.front());
        work_.pop_front();
        // Unlocked, done_ may call Submit itself. Several threads can be in done_ at once, and
        // results may arrive out of order.
        lock.unlock();
        TitleExam exam = Examine(work.probe.c_str(), work.path.c_str());
        done_(work.ticket, std::move(exam));
        lock.lock();
    }
}
