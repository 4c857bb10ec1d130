// Ejecting the disc after a burn. The drive may still be locked by the program that started
// the bridge, so the eject goes to the drive itself: allow medium removal, then unload.
#pragma once

// Returns 0, or the errno of the step that failed.
int EjectDisc(const char* node);
