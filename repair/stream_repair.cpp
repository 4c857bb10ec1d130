#include "stream_repair.h"

#include "file_access.h"
#include "pack_format.h"
#include "sequence_name.h"

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vobmend {
namespace {

constexpr std::size_t kSearchBlockSize = 3 * kPackSize;
constexpr std::uint64_t kSearchLimit = 16 * 1024 * 1024;
constexpr int kMaxFailedResyncs = 4;
constexpr std::size_t kNameSize = PATH_MAX;  // any name the system can open
constexpr std::size_t kRingSize = 3;
constexpr std::size_t kStartCodeCarry = 3;

// One ring slot: a pack and where in which file its bytes came from, so that a changed pack
// can be written back over exactly those bytes.
struct Slot {
    std::uint8_t bytes[kPackSize];
    int handle;
    std::uint64_t offset;    // file offset of bytes[0]
    std::size_t fileBytes;   // bytes[0 .. fileBytes) came from the file; the rest is zero fill
};

struct InputFile {
    int handle = -1;
    const char* name = nullptr;
};

bool WriteFully(int handle, const std::uint8_t* buffer, std::size_t count)
{
    std::size_t total = 0;
    while (total < count) {
        long put = FileWrite(handle, buffer + total, count - total);
        if (put <= 0)
            return false;
        total += static_cast<std::size_t>(put);
    }
    return true;
}

bool SeekTo(int handle, std::uint64_t offset)
{
    std::int32_t high = static_cast<std::int32_t>(offset >> 32);
    std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset));
    std::int32_t result = FileSeek(handle, low, kSeekStart, &high);
    if (result == -1 && high == -1)
        return false;
    // Without the large-file calls only the low half moves: such a position is not the one asked for.
    std::uint64_t reached = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                            static_cast<std::uint32_t>(result);
    return reached == offset;
}

bool CanSeek(int handle)
{
    std::int32_t high = 0;
    return !(FileSeek(handle, 0, kSeekCurrent, &high) == -1 && high == -1);
}

bool StartsPackOrPrivateStream(const std::uint8_t* bytes)
{
    return HasStartCode(bytes, kPackStart) || HasStartCode(bytes, kPrivateStream1);
}

// Offset of the first 00 00 01 BA or 00 00 01 BD from offset 1 on, within `valid` bytes; 0 if none.
std::size_t FindResyncPoint(const std::uint8_t* bytes, std::size_t valid)
{
    for (std::size_t i = 1; i + 4 <= valid; ++i) {
        if (StartsPackOrPrivateStream(bytes + i))
            return i;
    }
    return 0;
}

class StreamRepair {
public:
    StreamRepair(bool filter, bool removePadding, const RepairChannels& channels)
        : filter_(filter), removePadding_(removePadding), channels_(channels)
    {
    }

    RepairOutcome Run(const char* inputName);

private:
    int OpenInput(const char* name) const;
    bool FindFirstPack();
    void PackLoop();
    std::size_t ReadInput(std::uint8_t* buffer, std::size_t count);
    std::size_t ReadPack(Slot& slot);
    bool OpenNextFile();
    std::size_t Resynchronise(Slot& slot, std::size_t valid);
    bool ProcessCurrent(const Slot& previous, Slot& current, const Slot& next);
    void WriteBack(const Slot& slot);
    void Output(const Slot& slot);
    void CloseRetired();
    void EndRun();
    void Message(const char* text) { std::fputs(text, channels_.messages); }

    const bool filter_;
    const bool removePadding_;
    const RepairChannels channels_;

    Slot ring_[kRingSize] = {};
    std::uint64_t packs_ = 0;  // packs accepted so far, over all files of the run
    std::uint8_t savedHeader_[kPackSize] = {};
    std::size_t savedLength_ = 0;
    unsigned foldCount_ = 0;
    unsigned patched_ = 0;
    unsigned removed_ = 0;
    bool navigationStarted_ = false;
    bool stop_ = false;
    bool writeFailed_ = false;
    bool readFailed_ = false;
    bool openFailed_ = false;  // a later member of the title could not be opened

    InputFile input_;
    std::uint64_t readPosition_ = 0;  // offset in input_ of the next byte to read
    // Bytes the search for the first pack read beyond the pack header it found: they are read
    // again from here, so that input that cannot seek (a pipe) loses nothing.
    // The first kStartCodeCarry bytes repeat the end of the block before, where a start code
    // may begin.
    std::uint8_t lookahead_[kStartCodeCarry + kSearchBlockSize] = {};
    std::size_t lookaheadStart_ = 0;
    std::size_t lookaheadEnd_ = 0;
    char nextName_[kNameSize] = {};
    char inputName_[kNameSize] = {};
    // The file before input_, kept open while its last pack may still be written back.
    InputFile retired_;
    char retiredName_[kNameSize] = {};
};

int StreamRepair::OpenInput(const char* name) const
{
    return filter_ ? FileOpen(name, kOpenReadOnly | kOpenBinary, kShareDenyNone)
                   : FileOpen(name, kOpenReadWrite | kOpenBinary, kShareDenyWrite);
}

RepairOutcome StreamRepair::Run(const char* inputName)
{
    input_ = {OpenInput(inputName), inputName};
    if (input_.handle < 0) {
        std::fprintf(channels_.messages, "VOBMEND: Unable to open %s !\n", inputName);
        return RepairOutcome::OpenFailed;
    }
    if (!filter_ && !CanSeek(input_.handle)) {
        // Write-back goes to each pack's own offset: a pipe has none.
        std::fprintf(channels_.messages, "VOBMEND: Unable to repair %s in place, it is not seekable !\n", inputName);
        FileClose(input_.handle);
        return RepairOutcome::NotSeekable;
    }
    std::fprintf(channels_.messages, "VOBMEND: Processing %s\n", inputName);

    if (FindFirstPack())
        PackLoop();
    else if (!readFailed_)
        Message("VOBMEND: Pack header not found !\n");
    EndRun();
    if (writeFailed_)
        return RepairOutcome::WriteFailed;
    if (openFailed_)
        return RepairOutcome::OpenFailed;
    return readFailed_ ? RepairOutcome::ReadFailed : RepairOutcome::Completed;
}

// Reads from the current input until `count` bytes arrived or the file ends. A failed read
// ends the input: it is reported once, and no later file of the title is read, since the
// stream would go on with a gap.
std::size_t StreamRepair::ReadInput(std::uint8_t* buffer, std::size_t count)
{
    std::size_t total = std::min(count, lookaheadEnd_ - lookaheadStart_);
    std::memcpy(buffer, lookahead_ + lookaheadStart_, total);
    lookaheadStart_ += total;
    while (total < count && !readFailed_) {
        long got = FileRead(input_.handle, buffer + total, count - total);
        if (got == 0)
            break;
        if (got < 0) {
            std::fprintf(channels_.messages, "VOBMEND: Unable to read %s !\n", input_.name);
            readFailed_ = true;
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

bool StreamRepair::FindFirstPack()
{
    std::uint8_t* block = lookahead_ + kStartCodeCarry;
    std::uint32_t window = 0;
    std::uint64_t examined = 0;
    for (;;) {
        std::uint64_t blockStart = examined;
        std::size_t got = ReadInput(block, kSearchBlockSize);
        for (std::size_t i = 0; i < got; ++i) {
            window = (window << 8) | block[i];
            ++examined;
            if (examined >= 4 && window == 0x000001BA) {
                std::uint64_t found = examined - 4;
                // The rest of the block, from the pack header on, is read again.
                lookaheadStart_ = static_cast<std::size_t>(kStartCodeCarry + found - blockStart);
                lookaheadEnd_ = kStartCodeCarry + got;
                readPosition_ = found;
                if (found != 0)
                    Message("VOBMEND: File does not start with a pack header !\n");
                return true;
            }
            if (blockStart >= kSearchLimit)
                return false;
        }
        if (got < kSearchBlockSize)
            return false;
        std::memcpy(lookahead_, block + kSearchBlockSize - kStartCodeCarry, kStartCodeCarry);
    }
}

void StreamRepair::PackLoop()
{
    while (!stop_) {
        Slot& slot = ring_[packs_ % kRingSize];
        std::size_t valid = ReadPack(slot);
        while (valid == 0 && !readFailed_ && OpenNextFile())
            valid = ReadPack(slot);
        valid = Resynchronise(slot, valid);
        if (valid == 0)
            break;  // end of input: the last pack read stays the next pack

        ++packs_;
        if (packs_ >= 2) {
            Slot& current = ring_[(packs_ - 2) % kRingSize];
            const Slot& previous = packs_ >= 3 ? ring_[(packs_ - 3) % kRingSize] : current;
            if (ProcessCurrent(previous, current, slot) && !filter_)
                WriteBack(current);
            if (!stop_ && filter_)
                Output(current);
        }
        CloseRetired();
    }
}

std::size_t StreamRepair::ReadPack(Slot& slot)
{
    slot.handle = input_.handle;
    slot.offset = readPosition_;
    slot.fileBytes = ReadInput(slot.bytes, kPackSize);
    readPosition_ += slot.fileBytes;
    if (slot.fileBytes == 0)
        return 0;
    if (slot.fileBytes != kPackSize) {
        Message("VOBMEND: File size not multiple of 2048 bytes !\n");
        std::memset(slot.bytes + slot.fileBytes, 0, kPackSize - slot.fileBytes);
    }
    return kPackSize;
}

bool StreamRepair::OpenNextFile()
{
    if (!NextSequenceName(input_.name, nextName_, sizeof nextName_, 1))
        return false;
    int handle = OpenInput(nextName_);
    if (handle < 0) {
        // A member that is not there ends the title; one that is there but cannot be opened
        // would leave the title cut short without a word.
        if (errno != ENOENT && errno != ENOTDIR) {
            std::fprintf(channels_.messages, "VOBMEND: Unable to open %s !\n", nextName_);
            openFailed_ = true;
        }
        return false;
    }
    if (!filter_ && !CanSeek(handle)) {
        std::fprintf(channels_.messages, "VOBMEND: Unable to repair %s in place, it is not seekable !\n", nextName_);
        FileClose(handle);
        openFailed_ = true;
        return false;
    }

    if (retired_.handle < 0) {
        std::memcpy(retiredName_, input_.name, std::strlen(input_.name) + 1);
        retired_ = {input_.handle, retiredName_};
    } else {
        FileClose(input_.handle);  // a file that held no pack: nothing of it can be written back
    }
    std::memcpy(inputName_, nextName_, sizeof inputName_);
    input_ = {handle, inputName_};
    readPosition_ = 0;
    std::fprintf(channels_.messages, "VOBMEND: Processing %s\n", input_.name);
    return true;
}

std::size_t StreamRepair::Resynchronise(Slot& slot, std::size_t valid)
{
    int failed = 0;
    while (valid > 0 && failed < kMaxFailedResyncs && !StartsPackOrPrivateStream(slot.bytes)) {
        Message("VOBMEND: Invalid input file structure, trying to re-sync !\n");
        std::size_t found = FindResyncPoint(slot.bytes, valid);
        std::size_t keep = found != 0 ? valid - found : std::min<std::size_t>(valid, 4);
        std::size_t from = valid - keep;
        std::memmove(slot.bytes, slot.bytes + from, keep);
        std::size_t got = ReadInput(slot.bytes + keep, (found != 0 ? valid : kPackSize) - keep);
        readPosition_ += got;
        slot.offset += from;
        if (got == 0)
            return 0;  // the input ended inside the damaged region: the pack is dropped
        valid = keep + got;
        slot.fileBytes = valid;
        if (found == 0)
            ++failed;
    }
    if (valid > 0 && valid < kPackSize)
        std::memset(slot.bytes + valid, 0, kPackSize - valid);
    return valid;
}

bool StreamRepair::ProcessCurrent(const Slot& previousSlot, Slot& currentSlot, const Slot& nextSlot)
{
    const std::uint8_t* previous = previousSlot.bytes;
    std::uint8_t* current = currentSlot.bytes;
    const std::uint8_t* next = nextSlot.bytes;
    const std::uint8_t* body = current + kPackHeaderSize;

    if (HasStartCode(current, kPackStart)) {
        if (HasStartCode(body, kSystemHeaderStart)) {
            unsigned headerLength = ReadBigEndian16(current + 18);
            if (headerLength > kMaxSystemHeaderLength) {
                Message("VOBMEND: Invalid system header !\n");
                stop_ = true;
                return false;
            }
            savedLength_ = headerLength + 20;
            std::memcpy(savedHeader_, current, savedLength_);
            // A navigation pack that is already complete (system header, then the PCI packet)
            // marks a VOBU start just like a rebuilt one; without this an authored stream would
            // be dropped whole in filter mode.
            if (savedLength_ + 4 <= kPackSize && HasStartCode(current + savedLength_, kPrivateStream2)) {
                navigationStarted_ = true;
                return false;
            }
            if (!FoldSystemHeader(current, savedHeader_, savedLength_, foldCount_ == 0))
                return false;
            ++foldCount_;
            return true;
        }
        if (HasStartCode(body, kPrivateStream2)) {
            navigationStarted_ = true;
            if (current[18] != 0x07 || current[19] != 0xEC)
                return false;
            RebuildNavPack(previous, current, next);
            ++patched_;
            return true;
        }
        return false;
    }
    if (HasStartCode(current, kPrivateStream1)) {
        if (!IsPlaceholderSector(current))
            return false;
        if (savedLength_ == 0) {
            MakePaddingPacket(current, channels_.messages);
            return true;
        }
        NavPackFromPlaceholder(previous, current, next, savedHeader_, savedLength_, channels_.messages);
        ++patched_;
        navigationStarted_ = true;
        return true;
    }
    std::fprintf(channels_.messages, "VOBMEND: Invalid input file structure %08lx !\n",
                 static_cast<unsigned long>(ReadBigEndian32(current)));
    stop_ = true;
    return false;
}

void StreamRepair::WriteBack(const Slot& slot)
{
    bool fromInput = slot.handle == input_.handle;
    bool written = SeekTo(slot.handle, slot.offset) && WriteFully(slot.handle, slot.bytes, slot.fileBytes);
    // Reading goes on behind the bytes the search for the first pack still holds.
    bool repositioned = !fromInput || SeekTo(slot.handle, readPosition_ + (lookaheadEnd_ - lookaheadStart_));
    if (!repositioned)
        stop_ = true;  // reading on from the wrong place would damage more than it repairs
    if (!written || !repositioned) {
        std::fprintf(channels_.messages, "VOBMEND: Unable to write back into %s !\n",
                     fromInput ? input_.name : retired_.name);
        writeFailed_ = true;
    }
}

void StreamRepair::Output(const Slot& slot)
{
    if (!navigationStarted_)
        return;
    if (removePadding_ && IsRemovablePaddingPack(slot.bytes)) {
        ++removed_;
        return;
    }
    if (WriteFully(channels_.output, slot.bytes, kPackSize))
        return;
    // A reader that went away ends the run as it ends any filter; anything else is reported.
    if (errno != EPIPE)
        Message("VOBMEND: Unable to write output !\n");
    writeFailed_ = true;
    stop_ = true;
}

void StreamRepair::CloseRetired()
{
    if (retired_.handle >= 0)
        FileClose(retired_.handle);
    retired_ = {};
}

void StreamRepair::EndRun()
{
    if (filter_ && navigationStarted_ && packs_ > 0 && !writeFailed_)
        Output(ring_[(packs_ - 1) % kRingSize]);
    CloseRetired();
    FileClose(input_.handle);
    std::fprintf(channels_.messages, "VOBMEND: %u packs patched.\n", patched_);
    std::fprintf(channels_.messages, "VOBMEND: %u padding packs removed.\n", removed_);
}

}  // namespace

RepairOutcome RepairStream(const char* inputName, bool filter, bool removePadding, const RepairChannels& channels)
{
    StreamRepair repair(filter, removePadding, channels);
    return repair.Run(inputName);
}

}  // namespace vobmend
