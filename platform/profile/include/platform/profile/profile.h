// Profile files: "[Application]" sections of "Key=value" lines. A value is a byte string; a
// string written with its terminating zero is stored as that text, data (and a string that
// cannot stand on one line) as "hex:" followed by two hex digits a byte, so every read gives
// back exactly the bytes written and the file shows which call wrote a value. Key lines before
// the first section are read by no query and written back as they were.
// Every write replaces the file atomically (temporary file, then rename); an update lets many
// writes share one replace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using HINI = std::uintptr_t;

// The per-user profile, opened on first use below $XDG_CONFIG_HOME/burndeck (default
// ~/.config/burndeck); it is never closed.
constexpr HINI HINI_USERPROFILE = ~static_cast<HINI>(0);

// Opens (and creates empty when missing) a profile file. Returns 0 when the file can be
// neither read nor created, and when its name holds anything but a regular file (a FIFO, a
// device, a folder: refused at once, never waited on). `anchor` is kept for the caller's
// symmetry and not used.
HINI PrfOpenProfile(std::uintptr_t anchor, const char* fileName);

// Closes a handle from PrfOpenProfile; HINI_USERPROFILE and 0 are refused.
bool PrfCloseProfile(HINI profile);

// Starts an update: the writes that follow change what queries read at once, but reach the
// file only with PrfCommitUpdate, all in one replace of it. False when the profile is not open
// or an update runs already. Closing the profile during an update drops its changes.
bool PrfBeginUpdate(HINI profile);

// Writes every change since PrfBeginUpdate in one replace of the file and ends the update.
// When that fails, the changes are taken back, so memory holds what the file holds; the old
// file stays as it was and no temporary file is left.
bool PrfCommitUpdate(HINI profile);

// Copies the text stored under app/key (or `defaultText` when the key is missing or its value
// is not text) into `buffer`, cut to size - 1 bytes and terminated; a cut never ends inside a
// UTF-8 sequence (the whole character is left out). Returns the number
// of bytes placed in the buffer including the terminator (0 when nothing fits).
std::uint32_t PrfQueryProfileString(HINI profile, const char* app, const char* key, const char* defaultText,
                                    char* buffer, std::uint32_t size);

// Stores `text` with its terminator; a null `text` removes the key.
bool PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* text);

// Stored length of app/key in bytes; false when the key is missing.
bool PrfQueryProfileSize(HINI profile, const char* app, const char* key, std::uint32_t* size);

// Copies the stored bytes of app/key into `buffer`. On entry *size is the buffer size; on
// success it is the stored length. Fails (copying nothing) when the key is missing or the
// value does not fit.
bool PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer, std::uint32_t* size);

// Stores `size` bytes; a null `data` removes the key.
bool PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data, std::uint32_t size);

// The form a value has in the file: text, or the hex form (always that of data written with
// PrfWriteProfileData; a hand-written value in it counts as hex only with valid digits).
enum PrfValueForm : std::uint32_t { PRF_MISSING = 0, PRF_TEXT = 1, PRF_HEX = 2 };

// The form of app/key and, through `line` when given, the line of the file it was read from
// (1 for the first; 0 when the key is missing or was written since the file was read).
PrfValueForm PrfQueryProfileForm(HINI profile, const char* app, const char* key, std::uint32_t* line);

// A key line read from the file.
struct PrfKeyLine {
    std::string section;  // empty for a line before the first section
    std::string key;
    std::uint32_t line;
};

// The keys read from the file that no query of section `app` finds: those of the other sections
// and those before the first section, in the order of their lines.
std::vector<PrfKeyLine> PrfQueryKeysOutside(HINI profile, const char* app);

// Replaces the file `path` with `text` as a profile save does: a locked temporary file beside
// it, written, synced and renamed over it, so a reader sees the old file or the new one, never
// a half-written one. False, with the errno in `error`, when that failed; the old file is then
// as it was and no temporary file is left.
bool PrfReplaceFile(const char* path, std::string_view text, int* error);
