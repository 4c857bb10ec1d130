// libFuzzer target: a title split over one to four real files, VTS_01_1.VOB ... VTS_01_4.VOB,
// in a scratch folder, repaired in filter mode and then in place. Checks what must hold for any
// input: filter mode writes whole 2048-byte packs; in place nothing goes to standard output,
// every file keeps its length and only whole packs change. Each run is made twice, reading in
// blocks and pack by pack, and both must agree in every byte and message.
//
// Input: byte 0 bits 0-1 = number of files - 1, bit 2 = keep padding packs; bytes 1 to 6 =
// three 16-bit cut offsets (little-endian, taken modulo the stream size + 1); the rest is the
// stream.
#include "repair/stream_repair.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPack = 2048;
constexpr std::size_t kHeader = 7;
constexpr int kMaxFiles = 4;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_title_sequence: %s\n", what);
        std::abort();
    }
}

std::string ScratchFolder()
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = std::string(base) + "/fuzz-title-XXXXXX";
    Check(mkdtemp(folder.data()) != nullptr, "cannot make the scratch folder");
    return folder;
}

struct Scratch {
    std::string folder = ScratchFolder();

    std::string Member(int number) const { return folder + "/VTS_01_" + std::to_string(number) + ".VOB"; }
    ~Scratch()
    {
        for (int number = 1; number <= kMaxFiles; ++number)
            unlink(Member(number).c_str());
        rmdir(folder.c_str());
    }
};

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(handle >= 0, "cannot write a member");
    for (std::size_t done = 0; done < size;) {
        ssize_t put = write(handle, data + done, size - done);
        Check(put > 0, "cannot write a member");
        done += static_cast<std::size_t>(put);
    }
    close(handle);
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(handle >= 0, "cannot read a member back");
    std::uint8_t block[65536];
    for (ssize_t got; (got = read(handle, block, sizeof block)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    close(handle);
    return bytes;
}

bool IsStartCode(const std::uint8_t* bytes, std::uint8_t code)
{
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == code;
}

// Every changed byte lies in a window of 2048 bytes (shorter at the end of the file) that was a
// pack the repair accepts (it began with a pack header or private_stream_1) and that now begins
// with what the repair writes there (a pack header, or a padding packet).
void CheckOnlyWholePacksChanged(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after)
{
    auto candidate = [&](std::size_t at) {
        return at + 4 <= before.size() && (IsStartCode(&before[at], 0xBA) || IsStartCode(&before[at], 0xBD)) &&
            (IsStartCode(&after[at], 0xBA) || IsStartCode(&after[at], 0xBE));
    };
    std::size_t covered = 0;  // bytes before this are checked
    for (std::size_t at = 0; at < before.size(); ++at) {
        if (at < covered || before[at] == after[at])
            continue;
        // The latest possible pack start reaches furthest; any valid cover contains one.
        std::size_t lowest = at >= kPack - 1 ? at - (kPack - 1) : 0;
        std::size_t start = at + 1;
        while (start-- > lowest && !candidate(start)) {
        }
        Check(start + 1 > lowest && candidate(start), "a byte changed outside any whole pack");
        covered = start + kPack;
    }
}

struct Run {
    vobmend::RepairOutcome outcome;
    std::string messages;
    std::vector<std::uint8_t> output;
    std::vector<std::vector<std::uint8_t>> members;  // the files after the run

    bool operator==(const Run&) const = default;
};

Run Repair(const std::string& first, bool filter, bool removePadding, std::size_t blockPacks)
{
    int output = memfd_create("fuzz-output", MFD_CLOEXEC);
    Check(output >= 0, "memfd_create");
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* messages = open_memstream(&text, &length);
    Run run;
    run.outcome = vobmend::RepairStream(first.c_str(), filter, removePadding, {output, messages}, blockPacks);
    std::fclose(messages);
    run.messages.assign(text, length);
    std::free(text);
    std::uint8_t block[65536];
    for (ssize_t got; (got = pread(output, block, sizeof block, static_cast<off_t>(run.output.size()))) > 0;)
        run.output.insert(run.output.end(), block, block + got);
    close(output);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    if (size < kHeader)
        return 0;
    const int files = (data[0] & 3) + 1;
    const bool removePadding = (data[0] & 4) == 0;
    const std::uint8_t* stream = data + kHeader;
    const std::size_t streamSize = size - kHeader;
    std::size_t cuts[kMaxFiles + 1] = {0, 0, 0, 0, streamSize};
    for (int i = 0; i < 3; ++i)
        cuts[i + 1] = (data[1 + 2 * i] | (data[2 + 2 * i] << 8)) % (streamSize + 1);
    std::sort(cuts + 1, cuts + 4);
    // Files beyond `files` take no bytes: the last file takes the rest.
    for (int i = files; i < kMaxFiles; ++i)
        cuts[i] = streamSize;

    std::vector<std::vector<std::uint8_t>> members;
    for (int i = 0; i < files; ++i)
        members.emplace_back(stream + cuts[i], stream + cuts[i + 1]);
    auto layOut = [&] {
        for (int number = 1; number <= kMaxFiles; ++number)
            unlink(scratch.Member(number).c_str());
        for (int i = 0; i < files; ++i)
            WriteFile(scratch.Member(i + 1), members[i].data(), members[i].size());
    };
    const std::string first = scratch.Member(1);

    Run filtered[2], inPlace[2];
    for (int way = 0; way < 2; ++way) {
        std::size_t blockPacks = way == 0 ? vobmend::kDefaultBlockPacks : 1;
        layOut();
        filtered[way] = Repair(first, true, removePadding, blockPacks);
        inPlace[way] = Repair(first, false, removePadding, blockPacks);
        for (int i = 0; i < files; ++i)
            inPlace[way].members.push_back(ReadFile(scratch.Member(i + 1)));
    }
    Check(filtered[0] == filtered[1] && inPlace[0] == inPlace[1], "reading in blocks and pack by pack disagree");

    Check(filtered[0].output.size() % kPack == 0, "filter mode wrote a partial pack");
    Check(inPlace[0].output.empty(), "in place wrote to standard output");
    // A member is a file of its own: packs never span two of them.
    for (int i = 0; i < files; ++i) {
        const std::vector<std::uint8_t>& after = inPlace[0].members[i];
        Check(after.size() == members[i].size(), "in place changed a file's length");
        CheckOnlyWholePacksChanged(members[i], after);
    }
    return 0;
}
