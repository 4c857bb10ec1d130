/*
 * Answers SCSI request blocks with what Linux offers: sysfs for counting hosts and reading device
 * types, and ioctls on a device node for commands and resets. SendSrb picks the handler from the
 * command byte, stores the handler's status in the block and then posts the registered event. The
 * work is finished before SendSrb returns, so no request is left pending. Open must succeed first,
 * since the registrations and SendSrb refuse until then, and ExecuteScsi also needs the buffer
 * from RegisterBuffer. Event and buffer stay the caller's; Close merely forgets them.
 */
#include "devices/aspi_linux.h"

#include "scsi_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kMaxHostAdapters = 255;  // the count is one byte
constexpr unsigned kTimeoutMilliseconds = 5000;
constexpr std::size_t kMaxCdb = 16;
constexpr unsigned char kVersionWord = 1;

// A null root becomes an empty string, because %s must not be given a null pointer.
void CopyRoot(const char* root, char* out, std::size_t size) { std::snprintf(out, size, "%s", root ? root : ""); }

// Built byte by byte, so neither host byte order nor alignment matters: 00 10 00 00 gives 4096.
// The casts come before the shifts because a byte promoted to int could overflow when shifted by
// 24.
std::uint32_t LittleEndian32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
        static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

CLinuxAspiDriver::CLinuxAspiDriver(const char* sysfsRoot, const char* deviceRoot)
{
    CopyRoot(sysfsRoot, sysfsRoot_, sizeof sysfsRoot_);
    CopyRoot(deviceRoot, deviceRoot_, sizeof deviceRoot_);
}

// Checks just that sysfs lists SCSI hosts. No descriptor stays open; the handlers open the paths
// they need themselves.
bool CLinuxAspiDriver::Open()
{
    char path[sizeof sysfsRoot_ + 32];
    std::snprintf(path, sizeof path, "%s/class/scsi_host", sysfsRoot_);
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    closedir(dir);
    open_ = true;
    return true;
}

void CLinuxAspiDriver::Close()
{
    open_ = false;
    event_ = nullptr;
    buffer_ = nullptr;
    bufferSize_ = 0;
}

// CAspiRouter takes a version word of 0 as failure, so the answer has to be non-zero. For the two
// registrations below it is the other way round: 0 means accepted.
bool CLinuxAspiDriver::QueryVersion(std::uint16_t* answer)
{
    if (!open_)
        return false;
    *answer = kVersionWord;
    return true;
}

bool CLinuxAspiDriver::RegisterEvent(CAspiEvent* event, std::uint16_t* answer)
{
    if (!open_)
        return false;
    event_ = event;
    *answer = 0;
    return true;
}

bool CLinuxAspiDriver::RegisterBuffer(unsigned char* buffer, std::size_t size, std::uint16_t* answer)
{
    if (!open_)
        return false;
    buffer_ = buffer;
    bufferSize_ = size;
    *answer = 0;
    return true;
}

// Returns true even when the command failed or is unknown; the caller must read the status byte
// for the outcome.
bool CLinuxAspiDriver::SendSrb(unsigned char* block)
{
    if (!open_)
        return false;
    unsigned char status = srb::kInvalidCommand;
    switch (block[srb::kCommand]) {
    case srb::kHostAdapterInquiry: status = CountHostAdapters(block); break;
    case srb::kGetDeviceType: status = ReadDeviceType(block); break;
    case srb::kExecuteScsi: status = ExecuteScsi(block); break;
    case srb::kResetDevice: status = Reset(block); break;
    default: break;
    }
    // The status goes in before the post, so that whoever the event wakes finds the final value.
    block[srb::kStatus] = status;
    if ((block[srb::kFlags] & srb::kPostEvent) && event_)
        event_->Post();
    return true;
}

int CLinuxAspiDriver::PassThrough(int fd, sg_io_hdr* request) { return ioctl(fd, SG_IO, request); }

int CLinuxAspiDriver::ResetNode(int fd)
{
    int what = SG_SCSI_RESET_DEVICE;
    return ioctl(fd, SG_SCSI_RESET, &what);
}

// Host numbers need not be dense; the count reaches the highest one so every host is asked.
unsigned char CLinuxAspiDriver::CountHostAdapters(unsigned char* block)
{
    char path[sizeof sysfsRoot_ + 32];
    std::snprintf(path, sizeof path, "%s/class/scsi_host", sysfsRoot_);
    DIR* dir = opendir(path);
    if (!dir)
        return srb::kCompletedWithError;
    // Becomes the highest host number plus one: host0 and host2 give 3, and asking for host1 then
    // finds no device.
    unsigned count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "host", 4) != 0)
            continue;
        char* end = nullptr;
        const unsigned long number = std::strtoul(entry->d_name + 4, &end, 10);
        // Skips names without digits or with characters after them. Numbers stop at 254, so that
        // number + 1 still fits the one-byte count.
        if (end == entry->d_name + 4 || *end != '\0' || number >= kMaxHostAdapters)
            continue;
        if (number + 1 > count)
            count = static_cast<unsigned>(number + 1);
    }
    closedir(dir);
    block[srb::kTargetOrCount] = static_cast<unsigned char>(count);
    return srb::kDone;
}

bool CLinuxAspiDriver::DeviceEntry(const unsigned char* block, const char* leaf, char* out, std::size_t size) const
{
    return FormatScsiDevicePath(sysfsRoot_, block[srb::kHostAdapter], block[srb::kTargetOrCount], block[srb::kLun],
                                leaf, out, size);
}

unsigned char CLinuxAspiDriver::ReadDeviceType(unsigned char* block)
{
    char path[sizeof sysfsRoot_ + 64];
    if (!DeviceEntry(block, "/type", path, sizeof path))
        return srb::kNoDevice;
    long type = -1;
    // SCSI gives the type five bits, hence the upper bound of 0x1f. An entry that cannot be read
    // counts as no device.
    if (!ReadSysfsNumber(path, &type) || type < 0 || type > 0x1f)
        return srb::kNoDevice;
    block[srb::kDeviceType] = static_cast<unsigned char>(type);
    return srb::kDone;
}

// Returns a descriptor the caller must close, or -1. The block node is preferred, and the
// scsi_generic node serves devices that have none. Read-only access is the fallback when the
// read-write open fails.
int CLinuxAspiDriver::OpenDeviceNode(const unsigned char* block)
{
    char directory[sizeof sysfsRoot_ + 64];
    if (!DeviceEntry(block, "", directory, sizeof directory))
        return -1;
    char name[64];
    if (!FindClassNodeName(directory, "block", name, sizeof name) &&
        !FindClassNodeName(directory, "scsi_generic", name, sizeof name))
        return -1;
    char node[sizeof deviceRoot_ + sizeof name + 2];
    std::snprintf(node, sizeof node, "%s/%s", deviceRoot_, name);
    // No medium must not keep the drive from answering.
    int fd = open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

unsigned char CLinuxAspiDriver::ExecuteScsi(unsigned char* block)
{
    const std::size_t cdbLength = block[srb::kCdbLength];
    // Refused before a node is opened. The buffer is required even for a command that transfers no
    // data.
    if (cdbLength == 0 || cdbLength > kMaxCdb || !buffer_)
        return srb::kInvalidCommand;
    const int fd = OpenDeviceNode(block);
    if (fd < 0)
        return srb::kNoDevice;
    // Sense data go behind the command bytes, within the block.
    const std::size_t senseOffset = srb::kCdb + cdbLength;
    // The requested sense length is cut to what remains of the block behind the command bytes, so
    // that the kernel cannot write past its end.
    std::size_t senseLength = block[srb::kSenseLength];
    if (senseLength > kSrbSize - senseOffset)
        senseLength = kSrbSize - senseOffset;
    // The block's length is just a wish: 100000 bytes asked of a 65536-byte buffer become 65536.
    std::uint32_t dataLength = LittleEndian32(block + srb::kDataLength);
    if (dataLength > bufferSize_)
        dataLength = static_cast<std::uint32_t>(bufferSize_);

    sg_io_hdr request = {};
    request.interface_id = 'S';
    // Data flow from the device or not at all; a length of 0 has to be announced as no transfer.
    request.dxfer_direction = dataLength ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    request.cmd_len = static_cast<unsigned char>(cdbLength);
    request.cmdp = block + srb::kCdb;
    request.dxfer_len = dataLength;
    request.dxferp = buffer_;
    request.mx_sb_len = static_cast<unsigned char>(senseLength);
    request.sbp = block + senseOffset;
    request.timeout = kTimeoutMilliseconds;
    const int result = PassThrough(fd, &request);
    close(fd);
    if (result < 0)
        return srb::kCompletedWithError;
    // A successful ioctl means just that the request was carried out. Whether the device, the host
    // adapter or the driver reported an error stands in these fields.
    const bool failed = (request.info & SG_INFO_OK_MASK) != SG_INFO_OK || request.status != 0 ||
        request.host_status != 0 || request.driver_status != 0;
    return failed ? srb::kCompletedWithError : srb::kDone;
}

unsigned char CLinuxAspiDriver::Reset(unsigned char* block)
{
    const int fd = OpenDeviceNode(block);
    if (fd < 0)
        return srb::kNoDevice;
    const int result = ResetNode(fd);
    // Kept before close, which may change errno.
    const int error = errno;
    close(fd);
    if (result >= 0)
        return srb::kDone;
    // A node that knows no reset request has nothing to reset.
    return error == ENOTTY || error == EINVAL ? srb::kDone : srb::kCompletedWithError;
}
