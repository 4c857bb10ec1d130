// SHA-256 of a stream computed on a thread of its own, so that the thread that forwards or reads
// the stream only hands its pieces over: hashing runs beside the copying and the reading instead
// of between them. The pieces pass through a few chunks of kChunkBytes; a producer that gets
// ahead waits for a free one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "bridges/sha256.h"

class Sha256Worker {
public:
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    static constexpr std::size_t kChunks = 4;

    // Takes no memory and starts no thread before the first piece.
    Sha256Worker();
    ~Sha256Worker();
    Sha256Worker(const Sha256Worker&) = delete;
    Sha256Worker& operator=(const Sha256Worker&) = delete;

    // Whether the library can compute the digest at all, as found at construction.
    bool Ok() const { return ok_; }
    const char* Problem() const { return sha_.Problem(); }

    // A chunk of kChunkBytes to fill, waiting while every chunk is queued; then `Queue` hands
    // the first `size` bytes of it to the hash. Only one chunk is out at a time.
    unsigned char* Next();
    void Queue(std::size_t size);
    // Copies `data` into chunks and queues them as they fill.
    void Update(const void* data, std::size_t size);
    // Waits for every queued byte and gives the digest; the object starts afresh after it.
    // False when the library failed on the way (the digest is then all zeros; `Problem` says why).
    bool Finish(unsigned char digest[32]);

private:
    void Run();
    void Stop();

    Sha256 sha_;  // used by the worker while it runs, else by the caller
    bool ok_ = false;
    std::unique_ptr<unsigned char[]> memory_;
    unsigned char* out_ = nullptr;  // the chunk `Next` gave, or the one `Update` fills
    std::size_t filled_ = 0;        // bytes `Update` put into `out_`
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Chunks are used in turn: the queue holds chunks hashed_ .. queued_ - 1 (modulo kChunks).
    std::uint64_t queued_ = 0;
    std::uint64_t hashed_ = 0;
    std::size_t sizes_[kChunks] = {};
    bool stopping_ = false;
};
