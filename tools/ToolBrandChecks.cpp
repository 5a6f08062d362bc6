/*
 * Reads a plain settings file as the program would and runs the brand warnings on its text, noting
 * when banner files could be checked only by name.
 */
#include "tools/ToolBrandChecks.h"

#include "branding/BrandingSettings.h"
#include "branding/SettingsFile.h"
#include "utils/TextLines.h"

TPlainSettings ReadPlainSettings(const std::string &path) {
    const std::string raw = ReadFileBytes(path, MaxSettingsBytes);
    return {JoinLinesCrLf(raw), FindNulByte(raw)};
}

std::vector<std::string> BrandChecks(std::string_view joinedText, const std::string &settingsDir,
                                     std::optional<TNulByte> nul) {
    TWarningContext context;
    context.SettingsDir = settingsDir;
    context.Nul = nul;
    context.BannerProblem = ToolBannerProblem();
    std::vector<std::string> warnings = BrandingWarnings(joinedText, context);
    // An unset BannerProblem means this build cannot decode pictures, so the note is added only
    // when the settings list banners.
    if (!context.BannerProblem && !ReadBrandingSettings(joinedText).BannerList.empty())
        warnings.push_back(
            "the banner files were not decoded (this vellmark-tool is built without Qt's image "
            "readers): only their names and presence were checked");
    return warnings;
}
