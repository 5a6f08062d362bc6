#include "branding/CopySettings.h"

#include "platform/AppDir.h"
#include "utils/Digest.h"
#include "utils/FileError.h"
#include "utils/TextLines.h"

#include <vector>

namespace {

constexpr std::size_t MaxOriginFileBytes = 256;

// The per-user container, when it decrypts intact.
std::optional<TSettingsText> ReadUserSettings(const TAppDirectory &dir) {
    const std::optional<std::string> path = dir.UserFile(SettingsFileName);
    if (!path)
        return std::nullopt;
    try {
        std::optional<TSettingsText> settings = ReadSettingsContainer(*path);
        if (settings && settings->Outcome == TContainerOutcome::Ok)
            return settings;
    } catch (const EFileError &) {
        // A per-user copy that cannot be read is ignored: the program folder's still holds the brand.
    }
    return std::nullopt;
}

bool UserSettingsMadeFrom(const TAppDirectory &dir, const std::string &programContainer) {
    const std::optional<std::string> origin = dir.UserFile(SettingsOriginFileName);
    if (!origin)
        return false;
    try {
        const std::string recorded = ReadFileBytes(*origin, MaxOriginFileBytes);
        return recorded.substr(0, recorded.find_first_of("\r\n")) == Sha256Hex(programContainer);
    } catch (const EFileError &) {
        return false;
    }
}

} // namespace

std::optional<TSettingsText> ReadCopySettings(const TAppDirectory &dir) {
    const std::optional<std::string> shipped = ReadContainerBytes(dir.ProgramFile(SettingsFileName));
    if (!shipped)
        return std::nullopt;
    if (dir.Redirected() && UserSettingsMadeFrom(dir, *shipped))
        if (std::optional<TSettingsText> own = ReadUserSettings(dir))
            return own;
    return DecryptSettings(*shipped);
}

std::string ReadLastNewsId(const TAppDirectory &dir) {
    const std::optional<std::string> shipped = ReadContainerBytes(dir.ProgramFile(SettingsFileName));
    if (!shipped)
        return {};
    // The user's own record counts, also when it was made from an older brand.
    if (dir.Redirected())
        if (std::optional<TSettingsText> own = ReadUserSettings(dir))
            return LastNewsIdFromText(own->Text);
    return LastNewsIdFromText(DecryptSettings(*shipped).Text);
}

TLastNewsWrite WriteLastNewsId(const TAppDirectory &dir, const std::string &id) {
    if (!dir.Redirected())
        return StoreLastNewsId(dir.ProgramFile(SettingsFileName), id);
    if (!IsStorableNewsId(id))
        return TLastNewsWrite::BadId;
    // Always made from the program folder's container, so the per-user one never carries a stale brand.
    const std::optional<std::string> shipped = ReadContainerBytes(dir.ProgramFile(SettingsFileName));
    if (!shipped)
        return TLastNewsWrite::NoSettingsFile;
    std::vector<std::string> lines;
    const TLastNewsWrite outcome = LinesWithLastNewsId(DecryptSettings(*shipped), id, lines);
    if (outcome != TLastNewsWrite::Written)
        return outcome;
    // The container first: should the origin not follow, the per-user text counts as stale, the
    // brand is read from the program folder and the id just written is still the user's.
    WriteSettingsContainer(dir.WritableFile(SettingsFileName), lines);
    ReplaceFileAtomically(dir.WritableFile(SettingsOriginFileName), Sha256Hex(*shipped) + "\n");
    return outcome;
}
