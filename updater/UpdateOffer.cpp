#include "updater/UpdateOffer.h"

#include "updater/UpdateError.h"
#include "utils/TextUtils.h"

#include <algorithm>

namespace {

std::uint64_t SizeValue(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

} // namespace

bool IsPackageName(std::string_view name) {
    if (name.empty() || name.size() > MaxPackageNameLength || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

bool IsSizeText(std::string_view text) {
    // Ten digits hold every size up to the limit; more could only overflow.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return SizeValue(text) <= MaxPackageBytes;
}

bool IsSha256Text(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string UpdateStatement(const TUpdateInfo &info) {
    std::string statement = "vellmark-update\n";
    for (const std::string *value : {&info.Name, &info.Version, &info.Package, &info.Size, &info.SHA256}) {
        statement += *value;
        statement += '\n';
    }
    return statement;
}

void RefuseUnlessUsableKey(std::string_view publicKeyBase64) {
    if (publicKeyBase64.empty())
        Refuse("This updater was built without the publisher's key, so it cannot tell a genuine update "
               "from a forged one and installs none.");
    const std::optional<std::string> key = DecodeBase64(publicKeyBase64);
    if (!key || key->size() != Ed25519PublicKeyBytes)
        Refuse("The publisher's key built into this updater is malformed, so no update can be verified.");
}

TUpdateOffer VerifyUpdateOffer(const TUpdateInfo &info, std::string_view publicKeyBase64) {
    RefuseUnlessUsableKey(publicKeyBase64);
    const std::optional<std::string> key = DecodeBase64(publicKeyBase64);

    if (info.Version.empty() || !ParseDecimalDouble(info.Version))
        Refuse("The update information names no valid version.");
    if (!IsPackageName(info.Package))
        Refuse("The update information names no valid package file.");
    if (!IsSizeText(info.Size))
        Refuse("The update information gives no valid package size (at most 512 MiB).");
    if (!IsSha256Text(info.SHA256))
        Refuse("The update information gives no valid SHA-256 of the package.");
    const std::optional<std::string> signature = DecodeBase64(info.Signature);
    if (!signature || signature->size() != Ed25519SignatureBytes)
        Refuse("The update information carries no valid signature.");
    if (!VerifyEd25519(*key, UpdateStatement(info), *signature))
        Refuse("The update's signature does not match the publisher's key: the update is not genuine.");
    // Checked only once signed, so the message never quotes a stranger's text.
    if (info.Name != UpdateProductName)
        Refuse("The update is made for another product (" + info.Name + ").");

    TUpdateOffer offer;
    offer.Name = info.Name;
    offer.Version = info.Version;
    offer.Package = info.Package;
    offer.Size = SizeValue(info.Size);
    for (std::size_t i = 0; i < offer.Sha256.size(); ++i)
        offer.Sha256[i] = static_cast<unsigned char>(HexDigitValue(info.SHA256[2 * i]) * 16 +
                                                     HexDigitValue(info.SHA256[2 * i + 1]));
    return offer;
}

void RefuseUnlessNewer(const TUpdateOffer &offer, std::string_view runningVersion,
                       std::string_view builtInVersion) {
    for (const std::string_view current : {runningVersion, builtInVersion})
        if (!IsNewerVersion(offer.Version, current))
            Refuse("The update offers version " + offer.Version + ", which is not newer than the installed " +
                   std::string(current) + ".");
}
