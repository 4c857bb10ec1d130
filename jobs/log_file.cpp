#include "jobs/log_file.h"

#include "jobs/project_record.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LogTimeOfDay LocalTimeOfDay()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
            static_cast<unsigned>(local.tm_sec)};
}

void CleanLogText(char* text)
{
    // The cast matters where char is signed: the bytes of "é" would otherwise be negative and turn
    // into spaces.
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) < 0x20)
            *text = ' ';
}

int WriteLogFileLine(std::FILE* file, unsigned hours, unsigned minutes, unsigned seconds, const char* text)
{
    return std::fprintf(file, "%2u.%02u.%02u  %s\n", hours, minutes, seconds, text);
}

LogFile::~LogFile() { Close(); }

bool LogFile::Open(const char* workPath, std::string* refusal)
{
    Close();
    if (refusal != nullptr)
        refusal->clear();
    if (workPath == nullptr || workPath[0] == '\0')
        return false;
    char name[kPathSize + 16];
    std::snprintf(name, sizeof name, "%s/%s.LOG", workPath, "BURNDECK");
    // O_NONBLOCK: a FIFO under the name would hold the open until some reader came.
    int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info;
    const bool regular = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular) {
        if (fd >= 0)
            close(fd);
        // A FIFO without a reader (ENXIO), a folder, a device: something is there that is no file
        // to append to. A link (even one to a file) is refused as before, without a word.
        if (refusal != nullptr && lstat(name, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            *refusal = std::string(name) + " is not a regular file";
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!(file_ = fdopen(fd, "a")))
        close(fd);
    return file_ != nullptr;
}

void LogFile::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void LogFile::Write(const LogTimeOfDay& time, const char* cleanText)
{
    if (!file_)
        return;
    WriteLogFileLine(file_, time.hours, time.minutes, time.seconds, cleanText);
    std::fflush(file_);
}
