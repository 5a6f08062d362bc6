// vellmark-tool with Qt's image readers: banner files are decoded as the program decodes them.
#include "tools/ToolBrandChecks.h"
#include "widgets/Pictures.h"

TBannerProblem ToolBannerProblem() {
    return [](const std::string &file, TPictureFormat format) -> std::optional<std::string> {
        const TDecodedBanner banner = LoadBanner(file, format);
        if (banner.Shown())
            return std::nullopt;
        return banner.Problem;
    };
}
