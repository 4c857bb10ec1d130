// The one place where drive control reaches the kernel's CD-ROM requests. Tests replace it
// to play a drive that answers, since the nodes of a fixture folder are plain files.
#pragma once

using CdromRequestFunction = int (*)(int fd, unsigned long request, long argument);

// Null restores the real ioctl.
void SetCdromRequestFunction(CdromRequestFunction function);
