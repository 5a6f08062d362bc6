#include "updater/PackageDownload.h"

#include "net/HttpClient.h"
#include "update/UpdateInfo.h"
#include "updater/UpdateError.h"
#include "updater/UpdateOffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <unistd.h>

namespace {

constexpr std::uint64_t MinBodyCap = 64 * 1024;

void DisconnectQuietly(THttpClient &client) {
    try {
        client.Disconnect();
    } catch (...) {
        // Closed enough: the next request opens its own connection.
    }
}

// A stream buffer whose writes go to Put(); a write Put() refuses fails, which ends the transfer.
class TSinkBuffer : public std::streambuf {
protected:
    virtual bool Put(const char *data, std::size_t size) = 0;
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return Put(&byte, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char *data, std::streamsize count) override {
        return Put(data, static_cast<std::size_t>(count)) ? count : 0;
    }
};

class TBoundedText final : public TSinkBuffer {
public:
    explicit TBoundedText(std::size_t maxBytes) : FMaxBytes(maxBytes) {}
    const std::string &Text() const { return FText; }

protected:
    bool Put(const char *data, std::size_t size) override {
        if (size > FMaxBytes - FText.size())
            return false;
        FText.append(data, size);
        return true;
    }

private:
    std::size_t FMaxBytes;
    std::string FText;
};

class TPackageSink final : public TSinkBuffer {
public:
    TPackageSink(int fd, std::uint64_t size, const std::function<bool(std::uint64_t)> &progress)
        : FFd(fd), FSize(size), FProgress(progress) {}
    std::uint64_t Written() const { return FWritten; }
    bool TooLong() const { return FTooLong; }
    bool Stopped() const { return FStopped; }
    const std::string &WriteError() const { return FWriteError; }
    TSha256Digest Digest() { return FSha.Finish(); }

protected:
    bool Put(const char *data, std::size_t size) override {
        if (size > FSize - FWritten) {
            FTooLong = true;
            return false;
        }
        for (std::size_t done = 0; done < size;) {
            const ssize_t written = write(FFd, data + done, size - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                FWriteError = std::strerror(errno);
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        FSha.Add(data, size);
        FWritten += size;
        if (FProgress && !FProgress(FWritten)) {
            FStopped = true;
            return false;
        }
        return true;
    }

private:
    int FFd;
    std::uint64_t FSize;
    const std::function<bool(std::uint64_t)> &FProgress;
    std::uint64_t FWritten = 0;
    bool FTooLong = false;
    bool FStopped = false;
    std::string FWriteError;
    TSha256 FSha;
};

} // namespace

std::string FetchUpdateInformation(THttpClient &client, const std::string &baseUrl) {
    TBoundedText text(MaxUpdateInfoBytes);
    std::ostream out(&text);
    try {
        client.Get(baseUrl + UpdateInfoFileName, out);
    } catch (const ENetError &error) {
        DisconnectQuietly(client);
        Refuse("The update server could not be reached, or did not offer the update information (" +
               std::string(error.what()) + ").");
    }
    DisconnectQuietly(client);
    return text.Text();
}

bool DownloadPackage(THttpClient &client, const std::string &baseUrl, const TUpdateOffer &offer, int fd,
                     const std::function<bool(std::uint64_t bytes)> &progress) {
    TPackageSink sink(fd, offer.Size, progress);
    {
        std::ostream out(&sink);
        try {
            // The signed size bounds the body, not the client's smaller default; an error page of
            // the server still reads as one.
            client.Get(baseUrl + offer.Package, out, std::max<std::uint64_t>(offer.Size, MinBodyCap));
        } catch (const ENetError &error) {
            DisconnectQuietly(client);
            if (sink.Stopped())
                return false;
            if (sink.TooLong() || dynamic_cast<const EBodyTooLarge *>(&error))
                Refuse("The update package is larger than its signed size of " + std::to_string(offer.Size) +
                       " bytes.");
            if (!sink.WriteError().empty())
                Refuse("The update cannot be downloaded beside the program folder (" + sink.WriteError() +
                       ").");
            Refuse("The update package could not be downloaded (" + std::string(error.what()) + ").");
        }
    }
    DisconnectQuietly(client);
    if (sink.Written() != offer.Size)
        Refuse("The update package is shorter than its signed size: " + std::to_string(sink.Written()) +
               " of " + std::to_string(offer.Size) + " bytes.");
    if (sink.Digest() != offer.Sha256)
        Refuse("The update package is not the one the publisher signed: its SHA-256 differs.");
    return true;
}
