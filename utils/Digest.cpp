/*
 * Hashes bytes with OpenSSL's one-shot SHA-256 and turns the digest into text, one AppendHexByte
 * per byte.
 */
#include "utils/Digest.h"

#include "utils/TextUtils.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

std::string Sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Any result but 1 throws rather than returning an empty or partial digest.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i)
        AppendHexByte(text, digest[i]);
    return text;
}
