#include "repair/sequence_name.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-insensitive test whether `text` starts with the upper-case literal `word`.
bool StartsWithUpper(const char* text, const char* word)
{
    for (; *word != '\0'; ++text, ++word) {
        if (Upper(*text) != *word)
            return false;
    }
    return true;
}

// First occurrence of the upper-case literal `word` in `text`, compared case-insensitively.
const char* FindUpper(const char* text, const char* word)
{
    for (; *text != '\0'; ++text) {
        if (StartsWithUpper(text, word))
            return text;
    }
    return nullptr;
}

struct NumberField {
    std::size_t start = 0;  // offset of the first digit in the whole name
    std::size_t width = 0;
};

// TRACKnn...: the two digits right behind TRACK.
bool FindTrackField(const char* name, std::size_t filePart, NumberField& field)
{
    const char* file = name + filePart;
    if (!StartsWithUpper(file, "TRACK") || !IsDigit(file[5]) || !IsDigit(file[6]))
        return false;
    field = {filePart + 5, 2};
    return true;
}

// ..._n.MPG / ..._nnn.VOB: one to three digits between an underscore and the extension.
// Only the first ".MPG" is tried; ".VOB" only when the file part has no ".MPG" at all.
bool FindExtensionField(const char* name, std::size_t filePart, NumberField& field)
{
    const char* file = name + filePart;
    const char* extension = FindUpper(file, ".MPG");
    if (extension == nullptr)
        extension = FindUpper(file, ".VOB");
    if (extension == nullptr)
        return false;

    std::size_t end = static_cast<std::size_t>(extension - name);
    std::size_t start = end;
    while (start > filePart && end - start < 3 && IsDigit(name[start - 1]))
        --start;
    if (start == end || start == filePart || name[start - 1] != '_')
        return false;
    field = {start, end - start};
    return true;
}

std::uint32_t PowerOfTen(std::size_t exponent)
{
    std::uint32_t value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

bool FormName(const char* name, char* out, std::size_t outSize, int step)
{
    std::size_t length = std::strlen(name);
    std::size_t filePart = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] == '/' || name[i] == '\\')
            filePart = i + 1;
    }

    NumberField field;
    if (!FindTrackField(name, filePart, field) && !FindExtensionField(name, filePart, field))
        return false;

    std::uint32_t number = 0;
    for (std::size_t i = 0; i < field.width; ++i)
        number = number * 10 + static_cast<std::uint32_t>(name[field.start + i] - '0');
    std::uint32_t next = number + static_cast<std::uint32_t>(step);
    if (next == 0 || next >= PowerOfTen(field.width) || length >= outSize)
        return false;

    if (out != name)
        std::memcpy(out, name, length + 1);
    for (std::size_t i = field.width; i-- > 0; next /= 10)
        out[field.start + i] = static_cast<char>('0' + next % 10);
    return true;
}

}  // namespace

int NextSequenceName(const char* name, char* out, std::size_t outSize, int step)
{
    if (FormName(name, out, outSize, step))
        return 1;
    std::memset(out, 0, outSize);
    return 0;
}
