/*
 * Sends two SCSI commands to the drive through the Linux SG_IO ioctl: one unlocks the medium, the
 * next unloads it. The unload goes out only when the unlock succeeded, and the descriptor is
 * closed in either case.
 */
#include "drive_eject.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr unsigned kTimeoutMilliseconds = 30000;

int SendCommand(int fd, unsigned char* cdb, unsigned char length)
{
    unsigned char sense[32] = {};
    sg_io_hdr request = {};
    request.interface_id = 'S';
    request.dxfer_direction = SG_DXFER_NONE;
    request.cmd_len = length;
    request.cmdp = cdb;
    request.mx_sb_len = sizeof sense;
    request.sbp = sense;
    request.timeout = kTimeoutMilliseconds;
    if (ioctl(fd, SG_IO, &request) < 0)
        return errno;
    // The ioctl can succeed although the drive refused the command, so the outcome is read from
    // the request too. The sense bytes are not evaluated; such a failure becomes plain EIO.
    const bool failed = (request.info & SG_INFO_OK_MASK) != SG_INFO_OK || request.status != 0;
    return failed ? EIO : 0;
}

}  // namespace

int EjectDisc(const char* node)
{
    int fd = open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    unsigned char allow[6] = {0x1E, 0, 0, 0, 0, 0};      // PREVENT ALLOW MEDIUM REMOVAL: allow
    unsigned char unload[6] = {0x1B, 0, 0, 0, 0x02, 0};  // START STOP UNIT: LoEj, stop
    int result = SendCommand(fd, allow, sizeof allow);
    if (result == 0)
        result = SendCommand(fd, unload, sizeof unload);
    close(fd);
    return result;
}
