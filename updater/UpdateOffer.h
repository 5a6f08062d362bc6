#pragma once

#include "update/UpdateInfo.h"
#include "updater/UpdateCrypto.h"

#include <cstdint>
#include <string>
#include <string_view>

// The product every update of this program names; a package the same publisher signed for
// another product is not an update of this one.
inline constexpr const char *UpdateProductName = "Vellmark";
inline constexpr std::uint64_t MaxPackageBytes = 512ull << 20;
inline constexpr std::size_t MaxPackageNameLength = 255;

// An update as the information file offers it, every key in its checked form.
struct TUpdateOffer {
    std::string Name;
    std::string Version;
    std::string Package; // a plain file name in the update folder
    std::uint64_t Size = 0;
    TSha256Digest Sha256{};
};

// The exact bytes the publisher signs: "vellmark-update", then Name, Version, Package, Size and
// SHA256 as they stand in the file, each line ended by LF.
std::string UpdateStatement(const TUpdateInfo &info);

// Checks the form of every key and the signature over the statement with publicKeyBase64 (the
// standard Base64 of the raw key). Throws EUpdateRefused with the reason a user is shown: no key
// or a malformed key, a missing or malformed value, a signature that does not verify, a package
// made for another product.
TUpdateOffer VerifyUpdateOffer(const TUpdateInfo &info, std::string_view publicKeyBase64);

// Throws EUpdateRefused unless the offered version is higher than each of the given ones: the
// version the program says it runs and the updater's own, so a signed old package cannot come
// back as new.
void RefuseUnlessNewer(const TUpdateOffer &offer, std::string_view runningVersion,
                       std::string_view builtInVersion);

// Throws EUpdateRefused unless publicKeyBase64 is the standard Base64 of a raw Ed25519 key.
void RefuseUnlessUsableKey(std::string_view publicKeyBase64);

// The form checks on their own, for the publisher's tool and the tests.
bool IsPackageName(std::string_view name);
bool IsSizeText(std::string_view text); // decimal digits, at most MaxPackageBytes
bool IsSha256Text(std::string_view text);
