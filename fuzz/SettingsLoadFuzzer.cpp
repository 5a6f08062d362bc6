// A settings text comes from a file anyone may have edited: the load and the promotion choice must
// end, stay within the text and only ever hand out pieces of it, whatever the bytes.
#include "branding/BrandingSettings.h"
#include "branding/BrandingWarnings.h"
#include "branding/Promotions.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "utils/AppInfo.h"
#include "utils/Random.h"
#include "utils/TextLines.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The same counter readings for every input, so a crash replays.
class TFixedClock final : public IClock {
public:
    // Each reading adds the same fixed step to this starting value, wrapping modulo 2^64, so every
    // run sees the same sequence of counters.
    std::uint64_t next = 0x0123456789ABCDEFull;
    // The value returned is the one after the step, so the first reading is the start plus one
    // step, and a reading is never absent.
    std::optional<std::uint64_t> PerformanceCounter() override { return next += 0x9E3779B97F4A7C15ull; }
    std::uint32_t TickCount() override { return 0; }
    TLocalTime LocalTime() override { return {}; }
    void Sleep(std::uint32_t) override {}
};

// An application directory where banners 1 to 16 exist, so chosen banners reach the format step.
class TBannerDir final {
public:
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's name;
    // failure aborts because the banner checks depend on these files.
    TBannerDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmark-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        // The trailing slash lets file names be appended directly.
        FPath = pattern + "/";
        // Each banner file holds a single byte; the files only need to exist for a chosen banner
        // to reach the format step.
        for (int n = 1; n <= MaxListEntries; ++n)
            WriteFileBytes(FPath + "banner" + std::to_string(n) + ".dat", "x");
    }
    // The error_code overload keeps removal from throwing while static objects are destroyed at
    // exit.
    ~TBannerDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    const std::string &Path() const { return FPath; }

private:
    std::string FPath;
};

// An empty piece is always found, because find of an empty string returns 0, so empty values pass.
void RequireIn(const std::string &text, const std::string &piece) {
    if (text.find(piece) == std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Static, so the directory is made once per process and removed at exit.
    static const TBannerDir bannerDir;
    const std::string_view raw(reinterpret_cast<const char *>(data), size);
    const std::string text = JoinLinesCrLf(raw);
    const TBrandingSettings settings = ReadBrandingSettings(text);

    // Values are matched to SettingsTagNames by index.
    const auto values = SettingsTagValues(settings);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (SettingsTagNames()[i] != "AffiliateURL") // the replacement makes new text
            RequireIn(text, values[i]);
    for (const auto *list : {&settings.WelcomeList, &settings.BannerList, &settings.LinkList}) {
        if (list->size() > static_cast<std::size_t>(MaxListEntries))
            std::abort();
        for (const std::string &entry : *list)
            if (entry.empty())
                std::abort();
            else
                RequireIn(text, entry);
    }
    // With an empty ApplicationName the caption must be DefaultProductName, then " v", then
    // AppVersion.
    if (settings.Caption != (settings.Values.ApplicationName.empty() ? std::string(DefaultProductName)
                                                                     : settings.Values.ApplicationName) +
                                " v" + AppVersion)
        std::abort();
    if (settings.MakeMoneyCaption !=
        (settings.MakeMoneyButton.empty() ? std::string(DefaultMakeMoneyCaption) : settings.MakeMoneyButton))
        std::abort();

    TFixedClock clock;
    // The fixed clock makes the generator's choices repeat for the same input.
    TRandomGenerator random(clock);
    const TPromotions p = ChoosePromotions(settings, random, TAppDirectory(bannerDir.Path(), true));
    for (const std::string *piece : {&p.WelcomeHtml, &p.BannerImageName, &p.BannerClickAddress,
                                     &p.Link1Caption, &p.Link1Address, &p.Link2Caption, &p.Link2Address})
        RequireIn(text, *piece);
    if (p.BannerShown() != (!p.BannerImageName.empty() && p.BannerFormat != TPictureFormat::None))
        std::abort();
    // The second link's caption may be set only when LinkList has two or more entries.
    if (p.LinksVisible != !p.Link1Caption.empty() ||
        (settings.LinkList.size() < 2 && !p.Link2Caption.empty()))
        std::abort();

    TWarningContext context;
    context.SettingsDir = bannerDir.Path();
    // The NUL position is taken from the raw bytes, not from the joined text.
    context.Nul = FindNulByte(raw);
    // Any warning holding CR or LF counts as a failure.
    for (const std::string &warning : BrandingWarnings(text, context))
        if (warning.find_first_of("\r\n") != std::string::npos)
            std::abort();
    return 0;
}
