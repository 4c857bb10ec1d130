// Shared parts of the fake burning tools. The fakes print the real tools' formats, record
// every call in $FAKE_BURNER_DIR/calls.log (tool name and arguments, tab-separated) and the
// bytes they receive in $FAKE_BURNER_DIR/<tool>.data.
//   FAKE_BURNER_MEDIA  blank-dvdr, blank-dvdplusr, blank-dvdplusr-dl, appendable-dvdplusr, full-dvdr,
//                      dvdplusrw, cdr or none (default blank-dvdplusr)
//   FAKE_BURNER_FAIL   names of tools that fail at once with their own complaint
//   FAKE_BURNER_DIE    names of tools that kill themselves half-way through their work
//   FAKE_BURNER_SIGNAL the signal they kill themselves with (default SIGKILL)
#pragma once

#include <cstdint>
#include <cstdio>

enum class FakeMedia {
    kBlankDvdR,
    kBlankDvdPlusR,
    kBlankDvdPlusRDl,
    kAppendableDvdPlusR,
    kFullDvdR,
    kDvdPlusRw,
    kCdR,
    kNone
};

constexpr std::uint64_t kFakeDvdBlocks = 2295104;
constexpr std::uint64_t kFakeDoubleLayerBlocks = 4173824;

FakeMedia CurrentMedia();
// Appends the call to calls.log; exits with 99 when FAKE_BURNER_DIR is not set.
void RecordCall(const char* tool, int argc, char** argv);
// Appends a line of its own to calls.log, e.g. that a tool finished its work.
void RecordEvent(const char* text);
// Writes the process id to $FAKE_BURNER_DIR/<tool>.pid, for tests that watch the process.
void WritePid(const char* tool);
bool ToolListed(const char* variable, const char* tool);
inline bool ShouldFail(const char* tool) { return ToolListed("FAKE_BURNER_FAIL", tool); }
inline bool ShouldDie(const char* tool) { return ToolListed("FAKE_BURNER_DIE", tool); }
// Opens $FAKE_BURNER_DIR/<tool>.data for appending.
FILE* OpenData(const char* tool);
[[noreturn]] void Die();
