#pragma once

#include "platform/MessagePump.h"

#include <cstddef>
#include <optional>
#include <string>

class THttpClient;

// No file this program downloads whole comes near this; it keeps a hostile server off the disk.
inline constexpr std::size_t MaxDownloadBytes = 64u << 20;

// What a caller reads of the saved file: through the descriptor the download wrote, never by its
// name again, where another process may have put some other file (or a FIFO) meanwhile.
struct TReadBack {
    std::size_t MaxBytes = 0;
    std::optional<std::string> Bytes; // the saved bytes; none when there are more than MaxBytes
};

// Saves the body of a GET for url as localPath, replacing any file there, and lets the pump run once
// before the request. True when the whole body was saved; readBack, when given, then gets what
// was saved. On any failure of the transfer (no connection, an error status, a redirect loop, a
// write error, a body over maxBytes) the client is disconnected, the file removed (only while the
// name still names it) and the answer is false. A file that cannot be created throws EFileError
// (nothing was sent, and whatever stood at localPath is left).
bool DownloadToFile(THttpClient &client, const std::string &url, const std::string &localPath,
                    const TMessagePump &pump, std::size_t maxBytes = MaxDownloadBytes,
                    TReadBack *readBack = nullptr);
