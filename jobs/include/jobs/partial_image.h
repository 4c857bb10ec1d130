// The hidden temporary file an ISO image is written into: ".NAME.iso-XXXXXX" beside the image
// NAME.iso, renamed over it once it is whole. A run holds an exclusive flock on its temporary
// image from its creation until it closes it, after the rename or the unlink; the kernel drops
// the lock when the process ends, however it ends. One of ours that nobody holds was therefore
// left by a run that was killed, and the next image run removes it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Whether `name` (a name in a folder) has the form of a temporary image: a dot, a name ending
// in ".iso", "-" and six letters or digits.
bool IsPartialImageName(std::string_view name);

// Creates the temporary image beside `imagePath`, with the mode any new file gets (0666 less the
// umask), locked. Returns its descriptor (close-on-exec)
// and sets `partial` to its path, or returns -1 with errno set.
int CreatePartialImage(const std::string& imagePath, std::string& partial);

// Removes from `folder` each temporary image of ours that no live run holds: a regular file of
// this user, with the name form above, that is not locked. Links, folders and other names are
// never touched. `removed` is called with the name of each file removed.
void RemoveStalePartialImages(const std::string& folder, const std::function<void(const char* name)>& removed);
