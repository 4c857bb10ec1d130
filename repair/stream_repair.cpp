#include "repair/stream_repair.h"

#include "repair/file_access.h"
#include "repair/pack_format.h"
#include "repair/sequence_name.h"

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace vobmend {
namespace {

constexpr std::size_t kSearchBlockSize = 3 * kPackSize;
constexpr std::uint64_t kSearchLimit = 16 * 1024 * 1024;
constexpr int kMaxFailedResyncs = 4;
constexpr std::size_t kNameSize = PATH_MAX;  // any name the system can open
constexpr std::size_t kRingSize = 3;
constexpr std::size_t kStartCodeCarry = 3;  // bytes of a start code that may precede its last byte
constexpr std::size_t kNowhere = SIZE_MAX;
// Room beyond one block for what must stay in the buffer while the next block is read: the
// packs around the one being processed and the bytes re-synchronisation skipped between them
// (at most four windows of 2044 bytes and one partial pack each).
constexpr std::size_t kKeepRoom = 64 * 1024;
// Blocks are read into page-aligned places: the kernel copies aligned pages fastest.
constexpr std::size_t kReadAlignment = 4096;

struct AlignedDelete {
    void operator()(std::uint8_t* bytes) const { operator delete[](bytes, std::align_val_t{kReadAlignment}); }
};

// One pack of the ring: where its 2048 bytes lie in the read buffer, and where in which file
// they came from, so that a changed pack can be written back over exactly those bytes.
struct PackRef {
    std::size_t at = kNowhere;  // buffer offset of byte 0
    int handle = -1;
    std::uint64_t offset = 0;   // file offset of byte 0
    std::size_t fileBytes = 0;  // bytes [0, fileBytes) came from the file; the rest is zero fill
};

struct InputFile {
    int handle = -1;
    const char* name = nullptr;
};

// The counts as they stood when a pack was handed to the output.
struct Counts {
    unsigned patched = 0;
    unsigned removed = 0;
};

bool WriteFullyAt(int handle, const std::uint8_t* buffer, std::size_t count, std::uint64_t offset)
{
    std::size_t total = 0;
    while (total < count) {
        long put = FileWriteAt(handle, buffer + total, count - total, offset + total);
        if (put <= 0)
            return false;
        total += static_cast<std::size_t>(put);
    }
    return true;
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

// The input is read in blocks of `blockPacks` packs into one buffer, and the ring's packs are
// processed where they lie in it. The repaired stream is handed to the output as references
// into that buffer and written, in runs of adjacent packs, before the buffer moves and before
// every message, so that a message always follows the output that preceded it.
class StreamRepair {
public:
    StreamRepair(bool filter, bool removePadding, const RepairChannels& channels, std::size_t blockPacks)
        : filter_(filter), removePadding_(removePadding), channels_(channels),
          blockBytes_(std::max<std::size_t>(blockPacks, 1) * kPackSize),
          capacity_(blockBytes_ + kKeepRoom + kReadAlignment),
          buffer_(new (std::align_val_t{kReadAlignment}) std::uint8_t[capacity_]),
          maxQueued_(capacity_ / kPackSize + 1), queuedCounts_(new Counts[maxQueued_])
    {}

    RepairOutcome Run(const char* inputName);

private:
    // Opens an input file as the mode needs it, with `extraFlags` added to the open flags.
    int OpenInput(const char* name, int extraFlags = 0) const;
    bool FindFirstPack();
    void PackLoop();
    std::size_t Ensure(std::size_t count);
    std::size_t Fill(std::size_t count);
    void Compact();
    std::size_t ReadPack(PackRef& slot);
    bool OpenNextFile();
    std::size_t Resynchronise(PackRef& slot, std::size_t valid);
    bool ProcessCurrent(const PackRef& previous, PackRef& current, const PackRef& next);
    void WriteBack(const PackRef& slot);
    void Output(const PackRef& slot);
    bool FlushOutput();
    std::FILE* Messages();
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void CloseRetired();
    void EndRun();
    std::uint8_t* Bytes(const PackRef& slot) const { return buffer_.get() + slot.at; }

    const bool filter_;
    const bool removePadding_;
    const RepairChannels channels_;

    // The read buffer: [0, end_) holds data, pos_ is the next byte of the current file not yet
    // taken. A short last pack is zero-filled in place, and the next file's bytes follow it.
    const std::size_t blockBytes_;
    const std::size_t capacity_;
    const std::unique_ptr<std::uint8_t[], AlignedDelete> buffer_;
    std::size_t end_ = 0;
    std::size_t pos_ = 0;
    std::int64_t origin_ = 0;  // file offset of the current file's byte at buffer offset p: p + origin_
    bool endOfFile_ = false;
    bool searching_ = false;  // the search for the first pack keeps the bytes before pos_

    // Output handed over but not yet written: runs of adjacent bytes in the buffer, and the
    // counts at each queued pack, which stand in the final report when writing that pack fails.
    iovec runs_[64] = {};
    std::size_t runCount_ = 0;
    const std::size_t maxQueued_;
    const std::unique_ptr<Counts[]> queuedCounts_;
    std::size_t queued_ = 0;
    bool outputFailed_ = false;
    Counts countsAtFailure_;

    PackRef ring_[kRingSize] = {};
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
    char nextName_[kNameSize] = {};
    char inputName_[kNameSize] = {};
    // The file before input_, kept open while its last pack may still be written back.
    InputFile retired_;
    char retiredName_[kNameSize] = {};
};

int StreamRepair::OpenInput(const char* name, int extraFlags) const
{
    return filter_ ? FileOpen(name, kOpenReadOnly | kOpenBinary | extraFlags, kShareDenyNone)
                   : FileOpen(name, kOpenReadWrite | kOpenBinary | extraFlags, kShareDenyWrite);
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
        Say("VOBMEND: Pack header not found !\n");
    EndRun();
    if (writeFailed_)
        return RepairOutcome::WriteFailed;
    if (openFailed_)
        return RepairOutcome::OpenFailed;
    return readFailed_ ? RepairOutcome::ReadFailed : RepairOutcome::Completed;
}

// Makes `count` bytes of the current file from pos_ on available in the buffer, as far as the
// file has them, and returns how many are (at most `count`). A failed read ends the input: it
// is reported once, and no later file of the title is read, since the stream would go on with
// a gap. Reads take a whole block (as much as fits) and happen only when bytes are missing.
std::size_t StreamRepair::Ensure(std::size_t count)
{
    if (end_ - pos_ >= count)
        return count;
    return Fill(count);
}

std::size_t StreamRepair::Fill(std::size_t count)
{
    bool missing = end_ - pos_ < count && !endOfFile_ && !readFailed_;
    if (capacity_ - pos_ < count || (missing && capacity_ - end_ < blockBytes_))
        Compact();
    while (end_ - pos_ < count && !endOfFile_ && !readFailed_) {
        long got = FileRead(input_.handle, buffer_.get() + end_, std::min(blockBytes_, capacity_ - end_));
        if (got == 0) {
            endOfFile_ = true;
        } else if (got < 0) {
            Say("VOBMEND: Unable to read %s !\n", input_.name);
            readFailed_ = true;
        } else {
            end_ += static_cast<std::size_t>(got);
        }
    }
    return std::min(count, end_ - pos_);
}

// Moves what is still needed (the ring's packs, the bytes not yet taken) to the start of the
// buffer, so that the next block is read into a page-aligned place. Output still refers to the
// old places, so it is written first.
void StreamRepair::Compact()
{
    FlushOutput();
    std::size_t keep = searching_ ? pos_ - std::min(pos_, kStartCodeCarry) : pos_;
    for (const PackRef& slot : ring_)
        keep = std::min(keep, slot.at);
    std::size_t kept = end_ - keep;
    std::size_t to = (kReadAlignment - kept % kReadAlignment) % kReadAlignment;
    if (to >= keep)
        return;  // too little is free before the kept bytes to gain anything
    std::size_t shift = keep - to;
    std::memmove(buffer_.get() + to, buffer_.get() + keep, kept);
    end_ -= shift;
    pos_ -= shift;
    origin_ += static_cast<std::int64_t>(shift);
    for (PackRef& slot : ring_) {
        if (slot.at != kNowhere)
            slot.at -= shift;
    }
}

// Shifts a 32-bit window over the bytes from the start of the file until it holds 00 00 01 BA.
// The search gives up at the end of the file and once it examines a byte of the first
// 6144-byte block that begins at or beyond 16 MiB. The pack found stays in the buffer, so
// input that cannot seek loses nothing.
bool StreamRepair::FindFirstPack()
{
    searching_ = true;
    std::uint32_t window = 0;
    std::uint64_t examined = 0;
    bool found = false;
    while (Ensure(1) == 1) {
        window = (window << 8) | buffer_[pos_++];
        ++examined;
        if (examined >= 4 && window == 0x000001BA) {
            found = true;
            pos_ -= 4;
            break;
        }
        if ((examined - 1) / kSearchBlockSize * kSearchBlockSize >= kSearchLimit)
            break;
    }
    searching_ = false;
    if (found && examined != 4)
        Say("VOBMEND: File does not start with a pack header !\n");
    return found;
}

void StreamRepair::PackLoop()
{
    while (!stop_) {
        PackRef& slot = ring_[packs_ % kRingSize];
        std::size_t valid = ReadPack(slot);
        while (valid == 0 && !readFailed_ && OpenNextFile())
            valid = ReadPack(slot);
        valid = Resynchronise(slot, valid);
        if (valid == 0) {
            slot.at = kNowhere;
            break;  // end of input: the last pack read stays the next pack
        }

        ++packs_;
        if (packs_ >= 2) {
            PackRef& current = ring_[(packs_ - 2) % kRingSize];
            const PackRef& previous = packs_ >= 3 ? ring_[(packs_ - 3) % kRingSize] : current;
            if (ProcessCurrent(previous, current, slot) && !filter_)
                WriteBack(current);
            if (!stop_ && filter_)
                Output(current);
        }
        CloseRetired();
    }
}

std::size_t StreamRepair::ReadPack(PackRef& slot)
{
    slot.at = pos_;  // from here on the buffer keeps this pack when it moves
    slot.handle = input_.handle;
    slot.fileBytes = Ensure(kPackSize);
    slot.at = pos_;  // reading may have moved the buffer
    // The header of a pack a few places ahead: it is the next to be examined after these.
    __builtin_prefetch(buffer_.get() + std::min(pos_ + 64 * kPackSize, capacity_ - 1));
    slot.offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(pos_) + origin_);
    pos_ += slot.fileBytes;
    if (slot.fileBytes == 0)
        return 0;
    if (slot.fileBytes != kPackSize) {
        Say("VOBMEND: File size not multiple of 2048 bytes !\n");
        std::memset(Bytes(slot) + slot.fileBytes, 0, kPackSize - slot.fileBytes);
        end_ = pos_ = slot.at + kPackSize;  // the file has ended; the next one follows the fill
    }
    return kPackSize;
}

bool StreamRepair::OpenNextFile()
{
    if (!NextSequenceName(input_.name, nextName_, sizeof nextName_, 1))
        return false;
    // Only the first file may be a pipe or a FIFO: a later member is found by its name, and
    // one that is no regular file (a FIFO nobody writes would never end) cannot be opened.
    int handle = OpenInput(nextName_, kOpenRegularOnly);
    if (handle < 0) {
        // A member that is not there ends the title; one that is there but cannot be opened
        // would leave the title cut short without a word.
        if (errno != ENOENT && errno != ENOTDIR) {
            Say("VOBMEND: Unable to open %s !\n", nextName_);
            openFailed_ = true;
        }
        return false;
    }
    if (!filter_ && !CanSeek(handle)) {
        Say("VOBMEND: Unable to repair %s in place, it is not seekable !\n", nextName_);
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
    origin_ = -static_cast<std::int64_t>(pos_);
    endOfFile_ = false;
    Say("VOBMEND: Processing %s\n", input_.name);
    return true;
}

// While the pack does not begin with a start code (four failed attempts at most): found at k,
// the pack starts k bytes later and k further bytes are read behind it; not found, it keeps
// its last 4 bytes and 2044 further bytes are read behind them. The bytes read are those that
// follow in the buffer: pos_ is always the end of the pack's valid bytes.
std::size_t StreamRepair::Resynchronise(PackRef& slot, std::size_t valid)
{
    int failed = 0;
    while (valid > 0 && failed < kMaxFailedResyncs && !StartsPackOrPrivateStream(Bytes(slot))) {
        Say("VOBMEND: Invalid input file structure, trying to re-sync !\n");
        std::size_t found = FindResyncPoint(Bytes(slot), valid);
        std::size_t keep = found != 0 ? valid - found : std::min<std::size_t>(valid, 4);
        std::size_t from = valid - keep;
        slot.at += from;
        slot.offset += from;
        std::size_t got = Ensure((found != 0 ? valid : kPackSize) - keep);
        pos_ += got;
        if (got == 0)
            return 0;  // the input ended inside the damaged region: the pack is dropped
        valid = keep + got;
        slot.fileBytes = valid;
        if (found == 0)
            ++failed;
    }
    if (valid > 0 && valid < kPackSize) {
        std::memset(Bytes(slot) + valid, 0, kPackSize - valid);
        end_ = pos_ = slot.at + kPackSize;  // only the end of the file leaves a pack short
    }
    return valid;
}

bool StreamRepair::ProcessCurrent(const PackRef& previousSlot, PackRef& currentSlot, const PackRef& nextSlot)
{
    const std::uint8_t* previous = Bytes(previousSlot);
    std::uint8_t* current = Bytes(currentSlot);
    const std::uint8_t* next = Bytes(nextSlot);
    const std::uint8_t* body = current + kPackHeaderSize;

    if (HasStartCode(current, kPackStart)) {
        if (HasStartCode(body, kSystemHeaderStart)) {
            unsigned headerLength = ReadBigEndian16(current + 18);
            if (headerLength > kMaxSystemHeaderLength) {
                Say("VOBMEND: Invalid system header !\n");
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
            MakePaddingPacket(current, Messages());
            return true;
        }
        NavPackFromPlaceholder(previous, current, next, savedHeader_, savedLength_, Messages());
        ++patched_;
        navigationStarted_ = true;
        return true;
    }
    Say("VOBMEND: Invalid input file structure %08lx !\n", static_cast<unsigned long>(ReadBigEndian32(current)));
    stop_ = true;
    return false;
}

// One positioned write per changed pack: the file pointer, which reading goes on from, stays.
void StreamRepair::WriteBack(const PackRef& slot)
{
    if (WriteFullyAt(slot.handle, Bytes(slot), slot.fileBytes, slot.offset))
        return;
    Say("VOBMEND: Unable to write back into %s !\n", slot.handle == input_.handle ? input_.name : retired_.name);
    writeFailed_ = true;
}

void StreamRepair::Output(const PackRef& slot)
{
    if (!navigationStarted_ || outputFailed_)
        return;
    if (removePadding_ && IsRemovablePaddingPack(Bytes(slot))) {
        ++removed_;
        return;
    }
    std::uint8_t* bytes = Bytes(slot);
    bool adjacent = runCount_ > 0 &&
        static_cast<std::uint8_t*>(runs_[runCount_ - 1].iov_base) + runs_[runCount_ - 1].iov_len == bytes;
    if (queued_ == maxQueued_ || (!adjacent && runCount_ == std::size(runs_))) {
        FlushOutput();
        adjacent = false;
    }
    queuedCounts_[queued_++] = {patched_, removed_};
    if (adjacent)
        runs_[runCount_ - 1].iov_len += kPackSize;
    else
        runs_[runCount_++] = {bytes, kPackSize};
}

// Writes the queued output. When a write fails, the run stops as if it had stopped at the
// pack that could not be written: what came after it is neither reported nor counted.
bool StreamRepair::FlushOutput()
{
    iovec* pieces = runs_;
    int count = static_cast<int>(runCount_);
    std::size_t done = 0;  // bytes of the queue written
    while (count > 0 && !outputFailed_) {
        long put = FileWriteGather(channels_.output, pieces, count);
        if (put <= 0) {
            countsAtFailure_ = queuedCounts_[done / kPackSize];
            outputFailed_ = writeFailed_ = stop_ = true;
            // A reader that went away ends the run as it ends any filter; anything else is reported.
            if (errno != EPIPE)
                std::fputs("VOBMEND: Unable to write output !\n", channels_.messages);
            break;
        }
        done += static_cast<std::size_t>(put);
        // Skip what was written: whole pieces, then the written part of the next one.
        for (auto rest = static_cast<std::size_t>(put); rest > 0;) {
            std::size_t step = std::min(rest, pieces->iov_len);
            pieces->iov_base = static_cast<std::uint8_t*>(pieces->iov_base) + step;
            pieces->iov_len -= step;
            rest -= step;
            if (pieces->iov_len == 0) {
                ++pieces;
                --count;
            }
        }
    }
    runCount_ = 0;
    queued_ = 0;
    return !outputFailed_;
}

// Where a message goes: after the output so far, and nowhere once that output failed.
std::FILE* StreamRepair::Messages() { return FlushOutput() ? channels_.messages : nullptr; }

void StreamRepair::Say(const char* format, ...)
{
    std::FILE* messages = Messages();
    if (messages == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(messages, format, arguments);
    va_end(arguments);
}

void StreamRepair::CloseRetired()
{
    if (retired_.handle >= 0)
        FileClose(retired_.handle);
    retired_ = {};
}

void StreamRepair::EndRun()
{
    if (filter_ && navigationStarted_ && packs_ > 0)
        Output(ring_[(packs_ - 1) % kRingSize]);
    FlushOutput();
    CloseRetired();
    FileClose(input_.handle);
    Counts counts = outputFailed_ ? countsAtFailure_ : Counts{patched_, removed_};
    std::fprintf(channels_.messages, "VOBMEND: %u packs patched.\n", counts.patched);
    std::fprintf(channels_.messages, "VOBMEND: %u padding packs removed.\n", counts.removed);
}

}  // namespace

RepairOutcome RepairStream(const char* inputName, bool filter, bool removePadding, const RepairChannels& channels,
                           std::size_t blockPacks)
{
    StreamRepair repair(filter, removePadding, channels, blockPacks);
    return repair.Run(inputName);
}

}  // namespace vobmend
