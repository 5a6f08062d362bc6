#include "updater/UpdateCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace {

struct TPkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct TPkeyCtxFree {
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
struct TMdCtxFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct TBioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using TPkey = std::unique_ptr<EVP_PKEY, TPkeyFree>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TMdCtxFree>;
using TBio = std::unique_ptr<BIO, TBioFree>;

const unsigned char *Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char *>(text.data());
}

TPkey ReadPrivateKey(const std::string &pem) {
    TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        throw std::runtime_error("out of memory");
    TPkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key in PEM form");
    return key;
}

std::string RawPublicKey(EVP_PKEY *key) {
    std::string raw(Ed25519PublicKeyBytes, '\0');
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &size) != 1 ||
        size != Ed25519PublicKeyBytes)
        throw std::runtime_error("cannot read the public key");
    return raw;
}

} // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.empty())
        return std::string();
    if (text.size() % 4 != 0 || text.size() > (1u << 20))
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()), Bytes(text),
                                        static_cast<int>(text.size()));
    if (decoded < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(static_cast<std::size_t>(decoded) - padding);
    // It also skips blanks and accepts stray bits; only the text it would write itself is Base64.
    if (EncodeBase64(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), Bytes(bytes),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string HexLower(const TSha256Digest &digest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
    }
    return hex;
}

struct TSha256::TState {
    TMdCtx Context{EVP_MD_CTX_new()};
};

TSha256::TSha256() : FState(std::make_unique<TState>()) {
    if (!FState->Context || EVP_DigestInit_ex(FState->Context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

TSha256::~TSha256() = default;

void TSha256::Add(const void *data, std::size_t size) {
    if (EVP_DigestUpdate(FState->Context.get(), data, size) != 1)
        throw std::runtime_error("SHA-256 failed");
}

TSha256Digest TSha256::Finish() {
    TSha256Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(FState->Context.get(), digest.data(), &size) != 1 || size != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

bool VerifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
    if (publicKey.size() != Ed25519PublicKeyBytes || signature.size() != Ed25519SignatureBytes)
        return false;
    const TPkey key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()));
    const TMdCtx context(EVP_MD_CTX_new());
    if (!key || !context)
        return false;
    // Ed25519 hashes inside the signature scheme, so no digest is named here.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(message),
                            message.size()) == 1;
}

TEd25519KeyPair NewEd25519KeyPair() {
    const std::unique_ptr<EVP_PKEY_CTX, TPkeyCtxFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY *generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &generated) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    const TPkey key(generated);
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the private key");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return {std::string(data, static_cast<std::size_t>(size)), RawPublicKey(key.get())};
}

std::string Ed25519PublicKeyOf(const std::string &privateKeyPem) {
    return RawPublicKey(ReadPrivateKey(privateKeyPem).get());
}

std::string SignEd25519(const std::string &privateKeyPem, std::string_view message) {
    const TPkey key = ReadPrivateKey(privateKeyPem);
    const TMdCtx context(EVP_MD_CTX_new());
    std::string signature(Ed25519SignatureBytes, '\0');
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       Bytes(message), message.size()) != 1 ||
        size != Ed25519SignatureBytes)
        throw std::runtime_error("cannot sign");
    return signature;
}
