// One open profile file, with the string and 4-byte number calls the settings need.
#pragma once

#include <cstdint>

struct CProfilePrivate;

class CProfile {
public:
    explicit CProfile(std::uintptr_t anchor);
    virtual ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // With a name: opens that file. Without one (null): the per-user profile.
    int Open(const char* fileName);
    // Opens "directory/fileName"; fails when the joined path does not fit.
    int OpenIn(const char* directory, const char* fileName);
    void Close();
    int IsOpen() const;

    // The default is copied when the key is missing. Returns the reported length.
    std::uint32_t QueryString(const char* app, const char* key, const char* defaultText, std::uint32_t size,
                              char* buffer);
    int WriteString(const char* app, const char* key, const char* text);
    // The stored length of the key in bytes (a text's terminator included); false when missing.
    bool QuerySize(const char* app, const char* key, std::uint32_t* size);
    // The default when the key is missing or not stored as exactly 4 bytes.
    std::uint32_t QueryLong(const char* app, const char* key, std::uint32_t defaultValue);
    int WriteLong(const char* app, const char* key, std::uint32_t value);
    // The writes between these two reach the file together, in one replace of it; when that
    // fails, none of them is kept.
    int BeginUpdate();
    int CommitUpdate();

private:
    CProfilePrivate* d_;
};
