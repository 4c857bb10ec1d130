// Profile files: "[Application]" sections of "Key=value" lines. A value is a byte string; one
// that is text with its terminating zero is stored as that text, anything else as "hex:"
// followed by two hex digits a byte, so every read gives back exactly the bytes written.
// Every write replaces the file atomically (temporary file, then rename); an update lets many
// writes share one replace.
#pragma once

#include <cstdint>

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
