/*
 * Hashes a stream on a worker thread that is fed through a ring of chunks. Next starts the thread
 * when none runs and waits for a free chunk; Queue publishes it by raising queued_, and Run hashes
 * it and raises hashed_. The counters and sizes are shared under mutex_, while the chunks' bytes
 * are touched outside it. Finish and the destructor let the thread empty the queue, then join it.
 */
#include "bridges/sha256_worker.h"

#include <cstring>

Sha256Worker::Sha256Worker() : ok_(sha_.Ok()) {}

Sha256Worker::~Sha256Worker() { Stop(); }

unsigned char* Sha256Worker::Next()
{
    if (!memory_)
        memory_.reset(new unsigned char[kChunks * kChunkBytes]);
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_ - hashed_ < kChunks; });
    out_ = memory_.get() + (queued_ % kChunks) * kChunkBytes;
    return out_;
}

void Sha256Worker::Queue(std::size_t size)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sizes_[queued_ % kChunks] = size;
        ++queued_;
    }
    out_ = nullptr;
    changed_.notify_all();
}

void Sha256Worker::Update(const void* data, std::size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (out_ == nullptr) {
            Next();
            filled_ = 0;
        }
        const std::size_t take = size < kChunkBytes - filled_ ? size : kChunkBytes - filled_;
        std::memcpy(out_ + filled_, p, take);
        filled_ += take;
        p += take;
        size -= take;
        if (filled_ == kChunkBytes) {
            Queue(filled_);
            filled_ = 0;
        }
    }
}

void Sha256Worker::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return hashed_ < queued_ || stopping_; });
        if (hashed_ == queued_)
            return;  // stopping, and nothing is left
        const std::size_t index = hashed_ % kChunks;
        const std::size_t size = sizes_[index];
        // Hashing runs without the lock so that the producer can go on. hashed_ rises only
        // afterwards, so Next cannot give this chunk out while it is still being read.
        lock.unlock();
        sha_.Update(memory_.get() + index * kChunkBytes, size);
        lock.lock();
        ++hashed_;
        changed_.notify_all();
    }
}

void Sha256Worker::Stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool Sha256Worker::Finish(unsigned char digest[32])
{
    if (out_ != nullptr && filled_ > 0)
        Queue(filled_);
    out_ = nullptr;
    filled_ = 0;
    Stop();  // hashes what is queued, then ends
    // No worker runs after Stop, so no lock is needed; the next piece starts a new thread on an
    // empty ring.
    queued_ = hashed_ = 0;
    return sha_.Finish(digest);
}
