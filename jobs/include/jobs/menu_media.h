// The menu's own picture and music: whether they can be used, and how long the music makes the
// menu.
#pragma once

#include "jobs/project_record.h"

#include <string>

// The longest a menu page plays with its music.
constexpr double kMaxMenuSeconds = 60.0;
// A page without music, or with music shorter than this, lasts this long.
constexpr double kMinMenuSeconds = 1.0;

// Whether the MenuBackground file is there to read; false with `error` saying why.
bool MenuBackgroundReadable(const ProjectRecord& record, std::string* error);
// How long a page plays: kMinMenuSeconds without MenuMusic; with it, the music's length (as the
// prober reads it) kept between kMinMenuSeconds and kMaxMenuSeconds, the longest when there is
// no prober. False with `error` saying why when the music cannot be read.
bool MenuSeconds(const ProjectRecord& record, double* seconds, std::string* error);
