/*
 * Computes SHA-256 digests with OpenSSL's EVP interface, one after another in a single context.
 * ok_ carries the state between calls: after a failed start or update, further updates do nothing
 * and Finish returns false with a zeroed digest. Finish also starts the next digest, whether or
 * not this one succeeded.
 */
#include "bridges/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

Sha256::Sha256() : context_(EVP_MD_CTX_new()) { Start(); }

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::Start()
{
    ok_ = context_ != nullptr && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1;
    if (!ok_)
        NoteFailure(context_ == nullptr ? "no memory for the digest's state" : "SHA-256 cannot start");
}

void Sha256::NoteFailure(const char* what)
{
    // The library's own reason, when it queued one; the queue is emptied either way, so an old
    // reason never stands beside a later failure.
    const unsigned long code = ERR_peek_last_error();
    if (code != 0) {
        char reason[200];
        ERR_error_string_n(code, reason, sizeof reason);
        std::snprintf(problem_, sizeof problem_, "%s (%s)", what, reason);
    } else {
        std::snprintf(problem_, sizeof problem_, "%s", what);
    }
    ERR_clear_error();
}

void Sha256::Update(const void* data, std::size_t size)
{
    if (!ok_ || size == 0)
        return;
    ok_ = EVP_DigestUpdate(context_, data, size) == 1;
    if (!ok_)
        NoteFailure("SHA-256 failed");
}

bool Sha256::Finish(unsigned char digest[32])
{
    unsigned int length = 0;
    bool done = ok_;
    if (done) {
        done = EVP_DigestFinal_ex(context_, digest, &length) == 1 && length == 32;
        if (!done)
            NoteFailure("SHA-256 failed");
    }
    if (!done)
        std::memset(digest, 0, 32);
    // Sets ok_ anew, so a failure does not carry over to the next digest; problem_ keeps its text
    // until another failure replaces it.
    Start();
    return done;
}

void Sha256::Hex(const unsigned char digest[32], char text[65])
{
    // Each round writes two digits and a terminator that the next round overwrites; the last one
    // lands in text[64].
    for (int i = 0; i < 32; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
}
