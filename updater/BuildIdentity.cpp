#include "updater/BuildIdentity.h"

#include "updater/UpdateCrypto.h"
#include "updater/UpdateError.h"
#include "utils/AppInfo.h"
#include "utils/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The prefix, a version, the key's 44 characters and the NUL fit with room to spare.
constexpr std::size_t MaxIdentityBytes = 128;
constexpr std::size_t BlockBytes = 1 << 20;

bool IsVersionText(std::string_view text) {
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? digits(text)
                                           : digits(text.substr(0, point)) && digits(text.substr(point + 1));
}

// The identity that starts at the front of text (just past the prefix), if a whole one does.
std::optional<TBuildIdentity> IdentityAt(std::string_view text) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos)
        return std::nullopt;
    text = text.substr(0, end);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    TBuildIdentity identity{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
    if (!IsVersionText(identity.Version))
        return std::nullopt;
    if (!identity.PublicKey.empty()) {
        const std::optional<std::string> key = DecodeBase64(identity.PublicKey);
        if (!key || key->size() != Ed25519PublicKeyBytes)
            return std::nullopt;
    }
    return identity;
}

// Collects the identities that begin before limit in window; each is looked at once.
class TIdentityScan final {
public:
    void Scan(std::string_view window, std::size_t limit) {
        for (std::size_t at = window.find(BuildIdentityPrefix); at != std::string_view::npos && at < limit;
             at = window.find(BuildIdentityPrefix, at + 1)) {
            const std::optional<TBuildIdentity> identity =
                IdentityAt(window.substr(at + BuildIdentityPrefix.size(), MaxIdentityBytes));
            if (!identity)
                continue;
            if (FFound && !(*FFound == *identity))
                Refuse("It carries two build identities, " + FFound->Version + " and " + identity->Version +
                       ".");
            FFound = identity;
        }
    }
    const std::optional<TBuildIdentity> &Found() const { return FFound; }

private:
    std::optional<TBuildIdentity> FFound;
};

} // namespace

std::optional<TBuildIdentity> ReadBuildIdentity(const std::string &path) {
    const TFileDescriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0)
        Refuse(path + " cannot be read: " + std::strerror(errno) + ".");
    TIdentityScan scan;
    // The window keeps the tail of the last block, so an identity across two blocks is seen whole.
    std::string window;
    std::vector<char> block(BlockBytes);
    for (;;) {
        const ssize_t size = read(fd.Get(), block.data(), block.size());
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            Refuse(path + " cannot be read: " + std::strerror(errno) + ".");
        window.append(block.data(), static_cast<std::size_t>(size));
        if (size == 0) {
            scan.Scan(window, window.size());
            return scan.Found();
        }
        if (window.size() > MaxIdentityBytes) {
            const std::size_t limit = window.size() - MaxIdentityBytes;
            scan.Scan(window, limit);
            window.erase(0, limit);
        }
    }
}
