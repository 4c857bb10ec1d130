// The title's subpicture streams as the player's navigation sees them.
#include "testsupport/dvd_player.h"

#include <dvdnav/dvdnav.h>

namespace testsupport {

std::vector<std::string> DvdPlayer::SubpictureLanguages() const
{
    std::vector<std::string> languages;
    if (!nav_ || ended_ || !dvdnav_is_domain_vts(nav_))
        return languages;
    // A stream the title's program chain does not list has no physical number.
    for (std::uint8_t stream = 0; stream < 32 && dvdnav_get_spu_logical_stream(nav_, stream) >= 0; ++stream) {
        const std::uint16_t code = dvdnav_spu_stream_to_lang(nav_, stream);
        std::string language;
        if (code != 0xffff && code != 0) {
            language += static_cast<char>(code >> 8);
            language += static_cast<char>(code & 0xff);
        }
        languages.push_back(language);
    }
    return languages;
}

int DvdPlayer::ShownSubpicture() const
{
    if (!nav_ || ended_ || !dvdnav_is_domain_vts(nav_) || SubpictureLanguages().empty())
        return -1;
    // The stream with its "shown" bit clear comes back with the top bit set.
    const int stream = dvdnav_get_active_spu_stream(nav_);
    return stream < 0 || stream > 31 ? -1 : stream;
}

int DvdPlayer::SelectedSubpicture() const
{
    if (!nav_ || ended_ || !dvdnav_is_domain_vts(nav_) || SubpictureLanguages().empty())
        return -1;
    const int8_t stream = dvdnav_get_active_spu_stream(nav_);
    if (stream == -1)
        return -1;
    return static_cast<std::uint8_t>(stream) & 0x1f;
}

}  // namespace testsupport
