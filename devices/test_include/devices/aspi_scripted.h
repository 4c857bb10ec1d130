// A router that answers from a script of invented devices, for tests of everything above the
// driver seam: it records every request block it receives and can answer late or never.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/aspi_driver.h"

enum class ScriptedTiming { kAtOnce, kLate, kNever };

struct ScriptedDevice {
    unsigned hostAdapter = 0;
    unsigned target = 0;
    unsigned lun = 0;
    unsigned char type = 5;
    // Identification as the INQUIRY data carry it: 8, 16 and 4 bytes, padded with blanks.
    const char* vendor = "";
    const char* product = "";
    const char* revision = "";
    // Pads the fields with zero bytes instead of blanks, as some devices do.
    bool zeroPadded = false;
    // How many INQUIRY bytes the device returns at most, and how many attempts fail first.
    unsigned inquiryLength = 36;
    int failedInquiries = 0;
    ScriptedTiming typeTiming = ScriptedTiming::kAtOnce;
    ScriptedTiming inquiryTiming = ScriptedTiming::kAtOnce;
};

struct ScriptedSetup {
    bool openFails = false;
    bool versionCallFails = false;
    std::uint16_t versionWord = 1;
    std::uint16_t eventAnswer = 0;
    std::uint16_t bufferAnswer = 0;
    unsigned hostAdapters = 1;
    // Time after which a late answer arrives.
    int lateMilliseconds = 100;
};

using SrbCopy = std::array<unsigned char, kSrbSize>;

class CScriptedAspiDriver : public CAspiDriver {
public:
    explicit CScriptedAspiDriver(ScriptedSetup setup = {});
    ~CScriptedAspiDriver() override;

    void AddDevice(const ScriptedDevice& device);

    bool Open() override;
    void Close() override;
    bool QueryVersion(std::uint16_t* answer) override;
    bool RegisterEvent(CAspiEvent* event, std::uint16_t* answer) override;
    bool RegisterBuffer(unsigned char* buffer, std::size_t size, std::uint16_t* answer) override;
    bool SendSrb(unsigned char* block) override;
    void CancelSrb(unsigned char* block) override;

    // Observations.
    std::vector<SrbCopy> Requests() const;
    int Opens() const;
    int Closes() const;
    int Cancels() const;
    int ResetsOf(unsigned hostAdapter, unsigned target, unsigned lun) const;

private:
    struct Answer {
        unsigned char status = 0;
        unsigned char deviceType = 0;
        unsigned char hostAdapters = 0;
        std::vector<unsigned char> data;
    };
    struct DeviceState {
        ScriptedDevice device;
        int inquiries = 0;
        int resets = 0;
    };

    DeviceState* Find(const unsigned char* block);
    ScriptedTiming Decide(const unsigned char* block, Answer* answer);
    void AnswerInquiry(DeviceState& state, const unsigned char* block, Answer* answer);
    void Apply(unsigned char* block, const Answer& answer);
    void CompleteLater(unsigned char* block, Answer answer);
    void JoinLateAnswers();

    ScriptedSetup setup_;
    mutable std::mutex mutex_;
    std::vector<DeviceState> devices_;
    std::vector<SrbCopy> requests_;
    std::vector<unsigned char*> pending_;
    std::vector<std::thread> lateAnswers_;
    CAspiEvent* event_ = nullptr;
    unsigned char* buffer_ = nullptr;
    std::size_t bufferSize_ = 0;
    bool open_ = false;
    int opens_ = 0;
    int closes_ = 0;
    int cancels_ = 0;
};
