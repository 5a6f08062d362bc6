#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the updater and the publisher's tools need of OpenSSL: Base64, SHA-256 and Ed25519.

inline constexpr std::size_t Ed25519PublicKeyBytes = 32;
inline constexpr std::size_t Ed25519SignatureBytes = 64;
using TSha256Digest = std::array<unsigned char, 32>;

// The standard Base64 alphabet with padding, in its one canonical spelling: no blanks, no line
// breaks, unused bits zero. Anything else is empty.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

// Lower-case hex, as the information file writes digests.
std::string HexLower(const TSha256Digest &digest);

// SHA-256 over bytes fed in pieces.
class TSha256 final {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256 &) = delete;
    TSha256 &operator=(const TSha256 &) = delete;
    void Add(const void *data, std::size_t size);
    TSha256Digest Finish();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Pure Ed25519 (RFC 8032) over exactly message. False for a key or signature of the wrong length
// and for any signature that does not verify.
bool VerifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

// The publisher's side. Throws std::runtime_error when OpenSSL fails or a key cannot be read.
struct TEd25519KeyPair {
    std::string PrivateKeyPem; // PKCS#8, unencrypted
    std::string PublicKey;     // the raw 32 bytes
};
TEd25519KeyPair NewEd25519KeyPair();
// The raw public key of a PKCS#8 PEM private key.
std::string Ed25519PublicKeyOf(const std::string &privateKeyPem);
std::string SignEd25519(const std::string &privateKeyPem, std::string_view message);
