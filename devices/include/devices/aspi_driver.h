// The seam between the device scan and whatever answers SCSI requests: a driver receives the
// 192-byte request blocks exactly as the router builds them and answers them in place.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr std::size_t kSrbSize = 192;
constexpr std::size_t kAspiBufferSize = 65536;

// Request block layout (multi-byte fields little-endian).
namespace srb {
constexpr std::size_t kCommand = 0;
constexpr std::size_t kStatus = 1;
constexpr std::size_t kHostAdapter = 2;
constexpr std::size_t kFlags = 3;
constexpr std::size_t kTargetOrCount = 8;
constexpr std::size_t kLun = 9;
constexpr std::size_t kDeviceType = 10;
constexpr std::size_t kDataLength = 10;
constexpr std::size_t kSenseLength = 14;
constexpr std::size_t kDataPointer = 15;
constexpr std::size_t kCdbLength = 23;
constexpr std::size_t kCdb = 64;

constexpr unsigned char kHostAdapterInquiry = 0;
constexpr unsigned char kGetDeviceType = 1;
constexpr unsigned char kExecuteScsi = 2;
constexpr unsigned char kResetDevice = 4;

constexpr unsigned char kPostEvent = 0x01;

constexpr unsigned char kPending = 0;
constexpr unsigned char kDone = 1;
// Failure codes of our drivers; any value other than 0 and 1 is a failure.
constexpr unsigned char kCompletedWithError = 0x04;
constexpr unsigned char kInvalidCommand = 0x80;
constexpr unsigned char kInvalidHostAdapter = 0x81;
constexpr unsigned char kNoDevice = 0x82;
}  // namespace srb

// The completion event shared by the router and its driver. A driver that finishes a request
// after SendSrb has returned writes the block through Complete, under the same lock under
// which the router reads it, and thereby posts the event.
class CAspiEvent {
public:
    void Reset();
    void Post();
    // True when the event was posted within `milliseconds`.
    bool Wait(int milliseconds);
    template <class Write>
    void Complete(Write&& write)
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            write();
            posted_ = true;
        }
        changed_.notify_all();
    }
    // Reads one byte of a block that a driver may still complete.
    unsigned char ReadByte(const unsigned char* block, std::size_t offset);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool posted_ = false;
};

class CAspiDriver {
public:
    virtual ~CAspiDriver() = default;
    // Opens the router; false when there is none or no access.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Set-up requests. Each returns false when the call itself fails, else true with the
    // router's answer word in `answer`.
    virtual bool QueryVersion(std::uint16_t* answer) = 0;
    virtual bool RegisterEvent(CAspiEvent* event, std::uint16_t* answer) = 0;
    virtual bool RegisterBuffer(unsigned char* buffer, std::size_t size, std::uint16_t* answer) = 0;
    // Hands over a request block. The driver sets its status to 1 (done), to a failure code, or
    // leaves it 0 and completes it later through the registered event. Returns false when the
    // call itself fails.
    virtual bool SendSrb(unsigned char* block) = 0;
    // Withdraws a request still pending; once this returns, the driver no longer touches the
    // block or the data buffer for it.
    virtual void CancelSrb(unsigned char* block) = 0;
};
