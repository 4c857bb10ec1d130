/*
 * Plays a scripted driver with made-up devices, so that the router can be run without hardware.
 * SendSrb records the request, lets Decide work out an answer and a timing, and either applies the
 * answer at once or leaves the block pending. A late answer comes from its own thread, which
 * sleeps, checks that the block is still in pending_ and completes it through the event. mutex_
 * guards the driver's lists, counters and registrations; it is held while the event is posted, so
 * code holding the event's lock must not call into the driver.
 */
#include "devices/aspi_scripted.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Fields carry no terminator: "ACME" in a width of 8 is followed by four spaces or four zero
// bytes, and longer text is cut. The vector must already reach offset + width.
void PutPadded(std::vector<unsigned char>& data, std::size_t offset, const char* text, std::size_t width,
               bool zeroPadded)
{
    const std::size_t length = std::min(std::strlen(text), width);
    std::memset(data.data() + offset, zeroPadded ? 0 : ' ', width);
    std::memcpy(data.data() + offset, text, length);
}

std::uint32_t LittleEndian32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
        static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

CScriptedAspiDriver::CScriptedAspiDriver(ScriptedSetup setup) : setup_(setup) {}

// The threads use this object, and destroying a thread that was not joined would end the program.
CScriptedAspiDriver::~CScriptedAspiDriver() { JoinLateAnswers(); }

void CScriptedAspiDriver::AddDevice(const ScriptedDevice& device)
{
    std::lock_guard<std::mutex> guard(mutex_);
    devices_.push_back({device, 0, 0});
}

bool CScriptedAspiDriver::Open()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (setup_.openFails)
        return false;
    open_ = true;
    ++opens_;
    return true;
}

void CScriptedAspiDriver::Close()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = false;
        ++closes_;
        // Threads still sleeping will find their block missing and leave without touching it.
        pending_.clear();  // nothing answers after the router is gone
    }
    // Joined without mutex_, which the threads need in order to finish; holding it here would
    // deadlock. Close can therefore take as long as the scripted delay. Event and buffer are
    // forgotten after the last thread has ended.
    JoinLateAnswers();
    std::lock_guard<std::mutex> guard(mutex_);
    event_ = nullptr;
    buffer_ = nullptr;
}

bool CScriptedAspiDriver::QueryVersion(std::uint16_t* answer)
{
    if (setup_.versionCallFails)
        return false;
    *answer = setup_.versionWord;
    return true;
}

// The pointer is stored even if the scripted answer is a refusal; the router then closes the
// driver, which clears it.
bool CScriptedAspiDriver::RegisterEvent(CAspiEvent* event, std::uint16_t* answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    event_ = event;
    *answer = setup_.eventAnswer;
    return true;
}

bool CScriptedAspiDriver::RegisterBuffer(unsigned char* buffer, std::size_t size, std::uint16_t* answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    buffer_ = buffer;
    bufferSize_ = size;
    *answer = setup_.bufferAnswer;
    return true;
}

// Expects mutex_ to be held. The first match wins if a device was added twice, and the pointer is
// good until devices_ next grows.
CScriptedAspiDriver::DeviceState* CScriptedAspiDriver::Find(const unsigned char* block)
{
    for (DeviceState& state : devices_) {
        const ScriptedDevice& d = state.device;
        if (d.hostAdapter == block[srb::kHostAdapter] && d.target == block[srb::kTargetOrCount] &&
            d.lun == block[srb::kLun])
            return &state;
    }
    return nullptr;
}

void CScriptedAspiDriver::AnswerInquiry(DeviceState& state, const unsigned char* block, Answer* answer)
{
    const unsigned char* cdb = block + srb::kCdb;
    const ScriptedDevice& d = state.device;
    const bool wellFormed = block[srb::kCdbLength] == 6 && cdb[0] == 0x12 &&
        cdb[1] == static_cast<unsigned char>(d.lun << 5) && cdb[2] == 0 && cdb[3] == 0 && cdb[5] == 0;
    // The order matters: a malformed request fails without being counted. With failedInquiries at
    // 1, the first well-formed request sees 0 < 1 and fails, the second sees 1 < 1 and is
    // answered, which is just what the router's second attempt needs.
    if (!wellFormed || state.inquiries++ < d.failedInquiries) {
        answer->status = srb::kCompletedWithError;
        return;
    }
    std::vector<unsigned char> data(36, 0);
    data[0] = d.type;
    data[1] = 0x80;  // removable
    // Counts the bytes after this one: 36 - 5 = 31.
    data[4] = 31;    // additional length
    PutPadded(data, 8, d.vendor, 8, d.zeroPadded);
    PutPadded(data, 16, d.product, 16, d.zeroPadded);
    PutPadded(data, 32, d.revision, 4, d.zeroPadded);
    // The shortest limit wins: an inquiryLength of 20 against 36 allowed by the command leaves the
    // vendor and the first four product characters.
    const std::size_t length =
        std::min({static_cast<std::size_t>(d.inquiryLength), static_cast<std::size_t>(cdb[4]),
                  static_cast<std::size_t>(LittleEndian32(block + srb::kDataLength)), data.size()});
    data.resize(length);
    answer->data = std::move(data);
    answer->status = srb::kDone;
}

// Fills in the answer without changing the block. The adapter count comes first because that
// request names no adapter to check; after it, a bad adapter is reported before a missing device.
ScriptedTiming CScriptedAspiDriver::Decide(const unsigned char* block, Answer* answer)
{
    const unsigned char command = block[srb::kCommand];
    if (command == srb::kHostAdapterInquiry) {
        answer->hostAdapters = static_cast<unsigned char>(setup_.hostAdapters);
        answer->status = srb::kDone;
        return ScriptedTiming::kAtOnce;
    }
    if (block[srb::kHostAdapter] >= setup_.hostAdapters) {
        answer->status = srb::kInvalidHostAdapter;
        return ScriptedTiming::kAtOnce;
    }
    DeviceState* state = Find(block);
    if (!state) {
        answer->status = srb::kNoDevice;
        return ScriptedTiming::kAtOnce;
    }
    switch (command) {
    case srb::kGetDeviceType:
        answer->deviceType = state->device.type;
        answer->status = srb::kDone;
        return state->device.typeTiming;
    case srb::kExecuteScsi: AnswerInquiry(*state, block, answer); return state->device.inquiryTiming;
    case srb::kResetDevice:
        ++state->resets;
        answer->status = srb::kDone;
        return ScriptedTiming::kAtOnce;
    default: answer->status = srb::kInvalidCommand; return ScriptedTiming::kAtOnce;
    }
}

// Called with the block and buffer free for the driver to write.
void CScriptedAspiDriver::Apply(unsigned char* block, const Answer& answer)
{
    if (block[srb::kCommand] == srb::kHostAdapterInquiry)
        block[srb::kTargetOrCount] = answer.hostAdapters;
    if (block[srb::kCommand] == srb::kGetDeviceType)
        block[srb::kDeviceType] = answer.deviceType;
    // Data beyond the registered buffer are dropped.
    if (!answer.data.empty() && buffer_)
        std::memcpy(buffer_, answer.data.data(), std::min(answer.data.size(), bufferSize_));
    // Written last, since the status declares the other results valid.
    block[srb::kStatus] = answer.status;
}

bool CScriptedAspiDriver::SendSrb(unsigned char* block)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_)
        return false;
    SrbCopy copy;
    // Copied before an answer can change the block, so Requests shows what the caller sent.
    std::memcpy(copy.data(), block, kSrbSize);
    requests_.push_back(copy);
    Answer answer;
    const ScriptedTiming timing = Decide(block, &answer);
    const bool posts = (block[srb::kFlags] & srb::kPostEvent) != 0;
    // A failure is delivered at once, whatever timing the device has.
    if (timing == ScriptedTiming::kAtOnce || answer.status != srb::kDone) {
        Apply(block, answer);
        if (posts && event_)
            event_->Post();
        return true;
    }
    // Block and list are marked before the thread starts. A timing that is neither at once nor
    // late starts none, so the request stays pending until it is cancelled or the driver is
    // closed.
    block[srb::kStatus] = srb::kPending;
    pending_.push_back(block);
    if (timing == ScriptedTiming::kLate)
        CompleteLater(block, std::move(answer));
    return true;
}

void CScriptedAspiDriver::CompleteLater(unsigned char* block, Answer answer)
{
    lateAnswers_.emplace_back([this, block, answer = std::move(answer)] {
        // Slept without the lock, so that the router can cancel or close in the meantime.
        std::this_thread::sleep_for(std::chrono::milliseconds(setup_.lateMilliseconds));
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = std::find(pending_.begin(), pending_.end(), block);
        if (found == pending_.end())
            return;  // withdrawn meanwhile
        pending_.erase(found);
        if (!event_)
            return;
        // Applied inside Complete, so that the results and the post belong to one step for the
        // waiting router.
        event_->Complete([&] { Apply(block, answer); });
    });
}

// A late answer holds mutex_ from its lookup to its last write. Once the lock is obtained here,
// such a write is either over or not begun, and the caller may give up the block. Just a block
// that was still pending counts as a cancel.
void CScriptedAspiDriver::CancelSrb(unsigned char* block)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = std::find(pending_.begin(), pending_.end(), block);
    if (found == pending_.end())
        return;
    pending_.erase(found);
    ++cancels_;
}

void CScriptedAspiDriver::JoinLateAnswers()
{
    // The list is taken over under the lock and joined outside it, because the threads lock mutex_
    // themselves.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        threads.swap(lateAnswers_);
    }
    for (std::thread& thread : threads)
        thread.join();
}

std::vector<SrbCopy> CScriptedAspiDriver::Requests() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

int CScriptedAspiDriver::Opens() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return opens_;
}

int CScriptedAspiDriver::Closes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return closes_;
}

int CScriptedAspiDriver::Cancels() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return cancels_;
}

// A device that was never added also gives 0.
int CScriptedAspiDriver::ResetsOf(unsigned hostAdapter, unsigned target, unsigned lun) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const DeviceState& state : devices_) {
        const ScriptedDevice& d = state.device;
        if (d.hostAdapter == hostAdapter && d.target == target && d.lun == lun)
            return state.resets;
    }
    return 0;
}
