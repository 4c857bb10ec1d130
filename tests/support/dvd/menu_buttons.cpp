// Prints the buttons of the still menu an authored folder starts at, as a player reads them:
// one line "<number> <x0> <y0> <x1> <y1>" each, the highlighted one marked with " *".
// Used to draw the highlight onto a picture of the menu.
#include "testsupport/dvd_player.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvd_menu_buttons FOLDER\n");
        return 2;
    }
    testsupport::DvdPlayer player;
    if (!player.Open(argv[1]) || !player.PlayToMenu()) {
        std::fprintf(stderr, "dvd_menu_buttons: %s\n", player.Error().c_str());
        return 1;
    }
    const std::vector<testsupport::DvdButton> buttons = player.Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const testsupport::DvdButton& b = buttons[i];
        std::printf("%zu %d %d %d %d%s\n", i + 1, b.x0, b.y0, b.x1, b.y1,
                    static_cast<int>(i + 1) == player.Highlighted() ? " *" : "");
    }
    return 0;
}
