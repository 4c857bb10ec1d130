/*
 * Holds the one table of settings keys, from which loading, saving, defaults, checks and help text
 * are all driven. Text and Number build its rows, and the small accept functions judge texts that
 * must have a certain form. SetSettingValue finds a row by name, checks the value against it and
 * only then writes the field. A new setting therefore needs its field in Settings and a row here,
 * and the loops pick it up.
 */
#include "jobs/settings_table.h"

#include "devices/drive_node.h"
#include "jobs/disc_plan.h"
#include "jobs/encode_quality.h"
#include "jobs/menu_language.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr std::uint32_t kNumberMax = 0xFFFFFFFFu;

// The text fields are arrays whose sizes may differ, so their member pointers differ in type. An
// instance of this function for each field gives them all one function pointer type that a row can
// hold.
template <auto Field>
char* TextOf(Settings& settings)
{
    return settings.*Field;
}

template <auto Field>
const char* ReadTextOf(const Settings& settings)
{
    return settings.*Field;
}

// The width is the size of the array, so it includes the terminating zero; sizeof does not
// evaluate the Settings{} in it. A null byDefault makes the work path the default. A row with
// accepts must also have takes, because SetSettingValue puts it into the error text.
template <auto Field>
constexpr SettingKey Text(const char* name, const char* byDefault, const char* note = nullptr,
                          bool (*accepts)(const char*) = nullptr, const char* takes = nullptr)
{
    return {name,
            SettingType::kText,
            &TextOf<Field>,
            &ReadTextOf<Field>,
            sizeof(Settings{}.*Field),
            nullptr,
            byDefault,
            0,
            0,
            0,
            false,
            nullptr,
            accepts,
            takes,
            note,
            true};
}

// Number rows have null text accessors and width 0, so users of a row must test its type before
// they touch either. With zeroForDefault, 0 is accepted even when it lies below min.
constexpr SettingKey Number(const char* name, std::uint32_t Settings::*field, std::uint32_t byDefault,
                            const char* note = nullptr, std::uint32_t min = 0, std::uint32_t max = kNumberMax,
                            const char* meaning = nullptr, bool zeroForDefault = false)
{
    return {name, SettingType::kNumber, nullptr, nullptr, 0,       field, nullptr, byDefault, min,
            max,  zeroForDefault,       meaning, nullptr, nullptr, note,  true};
}

// Works on a copy of the row and returns it. The key drops out of the help and the list of names,
// yet is still loaded, saved and given its default like the others.
constexpr SettingKey StoredOnly(SettingKey key)
{
    key.offered = false;
    return key;
}

// Empty: no recorder, which only the actions that use the drive need.
bool AcceptsDeviceAddress(const char* value)
{
    // Only the verdict of the parser counts here; the parsed address is dropped, and the field
    // keeps the text as written.
    DeviceAddress address;
    return value[0] == '\0' || ParseDeviceAddress(value, &address);
}

// Empty takes the standard from the title sets; anything else must name one.
bool AcceptsTvStandard(const char* value) { return value[0] == '\0' || ParseTvStandard(value) != TvStandard::kUnknown; }

bool AcceptsEncodeQuality(const char* value)
{
    EncodeQuality quality;
    return ParseEncodeQuality(value, &quality);
}

// The order of the rows is the order in which keys are read, written and listed in the help. Names
// are matched without regard to case, and the first match wins, so two rows must not differ in
// case alone.
const SettingKey kSettingKeys[] = {
    Text<&Settings::WorkPath>("WorkPath", nullptr),
    Text<&Settings::FolderName>("FolderName", "MyDvd", "the project name"),
    Text<&Settings::Prepare>("Prepare", "vobmend"),
    Text<&Settings::Author>("Author", "dvdauthor"),
    Text<&Settings::Image>("Image", "mkisofs"),
    Text<&Settings::Record>("Record", "burndeck-cdrecord"),
    Text<&Settings::Record2>("Record2", "burndeck-dvddao"),
    StoredOnly(Text<&Settings::VCDCreate>("VCDCreate", "vcdgear")),
    Text<&Settings::DevAddr>("DevAddr", "", nullptr, &AcceptsDeviceAddress,
                             "BUS,TARGET,LUN (three numbers, as burndeck-cli devices shows them) or nothing"),
    Text<&Settings::DrvLetter>("DrvLetter", ""),
    Number("DummyMode", &Settings::DummyMode, 0),
    Number("UseDVDDAO", &Settings::UseDVDDAO, 1),
    Number("EjectDisc", &Settings::EjectDisc, 1),
    Number("BurnSpeed", &Settings::BurnSpeed, 0),
    Number("BufferSize", &Settings::BufferSize, 16),
    Text<&Settings::LastOpenPath>("LastOpenPath", "."),
    Text<&Settings::TvStandard>("TvStandard", "", nullptr, &AcceptsTvStandard, "PAL, NTSC or nothing"),
    Number("DiscSize", &Settings::DiscSize, kSingleLayerMiB, nullptr, 1, kNumberMax, "the disc's size in MiB"),
    Text<&Settings::Convert>("Convert", "ffmpeg"),
    Text<&Settings::Probe>("Probe", "ffprobe"),
    Number("VerifyDisc", &Settings::VerifyDisc, 1),
    Number("TitleMenu", &Settings::TitleMenu, 1,
           "1: two or more title sets start at a title menu, 0: at the first title"),
    Number("MaxVideoRate", &Settings::MaxVideoRate, kDefaultMaxVideoKbps,
           "the highest average video rate of a conversion, in kb/s", kMinVideoKbps, kPeakVideoKbps,
           "the highest average video rate in kb/s", true),
    Text<&Settings::MenuTitle>("MenuTitle", "", "the menu's heading; empty: the project name"),
    Text<&Settings::MenuBackground>("MenuBackground", "", "a picture behind the menu"),
    Text<&Settings::MenuMusic>("MenuMusic", "", "an audio file played with it, up to 60 s: the menu lasts as long"),
    Text<&Settings::MenuLanguage>("MenuLanguage", "",
                                  "the language of the menu's buttons: en, de, fr, es, it, pt_BR, pl, nl, ru, ja or "
                                  "zh_CN; empty: the program's language",
                                  &AcceptsMenuLanguage, "en, de, fr, es, it, pt_BR, pl, nl, ru, ja, zh_CN or nothing"),
    Text<&Settings::EncodeQuality>("EncodeQuality", "standard",
                                   "fast, standard or best: the encoder's time for a better picture at the same "
                                   "size; default standard",
                                   &AcceptsEncodeQuality, "fast, standard or best"),
    Number("ChapterMinutes", &Settings::ChapterMinutes, kDefaultChapterMinutes,
           "a chapter every so many minutes in a title file without chapters of its own; default 10, 0: none "
           "but the start"),
    Number("ParallelJobs", &Settings::ParallelJobs, 0,
           "how many title sets convert at once; 0, the default: as many as the cores and memory allow; 1: one "
           "after another"),
    StoredOnly(Text<&Settings::LastProject>("LastProject", "")),
};

// Decimal digits only, at most 4294967295.
bool ParseNumber(const std::string& text, std::uint32_t* value)
{
    // Ten digits are enough for 4294967295, and ten nines still fit the 64-bit sum, so the loop
    // cannot overflow. Leading zeros count too: 1 written with eleven digits is refused.
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Ten digits can still be too many: 4294967296 passes the length test and is refused here.
    if (n > kNumberMax)
        return false;
    *value = static_cast<std::uint32_t>(n);
    return true;
}

// "a decimal number from 0 to 4294967295", or with the key's meaning and range.
std::string NumberTakes(const SettingKey& key)
{
    // For DiscSize the result is "the disc's size in MiB, a decimal number from 1 to 4294967295".
    const std::string range = "from " + std::to_string(key.min) + " to " + std::to_string(key.max);
    std::string takes = key.meaning != nullptr ? std::string(key.meaning) + ", " : std::string();
    // Zero lies outside the printed range, so the text names it separately, with the default it
    // stands for.
    if (key.zeroForDefault)
        return takes + range + " (0 for " + std::to_string(key.numberDefault) + ")";
    return takes + "a decimal number " + range;
}

}  // namespace

std::span<const SettingKey> SettingKeys() { return kSettingKeys; }

// The pointer leads into the static table and stays valid for the whole run; it is null when no
// row matches. Rows that are not offered are found only with storedToo.
const SettingKey* FindSettingKey(const char* name, bool storedToo)
{
    for (const SettingKey& key : kSettingKeys)
        if ((key.offered || storedToo) && strcasecmp(key.name, name) == 0)
            return &key;
    return nullptr;
}

void SetDefaultSettings(Settings& settings, const char* workPath)
{
    for (const SettingKey& key : kSettingKeys) {
        // The type decides which members of the row are valid. CopyField takes a null workPath as
        // empty text.
        if (key.type == SettingType::kNumber)
            settings.*key.number = key.numberDefault;
        else
            CopyField(key.text(settings), key.width, key.textDefault != nullptr ? key.textDefault : workPath);
    }
}

// Gives an empty string for an unknown name, for a number key and for WorkPath, whose default
// depends on the caller, so the result is never null.
const char* DefaultSettingText(const char* name)
{
    const SettingKey* key = FindSettingKey(name, true);
    return key != nullptr && key->textDefault != nullptr ? key->textDefault : "";
}

// With null settings the value is only checked, by the same rules as when it is stored. On failure
// the field stays as it was and error says why; on success error is not touched.
bool SetSettingValue(Settings* settings, const char* name, const std::string& value, std::string& error)
{
    const SettingKey* key = FindSettingKey(name);
    if (key == nullptr) {
        error = std::string("no settings key is named \"") + name + "\" (the keys are " + OfferedSettingNames() + ")";
        return false;
    }
    if (key->type == SettingType::kNumber) {
        std::uint32_t number = 0;
        // DiscSize refuses 0, since its range starts at 1 and it has no zeroForDefault.
        // MaxVideoRate accepts 0, which is stored as 0 and not replaced by the default.
        const bool inRange = ParseNumber(value, &number) &&
            ((number >= key->min && number <= key->max) || (key->zeroForDefault && number == 0));
        if (!inRange) {
            error = std::string(key->name) + " takes " + NumberTakes(*key) + ", not \"" + value + "\"";
            return false;
        }
        if (settings != nullptr)
            settings->*key->number = number;
        return true;
    }
    // The form is checked before the length, so a long value of the wrong form gets the message
    // about what the key takes.
    if (key->accepts != nullptr && !key->accepts(value.c_str())) {
        error = std::string(key->name) + " takes " + key->takes + ", not \"" + value + "\"";
        return false;
    }
    // The width counts the terminating zero, so a value of exactly width characters is already too
    // long. CopyField would cut it silently, hence the refusal here.
    if (value.size() >= key->width) {
        error = std::string(key->name) + " holds at most " + std::to_string(key->width - 1) + " characters, \"" +
            value + "\" has " + std::to_string(value.size());
        return false;
    }
    if (settings != nullptr)
        CopyField(key->text(*settings), key->width, value.c_str());
    return true;
}

std::string OfferedSettingNames()
{
    std::string names;
    for (const SettingKey& key : kSettingKeys)
        if (key.offered)
            names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

std::string SettingKeysHelp(std::size_t width)
{
    std::string text = "Settings keys:";
    std::size_t lineStart = 0;
    // Words are joined by a blank, or by a line break where the line would grow too long.
    auto addWords = [&](const std::string& words) {
        for (std::size_t at = 0; at < words.size();) {
            std::size_t end = words.find(' ', at);
            if (end == std::string::npos)
                end = words.size();
            // The 1 is the joining blank. With width 80 and 75 characters on the line, a word of 4
            // still fits, while one of 5 starts a new line. A word longer than the width is not
            // split but gets a line of its own.
            if (text.size() - lineStart + 1 + (end - at) > width) {
                text += '\n';
                lineStart = text.size();
            } else {
                text += ' ';
            }
            text.append(words, at, end - at);
            at = end + 1;
        }
    };
    bool first = true;
    for (const SettingKey& key : kSettingKeys) {
        if (!key.offered)
            continue;
        // The comma goes straight into the text, not through addWords, so it sticks to the word
        // before it.
        if (!first)
            text += ',';
        first = false;
        std::string note = key.note != nullptr ? key.note : "";
        // A range is shown only where the row sets an upper limit of its own. It is appended to
        // the note after a colon, so such a row needs a note, or the bracket would open with the
        // colon.
        if (key.type == SettingType::kNumber && key.max != kNumberMax)
            note += ": " + std::to_string(key.min) + " to " + std::to_string(key.max) + ", default " +
                std::to_string(key.numberDefault);
        addWords(note.empty() ? std::string(key.name) : std::string(key.name) + " (" + note + ")");
    }
    return text + ".\n";
}
