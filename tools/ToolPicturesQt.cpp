// vellmark-tool with Qt's image readers: banner files are decoded as the program decodes them.
#include "tools/ToolBrandChecks.h"
#include "widgets/Pictures.h"

TBannerProblem ToolBannerProblem() {
    return [](const std::string &file, TPictureFormat format) -> std::optional<std::string> {
        const TDecodedBanner banner = LoadBanner(file, format);
        // The window decodes an animation's first frame as it starts to play it.
        const std::string problem =
            banner.Shown() && !banner.Animation.isEmpty() ? GifProblem(banner.Animation) : banner.Problem;
        if (problem.empty())
            return std::nullopt;
        return problem;
    };
}
