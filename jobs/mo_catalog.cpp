#include "jobs/mo_catalog.h"
#include "jobs/error_text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

constexpr std::uint32_t kMagic = 0x950412DEu;
constexpr std::uint32_t kSwappedMagic = 0xDE120495u;
constexpr std::size_t kHeaderSize = 28;  // magic, revision, count, two table offsets, hash size and offset
constexpr std::size_t kMaxCatalog = 16u << 20;

class Reader {
public:
    Reader(std::string_view data, bool swapped) : data_(data), swapped_(swapped) {}

    // The 32-bit word at `offset`; false when it lies outside the file.
    bool Word(std::size_t offset, std::uint32_t* value) const
    {
        if (offset > data_.size() || data_.size() - offset < 4)
            return false;
        std::uint32_t v = 0;
        std::memcpy(&v, data_.data() + offset, 4);
        *value = swapped_ ? __builtin_bswap32(v) : v;
        return true;
    }

    // The string whose length and offset the table entry at `entry` holds; false when either
    // lies outside the file or the string is not followed by its terminating NUL.
    bool String(std::size_t entry, std::string_view* text) const
    {
        std::uint32_t length = 0, offset = 0;
        if (!Word(entry, &length) || !Word(entry + 4, &offset))
            return false;
        if (offset > data_.size() || data_.size() - offset <= length || data_[offset + length] != '\0')
            return false;
        *text = data_.substr(offset, length);
        return true;
    }

private:
    std::string_view data_;
    bool swapped_;
};

}  // namespace

bool ReadMoCatalog(const std::string& path, std::map<std::string, std::string>* messages, std::string* error)
{
    messages->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = ErrorText(errno != 0 ? errno : ENOENT);
        return false;
    }
    std::string data;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (data.size() > kMaxCatalog) {
            *error = "larger than a message catalog can be";
            return false;
        }
    }
    if (in.bad()) {
        *error = "cannot be read";
        return false;
    }
    std::uint32_t magic = 0;
    if (data.size() < kHeaderSize || (std::memcpy(&magic, data.data(), 4), magic != kMagic && magic != kSwappedMagic)) {
        *error = "no message catalog";
        return false;
    }
    const Reader reader(data, magic == kSwappedMagic);
    std::uint32_t revision = 0, count = 0, originals = 0, translations = 0;
    reader.Word(4, &revision);
    reader.Word(8, &count);
    reader.Word(12, &originals);
    reader.Word(16, &translations);
    // Revisions 0 and 1 share the tables read here; a later major revision may not.
    if ((revision >> 16) > 1) {
        *error = "a message catalog of an unknown revision";
        return false;
    }
    if (count > data.size() / 16) {
        *error = "a damaged message catalog (its tables run past its end)";
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view original, translation;
        if (!reader.String(originals + std::size_t{i} * 8, &original) ||
            !reader.String(translations + std::size_t{i} * 8, &translation)) {
            *error = "a damaged message catalog (an entry lies outside it)";
            messages->clear();
            return false;
        }
        if (original.empty())
            continue;  // the header
        // A plural message: its singular, then its forms, each after a NUL.
        original = original.substr(0, original.find('\0'));
        translation = translation.substr(0, translation.find('\0'));
        if (!translation.empty())
            messages->emplace(std::string(original), std::string(translation));
    }
    return true;
}
