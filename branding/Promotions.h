#pragma once

#include <string>
#include <string_view>

class TAppDirectory;
class TRandomGenerator;
struct TBrandingSettings;

// The picture format a banner file is decoded with.
enum class TPictureFormat {
    None, // no format: the image name's extension is not one the band can show
    Bmp,
    Jpeg, // .jpg and .jpeg
    Ico,
    Gif, // the animated view
};

// What the banner band shows.
enum class TBannerBand {
    Shown,             // BannerFile, decoded as BannerFormat, in the view BannerAnimated names (a
                       // GIF past MaxAnimationPixels shows its first frame in imgBanner instead)
    NoBanners,         // hidden: the list is empty
    EmptyImageName,    // hidden: the chosen entry's image name is empty
    MissingFile,       // hidden: BannerFile does not exist
    UnsupportedFormat, // hidden: the image name's extension is none of the formats (.emf/.wmf included)
    Undecodable,       // hidden: the window could not decode BannerFile (MarkBannerUndecodable)
};

// Everything the promotion choice decides for the main window.
struct TPromotions {
    std::string WelcomeHtml; // the chosen welcome page; empty: no welcome page

    std::string BannerImageName;    // field 1 of the chosen banner, as written
    std::string BannerClickAddress; // field 2; imgBannerClick/gifBannerClick open it when not empty
    bool BannerHandCursor = false;  // both banner views, even when the band is hidden
    TBannerBand Band = TBannerBand::NoBanners;
    int BannerNumber = 0;   // n of the chosen Banner tag; 0: none chosen
    std::string BannerFile; // the program folder's "banner" + n + ".dat", read as it is (never renamed)
    TPictureFormat BannerFormat = TPictureFormat::None;
    bool BannerAnimated = false; // gifBanner shows it (imgBanner hidden) unless its frames are too
                                 // many to animate; else imgBanner (gifBanner hidden)

    std::string Link1Caption, Link1Address; // lblLink1URL
    std::string Link2Caption, Link2Address; // lblLink2URL; empty with a single link entry
    bool LinksVisible = false;              // panLinks: the first caption is not empty

    bool BannerShown() const { return Band == TBannerBand::Shown; }
};

// Draws the welcome page, the banner and two different links from the lists, reseeding the
// generator from its clock before each of the up to four draws. The banner file is looked for in
// the program folder. An entry without a second field gives an empty one.
TPromotions ChoosePromotions(const TBrandingSettings &settings, TRandomGenerator &random,
                             const TAppDirectory &dir);
// "banner" + number + ".dat".
std::string BannerFileName(int number);

// For the window, when decoding BannerFile failed: the band is hidden.
void MarkBannerUndecodable(TPromotions &promotions);

// The text after the last "\", "/" or ":" of an image name (all of it when it holds none).
std::string_view FileNamePart(std::string_view imageName);
// Whether a file-name part goes to the animated view: its format is GIF.
bool UsesAnimatedView(std::string_view fileName);
// The format for a file-name part, by the extension after its last "." (any ASCII case).
TPictureFormat PictureFormatFor(std::string_view fileName);
