/*
 * Writes a shell script that stands in front of ffprobe and talks to the test through files in one
 * folder. A run notes its start, polls for a gate file, runs ffprobe and notes its end; Open
 * creates the gate files, and Started and Ended read the notes back.
 */
#include "testsupport/watched_prober.h"

#include "testsupport/temp_dir.h"

#include <sys/stat.h>

namespace testsupport {

namespace {

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Text after the last newline is left out, so "a\nb" gives only "a".
    for (std::size_t end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at))
        lines.push_back(text.substr(at, end - at));
    return lines;
}

}  // namespace

WatchedProber::WatchedProber(const std::string& folder, bool open) : folder_(folder), script_(folder + "/prober")
{
    MakeDirs(folder_);
    // The file is the last argument ("file:PATH"); its notes are lines appended whole.
    WriteFile(script_,
              "#!/bin/sh\n"
              "for last in \"$@\"; do :; done\n"
              "name=${last##*/}\n"
              "notes='" +
                  folder_ +
                  "'\n"
                  "echo \"$name\" >> \"$notes/started\"\n"
                  "while [ ! -e \"$notes/open\" ] && [ ! -e \"$notes/open-$name\" ]; do sleep 0.01; done\n"
                  "ffprobe \"$@\"\n"
                  "status=$?\n"
                  "echo \"$name\" >> \"$notes/ended\"\n"
                  "exit $status\n");
    chmod(script_.c_str(), 0755);
    if (open)
        Open();
}

WatchedProber::~WatchedProber() { Open(); }

void WatchedProber::Open(const std::string& name) const
{
    // The script looks only at whether the file exists, so it is empty; it stays, which lets later
    // probes through too.
    WriteFile(folder_ + (name.empty() ? "/open" : "/open-" + name), "");
}

std::vector<std::string> WatchedProber::Started() const { return LinesOf(ReadFile(folder_ + "/started")); }

std::vector<std::string> WatchedProber::Ended() const { return LinesOf(ReadFile(folder_ + "/ended")); }

}  // namespace testsupport
