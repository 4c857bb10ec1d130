// Moves a track of an announced size from the bridge's input into a tool's input, while
// the tool's messages are read, so that neither side can stall the other.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PumpResult {
    kComplete,     // exactly the announced bytes, then the end of the input
    kShortInput,   // the input ended before the announced size
    kExcessInput,  // the input goes on past the announced size
    kToolStopped,  // the tool stopped reading before the track was complete
    kInputError,   // reading the input failed
};

class TrackPump {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Bytes of the tool's messages, in the order they came.
        virtual void ToolOutput(const char* data, std::size_t size) = 0;
        // Bytes of the track as they are read, up to the announced size, in order.
        virtual void Passed(const unsigned char* data, std::size_t size)
        {
            (void)data;
            (void)size;
        }
        // The count of bytes handed to the tool so far.
        virtual void Forwarded(std::uint64_t bytes) { (void)bytes; }
    };

    // `toolInput` is made non-blocking; `toolOutput` may be -1 when nothing is read.
    TrackPump(int input, int toolInput, int toolOutput, std::uint64_t trackBytes, Listener& listener);

    // Forwards the track. The tool's input stays open; the caller closes it after a complete
    // track, or stops the tool first so that a broken track is never finished.
    PumpResult Forward();
    // Reads the tool's messages until it closes its end.
    void Drain();

    std::uint64_t ForwardedBytes() const { return forwarded_; }
    // The errno of a failed read or wait, for kInputError.
    int InputError() const { return inputError_; }

private:
    static constexpr std::size_t kBufferSize = 65536;
    bool ReadToolOutput();
    int ReadInput();   // 1 data, 0 end of input, -1 error
    bool WriteTool();  // false when the tool no longer reads

    int input_;
    int toolInput_;
    int toolOutput_;
    std::uint64_t trackBytes_;
    Listener& listener_;
    std::uint64_t forwarded_ = 0;
    std::size_t pending_ = 0;
    std::size_t pendingAt_ = 0;
    bool excess_ = false;
    int inputError_ = 0;
    unsigned char buffer_[kBufferSize];
};
