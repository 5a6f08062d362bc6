#pragma once

#include <optional>
#include <string>

// What a build of the program or of the updater says it is: the one identity string AppIdentity.cpp
// keeps in every binary, BuildIdentityPrefix + version + ":" + update key, ended by a NUL. The
// publisher's tools read it to refuse packing a build that would cut its copies off from updates.
struct TBuildIdentity {
    std::string Version;   // "2.1"
    std::string PublicKey; // standard Base64 of the raw Ed25519 key; empty in a build without one
    bool operator==(const TBuildIdentity &) const = default;
};

// The identity the file at path carries, wherever it stands; empty when it carries none. Read in
// blocks; a link is not followed. Throws EUpdateRefused when the file cannot be read or carries
// two different identities.
std::optional<TBuildIdentity> ReadBuildIdentity(const std::string &path);
