// A prober for tests that must see when and how often title sets are probed: a script that
// notes the name of every file it is asked about, waits until the test opens its gate, and then
// runs the real ffprobe with the same arguments.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class WatchedProber {
public:
    // Writes the script and its notes into `folder` (made when missing). With `open` the gate
    // stands open from the start.
    explicit WatchedProber(const std::string& folder, bool open = true);
    // Opens the gate, so that no probe still waiting holds up the test's end.
    ~WatchedProber();
    WatchedProber(const WatchedProber&) = delete;
    WatchedProber& operator=(const WatchedProber&) = delete;

    // What the prober setting names.
    const std::string& Path() const { return script_; }
    // Lets the probe of the file named `name` (its last path component) go on; with no name,
    // every probe, now and later.
    void Open(const std::string& name = "") const;
    // The names of the files probed, in the order their probes started or ended.
    std::vector<std::string> Started() const;
    std::vector<std::string> Ended() const;

private:
    std::string folder_;
    std::string script_;
};

}  // namespace testsupport
