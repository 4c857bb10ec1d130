// Every key of the settings file, once: its name, its field in Settings, its type, its default
// and the values the command line's --set takes. The loader, the saver, --set, --settings, the
// usage's list of keys and the Configure dialog's Default button all read this table.
#pragma once

#include "jobs/project_record.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class SettingType { kText, kNumber };

struct SettingKey {
    const char* name;
    SettingType type;
    // A text's field and its width (terminator included), or a number's field.
    char* (*text)(Settings&);
    const char* (*read)(const Settings&);
    std::size_t width;
    std::uint32_t Settings::*number;
    // The default: a text (nullptr for WorkPath, whose default is the settings' own folder), or
    // a number.
    const char* textDefault;
    std::uint32_t numberDefault;
    // The numbers --set takes: min to max; with `zeroForDefault` 0 as well, meaning the default.
    std::uint32_t min;
    std::uint32_t max;
    bool zeroForDefault;
    // What the value is, for the refusal of a bad --set and for the usage ("the disc's size in
    // MiB"); nullptr: only its type.
    const char* meaning;
    // A text --set checks further (nullptr: any text that fits), and what it takes in words.
    bool (*accepts)(const char* value);
    const char* takes;
    // The usage's note after the key's name; nullptr: none.
    const char* note;
    // False for a key that is still read and written back but no longer offered: --set refuses
    // it and the usage does not name it.
    bool offered;
};

// Every key, in the settings file's order.
std::span<const SettingKey> SettingKeys();

// The key named `name`, without regard to case; nullptr when there is none. A key that is not
// offered is found only with `storedToo`.
const SettingKey* FindSettingKey(const char* name, bool storedToo = false);

// Puts every key's default into `settings`; WorkPath becomes `workPath`.
void SetDefaultSettings(Settings& settings, const char* workPath);

// The key's text default, or "" for one without.
const char* DefaultSettingText(const char* name);

// Checks VALUE for the offered key NAME and, when `settings` is given, stores it. Numbers are
// decimal, within the key's range; a text must fit its field and pass the key's own check.
// False with `error` naming the key and what is wrong.
bool SetSettingValue(Settings* settings, const char* name, const std::string& value, std::string& error);

// "WorkPath, FolderName, ...": every offered key, in the settings file's order.
std::string OfferedSettingNames();

// The usage's paragraph of the keys: each offered key with its note, its range and default where
// --set limits them, wrapped to lines of at most `width` characters, with a final line break.
std::string SettingKeysHelp(std::size_t width);
