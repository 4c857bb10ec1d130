/*
 * Gives a project record its folder name, from the first title file, and its work path, from the
 * current folder. The name is stored before the current folder is asked for, so a failure there
 * can leave a new FolderName beside the old WorkPath.
 */
#include "cli/project_place.h"

#include "jobs/project_record.h"
#include "jobs/settings.h"
#include "jobs/settings_table.h"
#include "platform/i18n/i18n.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::string ProjectNameOfFile(const std::string& path)
{
    std::string name = path;
    // "/v/holiday/" must lose its last slash, or the cut below would leave nothing. A lone "/"
    // stays, becomes empty there and ends as the default name.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    // A leading dot starts no extension: ".mp4" stays whole, while "a.b.mp4" gives "a.b".
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (name.size() > kFolderNameSize - 1) {
        std::size_t cut = kFolderNameSize - 1;
        // Back to the first byte of the sequence the cut falls into.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.erase(cut);
    }
    if (name.empty() || name == "." || name == "..")
        return DefaultSettingText("FolderName");
    return name;
}

bool WorkInCurrentFolder(ProjectRecord& record, const std::vector<std::string>& titleFiles, std::string& error)
{
    if (!titleFiles.empty())
        CopyField(record.FolderName, ProjectNameOfFile(titleFiles.front()).c_str());
    char here[kPathSize];
    if (getcwd(here, sizeof here) == nullptr) {
        error = errno == ERANGE
            ? i18n::Format(_("the current folder's path is longer than %u characters: give the work path with -o"),
                           static_cast<unsigned>(kPathSize - 1))
            : i18n::Format(_("cannot tell the current folder: %s"), std::strerror(errno));
        return false;
    }
    CopyField(record.WorkPath, here);
    return true;
}
