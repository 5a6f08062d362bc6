#pragma once

#include "platform/BuildConfig.h"

#include <string_view>

// The program's built-in values, readable by every part of the core.

// Shown in the caption and the About dialog; the update check compares the server's version with
// it. A value of the build (VELLMARK_APP_VERSION), defined in AppIdentity.cpp.
extern const char AppVersion[];
// The standard Base64 of the publisher's raw 32-byte Ed25519 public key that every update must be
// signed with (VELLMARK_UPDATE_PUBLIC_KEY); empty in a build without one. Defined in AppIdentity.cpp.
extern const char UpdatePublicKey[];
// BuildIdentityPrefix + AppVersion + ":" + UpdatePublicKey, kept whole in every binary that links
// it, so the publisher's tools can read which version and key a build of the program or the updater
// carries. Defined in AppIdentity.cpp.
extern const char BuildIdentity[];
inline constexpr std::string_view BuildIdentityPrefix = "vellmark-identity:";
// The publisher's update folder of this build, ending in "/liveupdate/vellmark/". The window takes
// it as a service (tests and the demo point it elsewhere); this is its default.
inline constexpr const char *UpdateBaseURL = BuildConfig::UpdateBaseURL;
