// vobfixture: turns a DVD program stream with complete navigation packs (as ffmpeg's
// -target pal-dvd writes it) into the damaged forms that vobmend repairs, optionally split
// over a title file sequence.
//
//   vobfixture [-f ps2|placeholder|mixed] [-s PACKS] INPUT OUTPUT
//
// ps2:         each navigation pack becomes its pack header followed by one private_stream_2
//              packet of PES_packet_length 2028 (all zero).
// placeholder: each navigation pack becomes a placeholder sector (a private_stream_1 packet
//              filling the sector, no pack header); the stream then starts with one pack that
//              carries the system header, so that vobmend has a header to build from.
// mixed:       placeholder and ps2 forms alternate (with the system header pack in front).
// -s PACKS:    OUTPUT names the first file of a title file sequence (e.g. VTS_01_1.VOB);
//              each file gets PACKS packs.
#include "repair/sequence_name.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kPackSize = 2048;
constexpr std::size_t kNameSize = 4096;

enum class Form { Ps2, Placeholder, Mixed };

bool HasStartCode(const std::uint8_t* at, std::uint8_t code)
{
    return at[0] == 0 && at[1] == 0 && at[2] == 1 && at[3] == code;
}

// Pack header, system header at 14, PCI packet right behind it.
bool IsCompleteNavPack(const std::uint8_t* pack)
{
    if (!HasStartCode(pack, 0xBA) || !HasStartCode(pack + 14, 0xBB))
        return false;
    std::size_t pci = 20 + ((std::size_t{pack[18]} << 8) | pack[19]);
    return pci + 4 <= kPackSize && HasStartCode(pack + pci, 0xBF);
}

void MakePs2Form(std::uint8_t* pack)
{
    static const std::uint8_t header[] = {0x00, 0x00, 0x01, 0xBF, 0x07, 0xEC};
    std::memset(pack + 14, 0, kPackSize - 14);
    std::memcpy(pack + 14, header, sizeof header);
}

void MakePlaceholder(std::uint8_t* pack)
{
    static const std::uint8_t header[] = {0x00, 0x00, 0x01, 0xBD, 0x07, 0xFA};
    std::memset(pack, 0, kPackSize);
    std::memcpy(pack, header, sizeof header);
    pack[16] = 0xA0;
}

// The navigation pack's own pack header and system header, then padding to the end.
void MakeSystemHeaderPack(const std::uint8_t* navPack, std::uint8_t* pack)
{
    std::size_t headers = 20 + ((std::size_t{navPack[18]} << 8) | navPack[19]);
    std::size_t paddingLength = kPackSize - headers - 6;
    std::memcpy(pack, navPack, headers);
    std::uint8_t* padding = pack + headers;
    padding[0] = 0x00;
    padding[1] = 0x00;
    padding[2] = 0x01;
    padding[3] = 0xBE;
    padding[4] = static_cast<std::uint8_t>(paddingLength >> 8);
    padding[5] = static_cast<std::uint8_t>(paddingLength);
    std::memset(padding + 6, 0xFF, paddingLength);
}

class SequenceWriter {
public:
    SequenceWriter(const char* firstName, unsigned long packsPerFile) : packsPerFile_(packsPerFile)
    {
        std::snprintf(name_, sizeof name_, "%s", firstName);
    }
    ~SequenceWriter()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }

    bool Write(const std::uint8_t* pack)
    {
        if (file_ == nullptr || (packsPerFile_ != 0 && packsInFile_ == packsPerFile_)) {
            if (!OpenNext())
                return false;
        }
        ++packsInFile_;
        return std::fwrite(pack, kPackSize, 1, file_) == 1;
    }

    bool Close()
    {
        bool ok = file_ == nullptr || std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    bool OpenNext()
    {
        if (file_ != nullptr) {
            if (std::fclose(file_) != 0)
                return false;
            file_ = nullptr;
            if (!NextSequenceName(name_, name_, sizeof name_, 1)) {
                std::fprintf(stderr, "vobfixture: the sequence has no file after the last one\n");
                return false;
            }
        }
        file_ = std::fopen(name_, "wb");
        if (file_ == nullptr)
            std::fprintf(stderr, "vobfixture: cannot create %s\n", name_);
        packsInFile_ = 0;
        return file_ != nullptr;
    }

    char name_[kNameSize];
    unsigned long packsPerFile_;
    unsigned long packsInFile_ = 0;
    std::FILE* file_ = nullptr;
};

int Usage()
{
    std::fputs("usage: vobfixture [-f ps2|placeholder|mixed] [-s PACKS] INPUT OUTPUT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Form form = Form::Ps2;
    unsigned long packsPerFile = 0;
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
        std::string option = argv[arg], value = argv[arg + 1];
        if (option == "-f" && value == "ps2")
            form = Form::Ps2;
        else if (option == "-f" && value == "placeholder")
            form = Form::Placeholder;
        else if (option == "-f" && value == "mixed")
            form = Form::Mixed;
        else if (option == "-s" && std::strtoul(value.c_str(), nullptr, 10) > 0)
            packsPerFile = std::strtoul(value.c_str(), nullptr, 10);
        else
            return Usage();
    }
    if (argc - arg != 2)
        return Usage();

    std::FILE* input = std::fopen(argv[arg], "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "vobfixture: cannot open %s\n", argv[arg]);
        return 1;
    }
    SequenceWriter output(argv[arg + 1], packsPerFile);
    std::uint8_t pack[kPackSize];
    std::uint8_t headerPack[kPackSize];
    unsigned long navPacks = 0;
    bool ok = true;
    std::size_t got;
    while (ok && (got = std::fread(pack, 1, kPackSize, input)) == kPackSize) {
        if (IsCompleteNavPack(pack)) {
            if (navPacks == 0 && form != Form::Ps2) {
                MakeSystemHeaderPack(pack, headerPack);
                ok = output.Write(headerPack);
            }
            bool placeholder = form == Form::Placeholder || (form == Form::Mixed && navPacks % 2 == 0);
            placeholder ? MakePlaceholder(pack) : MakePs2Form(pack);
            ++navPacks;
        }
        ok = ok && output.Write(pack);
    }
    bool trailing = ok && got != 0;
    std::fclose(input);
    if (!output.Close() || !ok || trailing) {
        std::fprintf(stderr, "vobfixture: %s\n", trailing ? "input is not made of 2048-byte packs" : "write failed");
        return 1;
    }
    std::printf("%lu\n", navPacks);  // the number of packs vobmend will patch
    return 0;
}
