/*
 * Scans SCSI adapters for optical recorders and lists them as text. CAspiRouter owns the data
 * buffer and the event, registers both with a driver, and sends request blocks that live on the
 * stack of its methods. ScanRecorders asks for the adapter count, then the type of each target at
 * LUN 0, and sends INQUIRY just to write-once and CD/DVD devices. A router that could not open
 * reports no adapters, so the scan then returns 0.
 */
#include "devices/aspi_scan.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "devices/aspi_linux.h"

namespace {

constexpr unsigned kTargetsPerAdapter = 16;
constexpr unsigned char kWriteOnceDevice = 4;
constexpr unsigned char kCdDvdDevice = 5;
constexpr std::size_t kIdentityOffset = 8;  // vendor, product, revision in INQUIRY data
// 8 vendor, 16 product and 4 revision bytes; with the offset of 8 they end at byte 36, the INQUIRY
// allocation length.
constexpr std::size_t kIdentityLength = 28;
constexpr unsigned char kSenseLength = 58;
constexpr unsigned char kInquiryCdbLength = 6;
constexpr unsigned char kInquiryAllocation = 36;

// Clears the whole block first, so that fields a command does not set are sent as zero. The post
// flag makes ExecuteSrb wait if the driver leaves the request pending.
void StartBlock(unsigned char* block, unsigned char command, unsigned hostAdapter, unsigned target, unsigned lun)
{
    std::memset(block, 0, kSrbSize);
    block[srb::kCommand] = command;
    block[srb::kHostAdapter] = static_cast<unsigned char>(hostAdapter);
    block[srb::kFlags] = srb::kPostEvent;
    block[srb::kTargetOrCount] = static_cast<unsigned char>(target);
    block[srb::kLun] = static_cast<unsigned char>(lun);
}

void PutLittleEndian32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool IsRecorderType(int type) { return type == kWriteOnceDevice || type == kCdDvdDevice; }

}  // namespace

// Failure is not thrown but leaves open_ false, and ExecuteSrb then refuses all requests.
CAspiRouter::CAspiRouter(CAspiDriver& driver) : driver_(driver)
{
    buffer_ = new (std::nothrow) unsigned char[kAspiBufferSize]();
    if (!buffer_ || !driver_.Open()) {
        Release();
        return;
    }
    driverOpened_ = true;
    std::uint16_t answer = 0;
    if (!driver_.QueryVersion(&answer))
        answer = 0;
    // The answers have opposite meanings: 0 is a failure for the version, but success for the two
    // registrations.
    if (answer == 0 || !driver_.RegisterEvent(&event_, &answer) || answer != 0 ||
        !driver_.RegisterBuffer(buffer_, kAspiBufferSize, &answer) || answer != 0) {
        Release();
        return;
    }
    open_ = true;
}

CAspiRouter::~CAspiRouter() { Release(); }

// May run twice, from a failed constructor and again from nowhere else than the destructor's path,
// so it resets what it releases. The driver is closed before the buffer is deleted, because it
// still holds the pointer until then.
void CAspiRouter::Release()
{
    if (driverOpened_)
        driver_.Close();
    driverOpened_ = false;
    open_ = false;
    delete[] buffer_;
    buffer_ = nullptr;
}

bool CAspiRouter::ExecuteSrb(unsigned char* block)
{
    if (!open_)
        return false;
    const bool posts = (block[srb::kFlags] & srb::kPostEvent) != 0;
    // Must precede SendSrb: a driver may post from inside that call, and a later reset would wipe
    // out the post.
    if (posts)
        event_.Reset();
    if (!driver_.SendSrb(block))
        return false;
    // Read through the event's lock, since a driver thread may be completing the block at this
    // moment.
    unsigned char status = event_.ReadByte(block, srb::kStatus);
    if (status != srb::kPending && status != srb::kDone)
        return false;
    if (posts && status == srb::kPending) {
        // The result of the wait is not needed: after a timeout the status byte still says
        // pending.
        event_.Wait(kWaitMilliseconds);
        status = event_.ReadByte(block, srb::kStatus);
    }
    if (status == srb::kPending) {
        // The block dies with the caller's frame: the driver must let go of it now.
        driver_.CancelSrb(block);
        // Read once more, because the answer may have arrived between the timeout and the cancel;
        // it then still counts.
        status = event_.ReadByte(block, srb::kStatus);
    }
    return status == srb::kDone;
}

// The flags stay zero here, so ExecuteSrb does not wait: the driver has to answer before SendSrb
// returns, or the request is cancelled and the count is 0.
int CAspiRouter::HostAdapterCount()
{
    unsigned char block[kSrbSize] = {};
    block[srb::kCommand] = srb::kHostAdapterInquiry;
    if (!ExecuteSrb(block))
        return 0;
    return block[srb::kTargetOrCount];
}

int CAspiRouter::DeviceType(unsigned hostAdapter, unsigned target, unsigned lun)
{
    unsigned char block[kSrbSize];
    StartBlock(block, srb::kGetDeviceType, hostAdapter, target, lun);
    if (!ExecuteSrb(block))
        return -1;
    return block[srb::kDeviceType];
}

int CAspiRouter::ResetDevice(unsigned hostAdapter, unsigned target, unsigned lun)
{
    unsigned char block[kSrbSize];
    StartBlock(block, srb::kResetDevice, hostAdapter, target, lun);
    return ExecuteSrb(block) ? 0 : -1;
}

// Tries twice with a device reset after each failure, so a device that fails one INQUIRY still
// gets listed. The text is vendor, product and revision without separators, cut to size - 1
// characters and terminated; on failure it is left as it was.
int CAspiRouter::InquireDevice(unsigned hostAdapter, unsigned target, unsigned lun, char* text, std::size_t size)
{
    if (!text || size == 0)
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned char block[kSrbSize];
        StartBlock(block, srb::kExecuteScsi, hostAdapter, target, lun);
        PutLittleEndian32(block + srb::kDataLength, static_cast<std::uint32_t>(kAspiBufferSize));
        block[srb::kSenseLength] = kSenseLength;
        block[srb::kCdbLength] = kInquiryCdbLength;
        unsigned char* cdb = block + srb::kCdb;
        cdb[0] = 0x12;  // INQUIRY
        // The LUN sits in the top three bits of this byte: LUN 1 gives 0x20.
        cdb[1] = static_cast<unsigned char>(lun << 5);
        cdb[4] = kInquiryAllocation;
        // A device that answers short must not show the previous device's name.
        if (open_)
            std::memset(buffer_, 0, kAspiBufferSize);
        if (ExecuteSrb(block)) {
            // A size of 256 copies all 28 bytes, a size of 10 copies 9 and leaves one for the
            // terminator.
            const std::size_t length = size - 1 < kIdentityLength ? size - 1 : kIdentityLength;
            std::memcpy(text, buffer_ + kIdentityOffset, length);
            text[length] = '\0';
            return 0;
        }
        ResetDevice(hostAdapter, target, lun);
    }
    return -1;
}

int ScanRecorders(std::size_t size, char* buffer)
{
    if (CAspiDriver* driver = DefaultScanDriver())
        return ScanRecorders(*driver, size, buffer);
    CLinuxAspiDriver linuxDriver;
    return ScanRecorders(linuxDriver, size, buffer);
}

// Fills the buffer with zero-terminated entries placed one after another and returns their number.
// An entry that does not fit is skipped and not counted, while the scan goes on.
int ScanRecorders(CAspiDriver& driver, std::size_t size, char* buffer)
{
    CAspiRouter router(driver);
    const int adapters = router.HostAdapterCount();
    std::size_t position = 0;
    // With a null buffer nothing fits, so the result is 0.
    std::size_t left = buffer ? size : 0;
    int count = 0;
    for (int adapter = 0; adapter < adapters; ++adapter) {
        const unsigned hostAdapter = static_cast<unsigned>(adapter);
        for (unsigned target = 0; target < kTargetsPerAdapter; ++target) {
            if (!IsRecorderType(router.DeviceType(hostAdapter, target, 0)))
                continue;
            // Zero-filled, so that the product field is defined even after a short vendor name.
            char text[256] = {};
            if (router.InquireDevice(hostAdapter, target, 0, text, sizeof text) != 0)
                continue;
            char entry[64];
            const int length =
                std::snprintf(entry, sizeof entry, "%u,%u,%u  %.8s  %.16s", hostAdapter, target, 0u, text, text + 8);
            if (length < 0)
                continue;
            // With space-padded names, "0,1,0" and the two fields make 5 + 2 + 8 + 2 + 16 = 33
            // characters, 34 with the terminator. The 28-character text also demands more than 38
            // bytes left.
            const std::size_t needed = static_cast<std::size_t>(length) + 1;
            // The text's length alone would let a name padded with zero bytes overrun the
            // buffer, so the entry's real length must fit as well.
            if (std::strlen(text) + 10 >= left || needed > left)
                continue;
            std::memcpy(buffer + position, entry, needed);
            position += needed;
            left -= needed;
            ++count;
        }
    }
    return count;
}
