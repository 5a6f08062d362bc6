// Arbitrary bytes as the updater's information file. Each input is checked twice: as it stands
// (no signature can verify, so it must be refused) and signed over its own statement with a key
// of the fuzzer's, which takes the run past the signature into every form check: an offer is
// accepted exactly when each value has its form, and then carries those values.
#include "update/UpdateInfo.h"
#include "updater/UpdateCrypto.h"
#include "updater/UpdateError.h"
#include "updater/UpdateOffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct TFuzzKey {
    TEd25519KeyPair Pair = NewEd25519KeyPair();
    std::string PublicBase64 = EncodeBase64(Pair.PublicKey);
};

const TFuzzKey &Key() {
    static const TFuzzKey key;
    return key;
}

bool WellFormed(const TUpdateInfo &info) {
    return !info.Version.empty() && ParseDecimalDouble(info.Version) && IsPackageName(info.Package) &&
           IsSizeText(info.Size) && IsSha256Text(info.SHA256) && info.Name == UpdateProductName;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    TUpdateInfo info = ParseUpdateInfo(std::string_view(reinterpret_cast<const char *>(data), size));
    try {
        VerifyUpdateOffer(info, Key().PublicBase64);
        // Only a signature of the fuzzer's own key could pass, and the input cannot hold one.
        __builtin_trap();
    } catch (const EUpdateRefused &) {
    }
    info.Signature = EncodeBase64(SignEd25519(Key().Pair.PrivateKeyPem, UpdateStatement(info)));
    try {
        const TUpdateOffer offer = VerifyUpdateOffer(info, Key().PublicBase64);
        if (!WellFormed(info) || offer.Version != info.Version || offer.Package != info.Package ||
            std::to_string(offer.Size) != std::to_string(std::stoull(info.Size)) ||
            HexLower(offer.Sha256) != info.SHA256 || offer.Size > MaxPackageBytes)
            __builtin_trap();
    } catch (const EUpdateRefused &) {
        if (WellFormed(info))
            __builtin_trap();
    }
    return 0;
}
