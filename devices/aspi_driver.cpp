/*
 * Lets one thread wait, up to a time limit, until another posts; the flag stays set until Reset,
 * so a post made before the wait still counts.
 */
#include "devices/aspi_driver.h"

#include <chrono>

void CAspiEvent::Reset()
{
    std::lock_guard<std::mutex> guard(mutex_);
    posted_ = false;
}

void CAspiEvent::Post()
{
    Complete([] {});
}

bool CAspiEvent::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return posted_; });
}

unsigned char CAspiEvent::ReadByte(const unsigned char* block, std::size_t offset)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return block[offset];
}
