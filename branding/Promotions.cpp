/*
 * Picks the welcome page, one banner and up to two different links from the branding lists,
 * calling Randomize before each pick. ChooseBanner splits the chosen "image^address" entry,
 * numbers it from 1, and finds banner<n>.dat in the program folder. It then sets the band to Shown
 * or to one hidden reason. The format comes only from the extension of the image name's last path
 * part. The window can still hide the band later through MarkBannerUndecodable.
 */
#include "branding/Promotions.h"

#include "branding/BrandingSettings.h"
#include "platform/AppDir.h"
#include "utils/FilePaths.h"
#include "utils/Random.h"
#include "utils/TextUtils.h"
#include "utils/UUtils.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

// Callers call this only with a non-empty list, so the count passed to RandomIndex is never zero.
std::uint32_t Draw(TRandomGenerator &random, std::size_t count) {
    random.Randomize();
    return random.RandomIndex(static_cast<std::uint32_t>(count));
}

// Fields 1 and 2 of an entry cut at the caret; a missing field is empty.
std::pair<std::string, std::string> TwoFields(const std::string &entry) {
    std::vector<std::string> fields;
    SplitBySeparator('^', entry, fields);
    // "a.gif^x^y" gives ("a.gif", "x"), and fields past the second are ignored; "a.gif" alone
    // gives ("a.gif", "").
    return {fields.size() > 0 ? fields[0] : std::string(), fields.size() > 1 ? fields[1] : std::string()};
}

void ChooseBanner(const std::vector<std::string> &banners, TRandomGenerator &random, const TAppDirectory &dir,
                  TPromotions &result) {
    if (banners.empty())
        return;
    // b is 0-based and BannerNumber is b + 1, so drawing the third entry reads banner3.dat.
    const std::uint32_t b = Draw(random, banners.size());
    std::tie(result.BannerImageName, result.BannerClickAddress) = TwoFields(banners[b]);
    // This is set before the empty-name check, so the cursor follows the address even when the
    // band ends up hidden.
    result.BannerHandCursor = !result.BannerClickAddress.empty();
    result.BannerNumber = static_cast<int>(b) + 1;
    if (result.BannerImageName.empty()) {
        result.Band = TBannerBand::EmptyImageName;
        return;
    }
    // The file is chosen by the entry's position and never by its image name; the image name only
    // supplies the format.
    result.BannerFile = dir.ProgramFile(BannerFileName(result.BannerNumber));
    const std::string_view fileName = FileNamePart(result.BannerImageName);
    result.BannerAnimated = UsesAnimatedView(fileName);
    result.BannerFormat = PictureFormatFor(fileName);
    // A missing file is checked first: "x.emf" with no banner2.dat gives MissingFile, not
    // UnsupportedFormat.
    if (!IsRegularFile(result.BannerFile))
        result.Band = TBannerBand::MissingFile;
    else if (result.BannerFormat == TPictureFormat::None)
        result.Band = TBannerBand::UnsupportedFormat;
    else
        result.Band = TBannerBand::Shown;
}

// The list is taken by value so the first pick can be erased, which makes the second link a
// different entry; with one entry, Link2 stays empty.
void ChooseLinks(std::vector<std::string> links, TRandomGenerator &random, TPromotions &result) {
    if (links.empty())
        return;
    const std::uint32_t k = Draw(random, links.size());
    std::tie(result.Link1Caption, result.Link1Address) = TwoFields(links[k]);
    links.erase(links.begin() + k);
    if (!links.empty())
        std::tie(result.Link2Caption, result.Link2Address) = TwoFields(links[Draw(random, links.size())]);
}

} // namespace

TPromotions ChoosePromotions(const TBrandingSettings &settings, TRandomGenerator &random,
                             const TAppDirectory &dir) {
    TPromotions result;
    if (!settings.WelcomeList.empty())
        result.WelcomeHtml = settings.WelcomeList[Draw(random, settings.WelcomeList.size())];
    ChooseBanner(settings.BannerList, random, dir, result);
    ChooseLinks(settings.LinkList, random, result);
    // Only the first caption counts: an entry with an empty caption hides the panel even when a
    // second link was drawn.
    result.LinksVisible = !result.Link1Caption.empty();
    return result;
}

std::string BannerFileName(int number) {
    return "banner" + std::to_string(number) + ".dat";
}

void MarkBannerUndecodable(TPromotions &promotions) {
    promotions.Band = TBannerBand::Undecodable;
}

std::string_view FileNamePart(std::string_view imageName) {
    const std::size_t cut = imageName.find_last_of("\\/:");
    return cut == std::string_view::npos ? imageName : imageName.substr(cut + 1);
}

bool UsesAnimatedView(std::string_view fileName) {
    return PictureFormatFor(fileName) == TPictureFormat::Gif;
}

TPictureFormat PictureFormatFor(std::string_view fileName) {
    // The extension alone names the format: "summer.gifts.jpg" is a JPEG.
    const std::size_t dot = fileName.rfind('.');
    // A name with no dot has no format; "banner." has an empty extension and also gives None.
    if (dot == std::string_view::npos)
        return TPictureFormat::None;
    // Matching ignores ASCII case, so "TOP.JPG" is a JPEG.
    const std::string extension = AsciiLower(fileName.substr(dot + 1));
    if (extension == "bmp")
        return TPictureFormat::Bmp;
    if (extension == "jpg" || extension == "jpeg")
        return TPictureFormat::Jpeg;
    if (extension == "ico")
        return TPictureFormat::Ico;
    if (extension == "gif")
        return TPictureFormat::Gif;
    // Metafiles (.emf, .wmf) have no decoder here; like any other extension they hide the band.
    return TPictureFormat::None;
}
