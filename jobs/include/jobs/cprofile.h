// One open profile file, with the string and 4-byte number calls the settings need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CProfilePrivate;

// A number value that QueryLong could not read, so that it gave the default.
struct UnreadableNumber {
    std::string key;
    std::string written;  // the value as the file has it
    std::uint32_t line;   // in the file, from 1
    std::uint32_t fallback;
};

// A key of the file that the queries of one section never see.
struct KeyOutside {
    std::string section;  // empty: the key stands before the first section
    std::string key;
    std::uint32_t line;
};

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
    // The number stored under the key: its 4 bytes in the hex form, or a plain decimal number
    // from 0 to 4294967295 (blanks around it allowed), as a hand-written file has it. The
    // default when the key is missing or holds anything else; that is noted where
    // CollectUnreadable points.
    std::uint32_t QueryLong(const char* app, const char* key, std::uint32_t defaultValue);
    // Where QueryLong notes the values it could not read; null notes nothing.
    void CollectUnreadable(std::vector<UnreadableNumber>* sink);
    // The keys of the file outside section `app`, in the order of their lines.
    std::vector<KeyOutside> KeysOutside(const char* app);
    // Whether the file holds the key at all.
    bool HasKey(const char* app, const char* key);
    int WriteLong(const char* app, const char* key, std::uint32_t value);
    // The writes between these two reach the file together, in one replace of it; when that
    // fails, none of them is kept.
    int BeginUpdate();
    int CommitUpdate();

private:
    CProfilePrivate* d_;
};
