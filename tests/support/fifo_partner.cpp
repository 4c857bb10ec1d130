#include "testsupport/fifo_partner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

FifoPartner::FifoPartner(const std::string& path, Side side) : path_(path)
{
    made_ = mkfifo(path.c_str(), 0600) == 0;
    if (made_)
        player_ = std::thread([this, side] { Play(side); });
}

FifoPartner::~FifoPartner()
{
    stop_ = true;
    if (player_.joinable())
        player_.join();
}

void FifoPartner::Play(Side side)
{
    if (side == kWriter) {
        // Succeeds only while a reader has the FIFO open (or waits to): closing at once hands
        // that reader the end of the data.
        while (!stop_) {
            int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
            usleep(5000);
        }
        return;
    }
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char drop[4096];
    while (fd >= 0 && !stop_) {
        pollfd readable = {fd, POLLIN, 0};
        if (poll(&readable, 1, 10) > 0 && read(fd, drop, sizeof drop) <= 0)
            usleep(5000);  // no writer at the moment
    }
    if (fd >= 0)
        close(fd);
}

}  // namespace testsupport
