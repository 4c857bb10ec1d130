#include "jobs/menu_text.h"

#include "jobs/title_menu.h"

std::string MenuLine(std::string_view text)
{
    std::string line;
    for (char c : text)
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string TitleSetLabel(const ProjectRecord& record, std::uint32_t index)
{
    std::string label = MenuLine(record.TitleLabel[index]);
    if (label.empty())
        label = MenuLabel(record.TitlePath[index], ~0u, index + 1);
    return label;
}

std::string MenuHeading(const ProjectRecord& record)
{
    std::string heading = MenuLine(record.MenuTitle);
    return heading.empty() ? MenuLine(record.FolderName) : heading;
}
