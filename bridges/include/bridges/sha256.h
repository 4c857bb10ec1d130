// SHA-256 over a stream fed in pieces of any size, computed by libcrypto (EVP), which uses the
// processor's SHA instructions where it has them.
#pragma once

#include <cstddef>

struct evp_md_ctx_st;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the library cannot compute the digest (no SHA-256 in the providers that
    // libcrypto's configuration loads, or no memory): `Problem` says why.
    bool Ok() const { return ok_; }
    const char* Problem() const { return problem_; }

    void Update(const void* data, std::size_t size);
    // Ends the message and gives the 32-byte digest; the object starts afresh after it. False
    // when the library failed on the way; the digest is then all zeros and `Problem` says why.
    bool Finish(unsigned char digest[32]);
    // The digest as 64 lower-case hexadecimal digits and a terminating zero.
    static void Hex(const unsigned char digest[32], char text[65]);

private:
    void Start();
    void NoteFailure(const char* what);
    evp_md_ctx_st* context_ = nullptr;
    bool ok_ = false;  // every library call since the last start succeeded
    char problem_[256] = {};
};
