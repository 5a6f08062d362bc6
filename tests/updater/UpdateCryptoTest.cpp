// The signature over the exact bytes: RFC 8032's vectors for the primitive, a statement signed by
// the openssl command line, Base64 in its one canonical spelling.
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/UpdateError.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <gmock/gmock.h>

namespace {

using namespace updatertest;

std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// The PKCS#8 form of a raw Ed25519 secret, as PEM.
std::string PemOfSeed(const std::string &seed) {
    return "-----BEGIN PRIVATE KEY-----\n" +
           EncodeBase64(FromHex("302e020100300506032b657004220420") + seed) + "\n-----END PRIVATE KEY-----\n";
}

TEST(UpdateCrypto, Rfc8032Vectors) {
    const struct {
        const char *secret;
        const char *publicKey;
        const char *message;
        const char *signature;
    } vectors[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25"
         "bf5f0595bbe"
         "24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387"
         "b2eaeb4302a"
         "eeb00d291612bb0c00"},
    };
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.publicKey);
        const std::string publicKey = FromHex(v.publicKey);
        const std::string message = FromHex(v.message);
        const std::string signature = FromHex(v.signature);
        EXPECT_TRUE(VerifyEd25519(publicKey, message, signature));
        EXPECT_EQ(Ed25519PublicKeyOf(PemOfSeed(FromHex(v.secret))), publicKey);
        EXPECT_EQ(SignEd25519(PemOfSeed(FromHex(v.secret)), message), signature);
        std::string flipped = signature;
        flipped[10] ^= 0x01;
        EXPECT_FALSE(VerifyEd25519(publicKey, message, flipped));
        EXPECT_FALSE(VerifyEd25519(publicKey, message + "x", signature));
        EXPECT_FALSE(VerifyEd25519(publicKey, message, signature.substr(1)));
        EXPECT_FALSE(VerifyEd25519(publicKey.substr(1), message, signature));
    }
}

TEST(UpdateCrypto, TheStatementIsTheSixLinesAsTheyStand) {
    TUpdateInfo info{"Vellmark", "2.10", "vellmark-2.10.tar.gz", "0123", std::string(64, 'a'), "sig"};
    EXPECT_EQ(UpdateStatement(info),
              "vellmark-update\nVellmark\n2.10\nvellmark-2.10.tar.gz\n0123\n" + std::string(64, 'a') + "\n");
}

// A publisher who signs with the openssl command line instead of vellmark-tool: the same bytes,
// read back from a file whose values stand between blanks, verify.
TEST(UpdateCrypto, AStatementSignedByOpensslPkeyutlVerifies) {
    TTempDir dir;
    const auto openssl = [](const std::vector<std::string> &arguments) {
        const TProgramRun run = RunProgram("/usr/bin/openssl", arguments);
        EXPECT_EQ(run.status, 0) << run.err;
    };
    openssl({"genpkey", "-algorithm", "ed25519", "-out", dir.File("key.pem")});
    openssl(
        {"pkey", "-in", dir.File("key.pem"), "-pubout", "-outform", "DER", "-out", dir.File("public.der")});
    const std::string der = ReadFileBytes(dir.File("public.der"));
    ASSERT_GE(der.size(), 32u);
    const std::string publicKey = EncodeBase64(der.substr(der.size() - 32));

    const std::string sha = std::string(32, 'a') + std::string(32, '0');
    WriteFileBytes(dir.File("statement"),
                   "vellmark-update\nVellmark\n2.1\nvellmark-2.1.tar.gz\n4096\n" + sha + "\n");
    openssl({"pkeyutl", "-sign", "-inkey", dir.File("key.pem"), "-rawin", "-in", dir.File("statement"),
             "-out", dir.File("signature")});
    const std::string signature = EncodeBase64(ReadFileBytes(dir.File("signature")));

    const std::string text =
        "[APPLICATION]\r\nName = Vellmark\r\n  Version=2.1  \r\nPackage=\tvellmark-2.1.tar.gz\r\n"
        "Size=4096\r\nSHA256=" +
        sha + "\r\nSignature= " + signature + "\r\n";
    const TUpdateOffer offer = VerifyUpdateOffer(ParseUpdateInfo(text), publicKey);
    EXPECT_EQ(offer.Version, "2.1");
    EXPECT_EQ(offer.Size, 4096u);
    EXPECT_EQ(HexLower(offer.Sha256), sha);
    // One byte of the statement otherwise, and it no longer verifies.
    EXPECT_THROW(VerifyUpdateOffer(ParseUpdateInfo(ReplaceAll(text, "Size=4096", "Size=4097")), publicKey),
                 EUpdateRefused);
}

TEST(UpdateCrypto, Base64HasOneSpelling) {
    const struct {
        const char *text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"Zm9v", std::string("foo")},
        {"Zm9vYg==", std::string("foob")},
        {"AA==", std::string(1, '\0')},
        {"AB==", std::nullopt}, // bits past the last byte
        {"AA=", std::nullopt},
        {"A===", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {" Zm9v", std::nullopt},
        {"Zm 9v", std::nullopt},
        {"Zm9v-_==", std::nullopt}, // the URL alphabet
        {"Zg==Zg==", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeBase64(c.text), c.bytes);
    }
}

TEST(UpdateCrypto, TheFormOfEachKey) {
    for (const char *good : {"vellmark-2.1.tar.gz", "A_b-9.x", "..a"})
        EXPECT_TRUE(IsPackageName(good)) << good;
    for (const char *bad : {"", ".", "..", "a/b", "a b", "a%2fb", "a\\b", "ä"})
        EXPECT_FALSE(IsPackageName(bad)) << bad;
    EXPECT_FALSE(IsPackageName(std::string(256, 'a')));
    for (const char *good : {"0", "536870912", "0000000001"})
        EXPECT_TRUE(IsSizeText(good)) << good;
    for (const char *bad : {"", "536870913", "+1", "-1", "1.0", " 1", "99999999999", "0x10"})
        EXPECT_FALSE(IsSizeText(bad)) << bad;
    EXPECT_TRUE(IsSha256Text(std::string(64, 'f')));
    EXPECT_FALSE(IsSha256Text(std::string(64, 'F')));
    EXPECT_FALSE(IsSha256Text(std::string(63, 'f')));
    EXPECT_FALSE(IsSha256Text(std::string(64, 'g')));
}

} // namespace
