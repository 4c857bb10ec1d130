// A FIFO for tests of code that must never wait on one. The partner plays the FIFO's other end
// on a thread of its own: as the writer it opens and closes its end over and over, so a reader
// stuck in open() gets in and reads the end at once; as the reader it holds its end open from
// the start and drops what comes. Code that would wait forever for a partner then goes on, and
// its test fails by its assertions instead of hanging.
//
//   testsupport::FifoPartner fifo(dir / "BURNDECK.INI", testsupport::FifoPartner::kWriter);
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FifoPartner {
public:
    enum Side { kWriter, kReader };  // the end the partner plays

    // Makes the FIFO at `path` (mode 0600, its folder must exist) and starts playing `side`.
    FifoPartner(const std::string& path, Side side);
    // Stops playing; the FIFO stays where it is.
    ~FifoPartner();
    FifoPartner(const FifoPartner&) = delete;
    FifoPartner& operator=(const FifoPartner&) = delete;

    // Whether the FIFO could be made.
    bool Made() const { return made_; }

private:
    void Play(Side side);

    std::string path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread player_;
};

}  // namespace testsupport
