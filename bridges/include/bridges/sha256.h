// SHA-256 (FIPS 180-4) over a stream fed in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // Ends the message and gives the 32-byte digest; the object starts afresh after it.
    void Finish(unsigned char digest[32]);
    // The digest as 64 lower-case hexadecimal digits and a terminating zero.
    static void Hex(const unsigned char digest[32], char text[65]);

private:
    void Reset();
    void Block(const unsigned char* block);
    std::uint32_t state_[8];
    std::uint64_t length_ = 0;  // bytes fed so far
    unsigned char pending_[64];
    std::size_t pendingSize_ = 0;
};
