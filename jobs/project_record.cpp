/*
 * Resets a project record to its starting values and copies text into fixed-size fields, cutting
 * what does not fit.
 */
#include "jobs/project_record.h"

#include <cstring>

void ResetProjectRecord(ProjectRecord& record)
{
    static_cast<Settings&>(record) = Settings{};
    static_cast<Project&>(record) = Project{};
    std::memset(record.RecordParams, 0, sizeof record.RecordParams);
    record.ChapterMinutes = kDefaultChapterMinutes;
}

void CopyField(char* field, std::size_t size, const char* text)
{
    if (size == 0)
        return;
    std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > size - 1)
        length = size - 1;
    // memmove also copes with text that lies inside the field itself.
    if (length > 0)
        std::memmove(field, text, length);
    field[length] = '\0';
}
