#include "jobs/cprofile.h"

#include "platform/profile/profile.h"

#include <cstdio>

struct CProfilePrivate {
    std::uintptr_t anchor = 0;
    HINI handle = 0;
    int open = 0;
};

CProfile::CProfile(std::uintptr_t anchor) : d_(new CProfilePrivate) { d_->anchor = anchor; }

CProfile::~CProfile()
{
    Close();
    delete d_;
}

int CProfile::Open(const char* fileName)
{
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
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path)
        return 0;  // a cut path would name some other file
    return Open(path);
}

void CProfile::Close()
{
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
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (!PrfQueryProfileData(d_->handle, app, key, &value, &size) || size != sizeof value)
        return defaultValue;
    return value;
}

int CProfile::WriteLong(const char* app, const char* key, std::uint32_t value)
{
    return PrfWriteProfileData(d_->handle, app, key, &value, sizeof value) ? 1 : 0;
}

int CProfile::BeginUpdate() { return PrfBeginUpdate(d_->handle) ? 1 : 0; }

int CProfile::CommitUpdate() { return PrfCommitUpdate(d_->handle) ? 1 : 0; }
