#include "update/DownloadToFile.h"

#include "net/HttpClient.h"
#include "search/PageFile.h"
#include "utils/TextLines.h"

#include <exception>
#include <ostream>
#include <unistd.h>

namespace {

// Removes the download unless it completed, whatever way the download ends.
class TRemoveUnlessKept final {
public:
    explicit TRemoveUnlessKept(TDownloadFile &file) : FFile(file) {}
    ~TRemoveUnlessKept() {
        if (!FKept)
            FFile.Remove();
    }
    TRemoveUnlessKept(const TRemoveUnlessKept &) = delete;
    TRemoveUnlessKept &operator=(const TRemoveUnlessKept &) = delete;
    void Keep() { FKept = true; }

private:
    TDownloadFile &FFile;
    bool FKept = false;
};

void DisconnectQuietly(THttpClient &client) {
    try {
        client.Disconnect();
    } catch (...) {
        // A connection that will not close cleanly is closed enough for the next request.
    }
}

} // namespace

bool DownloadToFile(THttpClient &client, const std::string &url, const std::string &localPath,
                    const TMessagePump &pump, std::size_t maxBytes, TReadBack *readBack) {
    // unlink, not remove: a directory standing at the path must make the creation fail, not vanish.
    unlink(localPath.c_str());
    TDownloadFile file(localPath, maxBytes);
    TRemoveUnlessKept removeOnFailure(file);
    try {
        if (pump)
            pump();
        {
            std::ostream out(&file);
            out.exceptions(std::ios::badbit);
            client.Get(url, out, maxBytes);
            // A client that swallowed a refused write must not leave a truncated file behind.
            if (out.bad() || file.TooLarge())
                throw EFileError("The download is too large");
        }
        file.Finish();
    } catch (const std::exception &) {
        DisconnectQuietly(client);
        file.Discard();
        return false;
    }
    DisconnectQuietly(client);
    if (readBack) {
        try {
            readBack->Bytes = file.ReadBackBytes(readBack->MaxBytes);
        } catch (const EFileError &) {
            readBack->Bytes.reset();
        }
    }
    removeOnFailure.Keep();
    return true;
}
