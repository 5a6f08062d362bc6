#pragma once

#include <cstdint>

// The settings container as this program writes and reads it. Changing either value makes every
// reseller's existing dbsettings.dat unreadable.
inline constexpr char BuiltInPassword[] = "qpwzmxnvkt";
// Every cipher object streams through one chunk buffer of this many bytes.
inline constexpr std::uint32_t ContainerChunkSize = 262144;
