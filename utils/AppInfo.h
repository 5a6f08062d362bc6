#pragma once

#include "platform/BuildConfig.h"

// The program's built-in values, readable by every part of the core.

// Shown in the caption and the About dialog; the update check compares the server's version with it.
inline constexpr const char *AppVersion = "2.0";
// The publisher's update folder of this build, ending in "/liveupdate/vellmark/". The window takes
// it as a service (tests and the demo point it elsewhere); this is its default.
inline constexpr const char *UpdateBaseURL = BuildConfig::UpdateBaseURL;
