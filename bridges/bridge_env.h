// Where the bridges find the drive and the burning tools. Every name can be changed in the
// environment, so a user can point at other tools and tests at fake ones and fixture trees.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "bridges/disc_verify.h"
#include "tool_process.h"
#include "track_pump.h"

const char* SysfsRoot();   // BURNDECK_SYSFS_ROOT, default /sys
const char* DeviceRoot();  // BURNDECK_DEV_ROOT, default /dev

const char* GrowisofsProgram();  // BURNDECK_GROWISOFS
const char* MediainfoProgram();  // BURNDECK_DVDRW_MEDIAINFO
const char* FormatProgram();     // BURNDECK_DVDRW_FORMAT
const char* CdrskinProgram();    // BURNDECK_CDRSKIN

// Runs a tool with its input on the null device and hands every line it prints to `sink`:
// its standard output, and its standard error too when `withErrors` (else the error goes
// where the bridge's own goes). Returns false when the tool could not be started (errno kept).
bool RunToolLines(const ArgVector& args, bool withErrors, LineSink& sink, ChildEnd* exit);

// Feeds a tool's messages to a line splitter while a track is pumped, and the track to
// `record`, if any, for the read-back.
class SplittingListener : public TrackPump::Listener {
public:
    explicit SplittingListener(LineSink& sink, TrackRecord* record = nullptr)
        : splitter_(sink, kBridgeLines), record_(record)
    {}
    void ToolOutput(const char* data, std::size_t size) override { splitter_.Feed(data, size); }
    void Passed(const unsigned char* data, std::size_t size) override
    {
        if (record_ != nullptr)
            record_->Feed(data, size);
    }
    void Finish() { splitter_.Finish(); }

private:
    LineSplitter splitter_;
    TrackRecord* record_;
};

// Seconds since an arbitrary start that never jumps.
double MonotonicSeconds();
