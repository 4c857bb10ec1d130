/*
 * Reads and writes settings in one profile at a time through the Prf calls, either the user
 * profile or a named file. Open and OpenIn set the handle that the later queries and writes pass
 * on, and Close or the destructor gives it up. Numbers can be stored as raw bytes or as decimal
 * text; QueryLong accepts both and can report values it could not read to a list the caller
 * supplies.
 */
#include "jobs/cprofile.h"

#include "platform/profile/profile.h"

#include <cstdio>
#include <cstring>

struct CProfilePrivate {
    std::uintptr_t anchor = 0;
    HINI handle = 0;
    int open = 0;
    // Borrowed from the caller, so it must outlive its use here; null means nothing is collected.
    // Open and Close leave it set.
    std::vector<UnreadableNumber>* unreadable = nullptr;
};

namespace {

// Digits only, with blanks (spaces, tabs) before and after; at most 4294967295.
bool ParseDecimal(const char* text, std::uint32_t* value)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    std::uint64_t n = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        n = n * 10 + static_cast<unsigned>(*text - '0');
        // Checked after each digit, so the 64-bit n cannot wrap: 4294967296 is refused at its last
        // digit, and *value stays untouched.
        if (n > 0xFFFFFFFFu)
            return false;
    }
    while (*text == ' ' || *text == '\t')
        ++text;
    if (digits == 0 || *text != '\0')
        return false;
    *value = static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace

CProfile::CProfile(std::uintptr_t anchor) : d_(new CProfilePrivate) { d_->anchor = anchor; }

CProfile::~CProfile()
{
    Close();
    delete d_;
}

int CProfile::Open(const char* fileName)
{
    // The previous profile is given up first, so even a failed open leaves none open.
    Close();
    if (fileName == nullptr) {
        d_->handle = HINI_USERPROFILE;
        d_->open = 1;
        return d_->open;
    }
    d_->handle = PrfOpenProfile(d_->anchor, fileName);
    d_->open = d_->handle != 0 ? 1 : 0;
    return d_->open;
}

int CProfile::OpenIn(const char* directory, const char* fileName)
{
    char path[256];
    int n = std::snprintf(path, sizeof path, "%s/%s", directory, fileName);
    // snprintf leaves the terminator out of its count: 255 characters fit, 256 are refused. The
    // profile already open then stays open.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path)
        return 0;  // a cut path would name some other file
    return Open(path);
}

void CProfile::Close()
{
    // The user profile's handle was not obtained from PrfOpenProfile, so it is only forgotten. The
    // reset below makes a second Close harmless.
    if (d_->open != 0 && d_->handle != HINI_USERPROFILE)
        PrfCloseProfile(d_->handle);
    d_->handle = 0;
    d_->open = 0;
}

int CProfile::IsOpen() const { return d_->open; }

std::uint32_t CProfile::QueryString(const char* app, const char* key, const char* defaultText, std::uint32_t size,
                                    char* buffer)
{
    return PrfQueryProfileString(d_->handle, app, key, defaultText, buffer, size);
}

bool CProfile::QuerySize(const char* app, const char* key, std::uint32_t* size)
{
    return PrfQueryProfileSize(d_->handle, app, key, size);
}

int CProfile::WriteString(const char* app, const char* key, const char* text)
{
    return PrfWriteProfileString(d_->handle, app, key, text) ? 1 : 0;
}

std::uint32_t CProfile::QueryLong(const char* app, const char* key, std::uint32_t defaultValue)
{
    std::uint32_t line = 0;
    const PrfValueForm form = PrfQueryProfileForm(d_->handle, app, key, &line);
    std::uint32_t size = 0;
    if (form == PRF_MISSING || !PrfQueryProfileSize(d_->handle, app, key, &size))
        return defaultValue;
    std::string bytes(size, '\0');
    if (!PrfQueryProfileData(d_->handle, app, key, bytes.data(), &size))
        return defaultValue;
    std::uint32_t value = 0;
    // The bytes are copied in the machine's own order, matching what WriteLong stores. Hex data of
    // another length counts as unreadable.
    if (form == PRF_HEX && size == sizeof value) {
        std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }
    // Text comes with its terminator.
    const bool text = form == PRF_TEXT && !bytes.empty() && bytes.back() == '\0';
    if (text && ParseDecimal(bytes.c_str(), &value))
        return value;
    // A missing key returned earlier, so only values that are present but unusable are reported.
    if (d_->unreadable != nullptr) {
        std::string written;
        if (text) {
            written.assign(bytes.c_str());
        } else {
            static const char digits[] = "0123456789abcdef";
            written = "hex:";
            for (char c : bytes) {
                // Without the unsigned cast, a byte such as 0xff could give a negative index;
                // bytes 0a ff become "hex:0aff".
                auto byte = static_cast<unsigned char>(c);
                written += digits[byte >> 4];
                written += digits[byte & 15];
            }
        }
        d_->unreadable->push_back({key, written, line, defaultValue});
    }
    return defaultValue;
}

void CProfile::CollectUnreadable(std::vector<UnreadableNumber>* sink) { d_->unreadable = sink; }

std::vector<KeyOutside> CProfile::KeysOutside(const char* app)
{
    std::vector<KeyOutside> keys;
    if (d_->open == 0)
        return keys;
    for (PrfKeyLine& found : PrfQueryKeysOutside(d_->handle, app))
        keys.push_back({std::move(found.section), std::move(found.key), found.line});
    return keys;
}

bool CProfile::HasKey(const char* app, const char* key)
{
    return d_->open != 0 && PrfQueryProfileForm(d_->handle, app, key, nullptr) != PRF_MISSING;
}

int CProfile::WriteLong(const char* app, const char* key, std::uint32_t value)
{
    return PrfWriteProfileData(d_->handle, app, key, &value, sizeof value) ? 1 : 0;
}

// Begin and commit each use the current handle, so the same profile must stay open between them.
int CProfile::BeginUpdate() { return PrfBeginUpdate(d_->handle) ? 1 : 0; }

int CProfile::CommitUpdate() { return PrfCommitUpdate(d_->handle) ? 1 : 0; }
