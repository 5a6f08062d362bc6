// What the branding load changes on the main window and on the About dialog: caption, News
// button, Make Money, banner and link bands, the clicks that start the browser, the welcome page,
// the skin and the icon.
#include "branding/FAbout.h"
#include "tests/app/BrandedWindow.h"
#include "tests/search/FakeClock.h"
#include "tests/support/OpenWatch.h"
#include "tests/widgets/TestPictures.h"
#include "utils/TextLines.h"
#include "widgets/HtmlView.h"
#include "widgets/ImageViews.h"
#include "widgets/LinkLabel.h"
#include "widgets/ListView.h"
#include "widgets/PageControl.h"
#include "widgets/Skin.h"
#include "widgets/SkinFrame.h"
#include "widgets/StatusPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

namespace {

// What a window applies of skin: the program's own rules beneath it.
QString Applied(const QString &skin) {
    // The expected stylesheet is the program's own rules followed by the skin, in that order.
    return RulesBeneathSkin(skin) + skin;
}

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every tag up to AboutText, in the reading order, with the given values replaced or added.
TTags BrandTags(TTags changes = {}) {
    // The base brand: a Master tier with its news pair filled and the Platinum and Gold pairs
    // empty, an affiliate address holding the %%AFFILIATEID%% placeholder twice, and a three-line
    // AboutText joined with CR LF. The list holds 17 tags.
    TTags tags = {{"ApplicationName", "Example"},
                  {"BranderCode", "EXC"},
                  {"BranderType", "Master"},
                  {"AffiliateURL", "http://aff.example/join?id=%%AFFILIATEID%%&again=%%AFFILIATEID%%"},
                  {"AffiliateTYPE", "CPA"},
                  {"AffiliateID", "77"},
                  {"MasterNewsBaseURL", "http://127.0.0.1:9/news/"},
                  {"PlatinumNewsBaseURL", ""},
                  {"GoldNewsBaseURL", ""},
                  {"MasterPublID", "pub-7"},
                  {"PlatinumPublID", ""},
                  {"GoldPublID", ""},
                  {"MakeMoneyButton", "Earn Now"},
                  {"AppHelpURL", "http://help.example/vellmark/"},
                  {"CopyrightYears", "2024-2025"},
                  {"CopyrightCompany", "Example Ltd."},
                  {"AboutText", "First line\r\nSecond line\r\nThird line"}};
    // Each change overwrites every tag of that name in place and keeps its position. A name not
    // yet present, such as Banner1 or Link1, is appended after AboutText, so {{"ApplicationName",
    // ""}} keeps 17 tags and one Banner1 change makes 18. When a name comes twice in the changes,
    // the later value stays.
    for (auto &[name, value] : changes) {
        bool replaced = false;
        for (auto &tag : tags)
            if (tag.first == name) {
                tag.second = value;
                replaced = true;
            }
        if (!replaced)
            tags.emplace_back(name, value);
    }
    return tags;
}

// A filled RGB32 picture encoded in the named Qt format. A failed save is recorded as a failure
// naming the format, yet the bytes written so far are still returned.
std::string Image(int width, int height, const char *format, QColor colour = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

class FMainBrandingTest : public TBrandedWindowTest {};

// ---- Caption, News button, Make Money ----------------------------------------------------------

struct TCaptionCase {
    const char *name;
    std::optional<TTags> tags; // none: no settings file
    // The exact window title expected.
    const char *caption;
};

// gtest prints a parameter through PrintTo; printing only the name keeps failure output short.
void PrintTo(const TCaptionCase &c, std::ostream *os) {
    *os << c.name;
}

class CaptionTest : public FMainBrandingTest, public ::testing::WithParamInterface<TCaptionCase> {};

TEST_P(CaptionTest, TheCaptionNamesTheProductAndItsVersion) {
    const TCaptionCase &c = GetParam();
    // No tags means an empty settings string, which Create takes as no settings file.
    auto window = Create(c.tags ? SettingsText(*c.tags) : std::string());
    EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.caption));
}

// An empty name and a missing name tag both give the default name with the version; only a window
// without any settings file shows the name without it. The name lambda makes each case's name its
// test name, so the names must be distinct identifiers.
INSTANTIATE_TEST_SUITE_P(
    FMainBranding, CaptionTest,
    ::testing::Values(TCaptionCase{"Named", BrandTags(), "Example v2.0"},
                      TCaptionCase{"EmptyName", BrandTags({{"ApplicationName", ""}}), "Vellmark v2.0"},
                      TCaptionCase{"NoNameTag", TTags{{"BranderCode", "EXC"}}, "Vellmark v2.0"},
                      TCaptionCase{"NoSettingsFile", std::nullopt, "Vellmark"}),
    [](const auto &info) { return info.param.name; });

struct TNewsButtonCase {
    const char *name;
    TTags changes;
    bool visible;
};

void PrintTo(const TNewsButtonCase &c, std::ostream *os) {
    *os << c.name;
}

class NewsButtonTest : public FMainBrandingTest, public ::testing::WithParamInterface<TNewsButtonCase> {};

TEST_P(NewsButtonTest, TheNewsButtonShowsForATierWithItsPublisherAndService) {
    const TNewsButtonCase &c = GetParam();
    auto window = Create(SettingsText(BrandTags(c.changes)));
    // Shown first, because isVisible is false for every child of a window that was never shown.
    Show(*window);
    EXPECT_EQ(window->btnNews->isVisible(), c.visible);
    // The buttons beside it stay whatever the tier.
    EXPECT_TRUE(window->btnUpdate->isVisible());
    EXPECT_TRUE(window->btnHelp->isVisible());
}

// A tier counts only when its news base address and its publisher id are both filled; NoMasterPair
// blanks the Master pair so that another tier's pair stands alone.
const TTags PlatinumPair = {{"PlatinumNewsBaseURL", "http://127.0.0.1:9/p/"}, {"PlatinumPublID", "pp"}};
const TTags GoldPair = {{"GoldNewsBaseURL", "http://127.0.0.1:9/g/"}, {"GoldPublID", "gp"}};
const TTags NoMasterPair = {{"MasterNewsBaseURL", ""}, {"MasterPublID", ""}};

// b goes after a, so where both hold a name, BrandTags ends with b's value.
TTags Join(TTags a, const TTags &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The expectations: Master, Platinum and Gold each need their own complete pair, Free uses the
// Master pair, and the tier name must match case and all ("master" hides the button), as must a
// filled tier.
INSTANTIATE_TEST_SUITE_P(
    FMainBranding, NewsButtonTest,
    ::testing::Values(
        TNewsButtonCase{"Master", {}, true},
        TNewsButtonCase{"MasterWithoutService", {{"MasterNewsBaseURL", ""}}, false},
        TNewsButtonCase{"MasterWithoutPublisher", {{"MasterPublID", ""}}, false},
        TNewsButtonCase{"Platinum", Join(Join({{"BranderType", "Platinum"}}, NoMasterPair), PlatinumPair),
                        true},
        TNewsButtonCase{"PlatinumWithMasterPairOnly", {{"BranderType", "Platinum"}}, false},
        TNewsButtonCase{"Gold", Join(Join({{"BranderType", "Gold"}}, NoMasterPair), GoldPair), true},
        TNewsButtonCase{"GoldWithPlatinumPairOnly", Join({{"BranderType", "Gold"}}, PlatinumPair), false},
        TNewsButtonCase{"FreeWithMasterPair", {{"BranderType", "Free"}}, true},
        TNewsButtonCase{"FreeWithPlatinumPairOnly",
                        Join(Join({{"BranderType", "Free"}}, NoMasterPair), PlatinumPair), false},
        TNewsButtonCase{"LowerCaseTier", {{"BranderType", "master"}}, false},
        TNewsButtonCase{"NoTier", {{"BranderType", ""}}, false}),
    [](const auto &info) { return info.param.name; });

// The unbranded design: the News button, the default Make Money caption, a visible 65-pixel banner
// band showing the still view, the default first link caption, the built-in skin and a poll timer
// started at creation.
TEST_F(FMainBrandingTest, WithoutSettingsFileTheWindowKeepsItsDesign) {
    auto window = Create();
    Show(*window);
    EXPECT_TRUE(window->btnNews->isVisible());
    EXPECT_EQ(window->btnMakeMoney->text(), QStringLiteral("Make Money"));
    EXPECT_TRUE(window->panBanner->isVisible());
    EXPECT_EQ(window->panBanner->height(), 65);
    EXPECT_TRUE(window->imgBanner->isVisible());
    EXPECT_FALSE(window->gifBanner->isVisible());
    EXPECT_TRUE(window->panLinks->isVisible());
    EXPECT_EQ(window->lblLink1URL->text(), QStringLiteral("Google"));
    EXPECT_EQ(window->styleSheet(), Applied(BuiltInSkin()));
    EXPECT_TRUE(FTimer1Started);
}

struct TMakeMoneyCase {
    const char *name;
    std::optional<std::string> value; // none: no MakeMoneyButton tag
    const char *caption;
};

void PrintTo(const TMakeMoneyCase &c, std::ostream *os) {
    *os << c.name;
}

class MakeMoneyCaptionTest : public FMainBrandingTest,
                             public ::testing::WithParamInterface<TMakeMoneyCase> {};

TEST_P(MakeMoneyCaptionTest, TheButtonTakesTheBrandsCaption) {
    const TMakeMoneyCase &c = GetParam();
    // The tag is removed and then, when the case has a value, put back at index 12, where
    // BrandTags keeps MakeMoneyButton, so only its value differs between cases.
    TTags tags = BrandTags();
    std::erase_if(tags, [](const auto &tag) { return tag.first == "MakeMoneyButton"; });
    if (c.value)
        tags.insert(tags.begin() + 12, {"MakeMoneyButton", *c.value});
    auto window = Create(SettingsText(tags));
    EXPECT_EQ(window->btnMakeMoney->text(), QString::fromLatin1(c.caption));
}

// An empty value and a missing tag both keep the default caption.
INSTANTIATE_TEST_SUITE_P(FMainBranding, MakeMoneyCaptionTest,
                         ::testing::Values(TMakeMoneyCase{"Branded", "Earn Now", "Earn Now"},
                                           TMakeMoneyCase{"Empty", "", "Make Money"},
                                           TMakeMoneyCase{"Missing", std::nullopt, "Make Money"}),
                         [](const auto &info) { return info.param.name; });

// ---- Banner band --------------------------------------------------------------------------------

enum class TBannerView { Hidden, Still, Animated };

struct TBannerCase {
    const char *name;
    const char *entry;                 // the Banner1 value; null: no banner tag
    std::function<std::string()> file; // banner1.dat; null: no file
    TBannerView view;
    QSize size; // of the view that shows
};

void PrintTo(const TBannerCase &c, std::ostream *os) {
    *os << c.name;
}

class BannerBandTest : public FMainBrandingTest, public ::testing::WithParamInterface<TBannerCase> {};

TEST_P(BannerBandTest, TheBandShowsTheChosenBannerInTheRightViewOrHides) {
    const TBannerCase &c = GetParam();
    if (c.file)
        WriteFileBytes(FDir.File("banner1.dat"), c.file());
    // A Banner1 value is the picture name, a caret, then the click address; without an entry
    // BrandTags adds no banner tag at all.
    auto window = Create(SettingsText(c.entry ? BrandTags({{"Banner1", c.entry}}) : BrandTags()));
    Show(*window);
    // The band is checked on the main page; an assertion stops the case if another page is in
    // front.
    ASSERT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);

    // The band shows exactly when one of its two views has a picture; hidden cases check nothing
    // more.
    EXPECT_EQ(window->panBanner->isVisible(), c.view != TBannerView::Hidden);
    if (c.view == TBannerView::Still) {
        EXPECT_TRUE(window->imgBanner->isVisible());
        EXPECT_FALSE(window->gifBanner->isVisible());
        EXPECT_EQ(window->imgBanner->size(), c.size);
        // The band is 10 pixels taller than the picture: a 300 x 40 bitmap gives a 50-pixel band.
        EXPECT_EQ(window->panBanner->height(), c.size.height() + 10);
    } else if (c.view == TBannerView::Animated) {
        EXPECT_TRUE(window->gifBanner->isVisible());
        EXPECT_FALSE(window->imgBanner->isVisible());
        EXPECT_EQ(window->gifBanner->size(), c.size);
        EXPECT_EQ(window->panBanner->height(), c.size.height() + 10);
        // The movie must be playing, not merely loaded.
        EXPECT_TRUE(window->gifBanner->Animating());
    }
    // The banner file keeps its own name, whatever happened to it.
    EXPECT_EQ(std::filesystem::exists(FDir.File("banner1.dat")), static_cast<bool>(c.file));
    // Each display name used by the entries, the base name of the Windows path included: the
    // picture is never copied out under such a name.
    for (const char *displayName : {"ad.bmp", "ad.jpg", "ad.JPEG", "ad.gif", "ad.png", "top.jpg"})
        EXPECT_FALSE(std::filesystem::exists(FDir.File(displayName))) << displayName;
}

// The kind is chosen by the last extension, case aside: "summer.gifts.jpg" and "ad.JPEG" show
// still, while png shows nothing. A Windows path in the entry still selects only by extension, and
// the bytes always come from banner1.dat. Hidden cases cover an empty picture name, a missing or
// undecodable file, and a bitmap or GIF screen above the frame bound.
INSTANTIATE_TEST_SUITE_P(
    FMainBranding, BannerBandTest,
    ::testing::Values(TBannerCase{"Bitmap",
                                  "ad.bmp^http://ads.example/",
                                  [] { return Image(300, 40, "BMP"); },
                                  TBannerView::Still,
                                  {300, 40}},
                      TBannerCase{"Jpeg",
                                  "ad.jpg^http://ads.example/",
                                  [] { return Image(200, 31, "JPEG"); },
                                  TBannerView::Still,
                                  {200, 31}},
                      TBannerCase{"JpegUpperCase",
                                  "ad.JPEG^http://ads.example/",
                                  [] { return Image(120, 45, "JPEG"); },
                                  TBannerView::Still,
                                  {120, 45}},
                      TBannerCase{"JpegNamedLikeAGif",
                                  "summer.gifts.jpg^http://ads.example/",
                                  [] { return Image(150, 22, "JPEG"); },
                                  TBannerView::Still,
                                  {150, 22}},
                      TBannerCase{"Icon",
                                  "fav.ICO^http://ads.example/",
                                  [] { return Image(48, 48, "ICO"); },
                                  TBannerView::Still,
                                  {48, 48}},
                      TBannerCase{"FullWindowsPath",
                                  "D:\\art\\top.jpg^http://ads.example/",
                                  [] { return Image(90, 20, "JPEG"); },
                                  TBannerView::Still,
                                  {90, 20}},
                      TBannerCase{"Gif",
                                  "ad.gif^http://ads.example/",
                                  [] {
                                      // Two frames of 40 x 21, looping for ever, a tenth of a
                                      // second each: animated at the file's own size.
                                      return MakeGif({40, 21}, 2, 0, 10);
                                  },
                                  TBannerView::Animated,
                                  {40, 21}},
                      TBannerCase{"GifOfTooManyFramesToAnimate",
                                  "ad.gif^http://ads.example/",
                                  [] {
                                      // 402 frames of 2 x 2 on a 400 x 100 screen: 16.08 megapixels
                                      // to keep; the first frame shows still.
                                      QByteArray gif = WithScreen(AnimatedGif(2, 2), 400, 100);
                                      gif.chop(1); // the trailer
                                      // frames holds everything from the first frame on; 200
                                      // copies of it after the original frames give the 402, each
                                      // kept at the 400 x 100 screen size, so the count, not the
                                      // tiny frames, crosses the bound.
                                      const QByteArray frames = gif.mid(gif.indexOf("\x21\xf9"));
                                      for (int i = 0; i < 200; ++i)
                                          gif += frames;
                                      // The trailer cut off above goes back on last, so the file
                                      // ends as a GIF should.
                                      return (gif + ';').toStdString();
                                  },
                                  TBannerView::Still,
                                  {400, 100}},
                      TBannerCase{"NoBanners", nullptr, nullptr, TBannerView::Hidden, {}},
                      TBannerCase{"EmptyImageName",
                                  "^http://ads.example/",
                                  [] { return Image(300, 40, "BMP"); },
                                  TBannerView::Hidden,
                                  {}},
                      TBannerCase{
                          "MissingFile", "ad.bmp^http://ads.example/", nullptr, TBannerView::Hidden, {}},
                      TBannerCase{"UndecodableFile",
                                  "ad.bmp^http://ads.example/",
                                  [] { return std::string("not a bitmap"); },
                                  TBannerView::Hidden,
                                  {}},
                      TBannerCase{"UndecodableGif",
                                  "ad.gif^http://ads.example/",
                                  [] { return std::string("GIF89a broken"); },
                                  TBannerView::Hidden,
                                  {}},
                      TBannerCase{"BitmapAboveTheFrameBound",
                                  "ad.bmp^http://ads.example/",
                                  [] { return Encoded(MonoImage(4100, 4000), "BMP").toStdString(); },
                                  TBannerView::Hidden,
                                  {}},
                      TBannerCase{"GifOnAScreenAboveTheFrameBound",
                                  "ad.gif^http://ads.example/",
                                  [] { return WithScreen(AnimatedGif(2, 2), 5000, 5000).toStdString(); },
                                  TBannerView::Hidden,
                                  {}},
                      TBannerCase{"UnsupportedExtension",
                                  "ad.png^http://ads.example/",
                                  [] { return Image(300, 40, "PNG"); },
                                  TBannerView::Hidden,
                                  {}}),
    [](const auto &info) { return info.param.name; });

TEST_F(FMainBrandingTest, TheAnimatedBannerKeepsRunningPastTheLoopCountOfItsFile) {
    // Two frames, a loop count of one: the file asks to stop after a short while.
    WriteFileBytes(FDir.File("banner1.dat"), MakeGif({30, 12}, 2, 1, 2));
    // "ad.gif^" names the GIF with an empty address.
    auto window = Create(SettingsText(BrandTags({{"Banner1", "ad.gif^"}})));
    Show(*window);
    QMovie *movie = window->gifBanner->movie();
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->frameCount(), 2);
    // finished counts every end of the movie, and frames changing after the first end show that it
    // started again.
    int finished = 0;
    int framesAfterFinish = 0;
    QObject::connect(movie, &QMovie::finished, [&finished] { ++finished; });
    QObject::connect(movie, &QMovie::frameChanged, [&] {
        if (finished > 0)
            ++framesAfterFinish;
    });
    // A file's loop count would leave the movie stopped after its first end.
    EXPECT_TRUE(WaitUntil([&] { return finished >= 2 && framesAfterFinish >= 3; }))
        << "finished " << finished << " times, " << framesAfterFinish << " frames after";
    // The state is awaited rather than read once, so a check falling between an end and the
    // restart does not fail.
    EXPECT_TRUE(WaitUntil([&] { return movie->state() == QMovie::Running; }));
}

// ---- Clicks that start the browser --------------------------------------------------------------

struct TBannerClickCase {
    const char *name;
    const char *entry;
    bool animated;
    std::vector<std::string> started; // empty: nothing
};

void PrintTo(const TBannerClickCase &c, std::ostream *os) {
    *os << c.name;
}

class BannerClickTest : public FMainBrandingTest, public ::testing::WithParamInterface<TBannerClickCase> {};

TEST_P(BannerClickTest, TheBannerGoesToItsAddressWithAHandCursor) {
    const TBannerClickCase &c = GetParam();
    // Still cases get a 60 x 20 bitmap and animated ones a two-frame GIF of that size, so the view
    // the case expects is the one shown.
    WriteFileBytes(FDir.File("banner1.dat"), c.animated ? MakeGif({60, 20}, 2, 0, 10) : Image(60, 20, "BMP"));
    auto window = Create(SettingsText(BrandTags({{"Banner1", c.entry}})));
    Show(*window);
    // Only the view on show is clicked, but both views must carry the same cursor.
    QWidget *view = c.animated ? static_cast<QWidget *>(window->gifBanner) : window->imgBanner;
    ASSERT_TRUE(view->isVisible());
    // A hand cursor exactly when the entry has an address.
    const Qt::CursorShape shape = c.started.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor;
    EXPECT_EQ(window->imgBanner->cursor().shape(), shape);
    EXPECT_EQ(window->gifBanner->cursor().shape(), shape);
    // The click starts the fixed browser program with the address as one argument; the desktop's
    // open action stays unused.
    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_EQ(FShell.Started, c.started);
    EXPECT_THAT(FShell.Opened, IsEmpty());
}

// The entry's high bytes are expected percent-encoded as UTF-8 in the started command. An entry
// ending in a caret, or with no caret at all as in "ad.gif", has no address, and then nothing
// starts.
INSTANTIATE_TEST_SUITE_P(
    FMainBranding, BannerClickTest,
    ::testing::Values(TBannerClickCase{"Still",
                                       "ad.bmp^http://ads.example/click?a=1",
                                       false,
                                       {TFixedBrowser::Program, "http://ads.example/click?a=1"}},
                      TBannerClickCase{"Animated",
                                       "ad.gif^http://ads.example/gif",
                                       true,
                                       {TFixedBrowser::Program, "http://ads.example/gif"}},
                      TBannerClickCase{"NonAsciiAddress",
                                       "ad.bmp^http://ads.example/\x80uro?caf\xE9",
                                       false,
                                       {TFixedBrowser::Program, "http://ads.example/%E2%82%ACuro?caf%C3%A9"}},
                      TBannerClickCase{"StillWithoutAddress", "ad.bmp^", false, {}},
                      TBannerClickCase{"AnimatedWithoutAddress", "ad.gif", true, {}}),
    [](const auto &info) { return info.param.name; });

// Never shown, so isHidden rather than isVisible: it is true only because the band was hidden
// itself, there being no banner1.dat in this directory; the cursors still follow the address.
TEST_F(FMainBrandingTest, AHiddenBandStillGetsTheHandCursorForItsAddress) {
    auto window = Create(SettingsText(BrandTags({{"Banner1", "ad.bmp^http://ads.example/"}})));
    EXPECT_TRUE(window->panBanner->isHidden());
    EXPECT_EQ(window->imgBanner->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window->gifBanner->cursor().shape(), Qt::PointingHandCursor);
}

struct TButtonClickCase {
    const char *name;
    TTags changes;
    // Pointer to the TfrmMain member holding the button, read from each new window in the test
    // body.
    QPushButton *TfrmMain::*button;
    std::vector<std::string> started;
};

void PrintTo(const TButtonClickCase &c, std::ostream *os) {
    *os << c.name;
}

class ButtonClickTest : public FMainBrandingTest, public ::testing::WithParamInterface<TButtonClickCase> {};

TEST_P(ButtonClickTest, TheButtonStartsTheBrowserWithItsAddress) {
    const TButtonClickCase &c = GetParam();
    auto window = Create(SettingsText(BrandTags(c.changes)));
    Show(*window);
    QTest::mouseClick((*window).*c.button, Qt::LeftButton);
    EXPECT_EQ(FShell.Started, c.started);
    EXPECT_THAT(FShell.Opened, IsEmpty());
    // No message box either: an empty address still starts the browser, just without an address
    // argument.
    EXPECT_THAT(FMsgMain.Shown, IsEmpty());
}

// %%AFFILIATEID%% is replaced by AffiliateID wherever it stands, so 77 appears twice. An empty
// AffiliateURL or AppHelpURL starts the browser program alone. The help address is split after
// \xFC because a hex escape would otherwise take in the following hex letters b and e.
INSTANTIATE_TEST_SUITE_P(
    FMainBranding, ButtonClickTest,
    ::testing::Values(
        TButtonClickCase{"MakeMoney",
                         {},
                         &TfrmMain::btnMakeMoney,
                         {TFixedBrowser::Program, "http://aff.example/join?id=77&again=77"}},
        TButtonClickCase{"MakeMoneyWithoutAddress",
                         {{"AffiliateURL", ""}},
                         &TfrmMain::btnMakeMoney,
                         {TFixedBrowser::Program}},
        TButtonClickCase{
            "Help", {}, &TfrmMain::btnHelp, {TFixedBrowser::Program, "http://help.example/vellmark/"}},
        // The settings' Windows-1252 reaches a UTF-8 desktop's browser as UTF-8, percent-encoded.
        TButtonClickCase{"MakeMoneyNonAscii",
                         {{"AffiliateURL", "http://aff.example/caf\xE9?id=%%AFFILIATEID%%"}},
                         &TfrmMain::btnMakeMoney,
                         {TFixedBrowser::Program, "http://aff.example/caf%C3%A9?id=77"}},
        TButtonClickCase{"HelpNonAscii",
                         {{"AppHelpURL", "http://help.example/\xFC"
                                         "ber/"}},
                         &TfrmMain::btnHelp,
                         {TFixedBrowser::Program, "http://help.example/%C3%BCber/"}},
        TButtonClickCase{
            "HelpWithoutAddress", {{"AppHelpURL", ""}}, &TfrmMain::btnHelp, {TFixedBrowser::Program}}),
    [](const auto &info) { return info.param.name; });

// ---- Link band ----------------------------------------------------------------------------------

TEST_F(FMainBrandingTest, TwoLinkEntriesFillBothLabelsWithDifferentEntries) {
    // The fake clock's counter feeds the draw; eight values a fixed step apart give eight separate
    // starts.
    TFakeClock clock;
    std::set<std::string> firstCaptions;
    // Branded once, so every Create below reads the same dbsettings.dat.
    Brand(SettingsText(
        BrandTags({{"Link1", "Roses^http://roses.example/"}, {"Link2", "Tulips^http://tulips.example/"}})));
    for (std::uint64_t counter = 0; counter < 8; ++counter) {
        clock.counter = counter * 0x9e3779b9ull;
        // Services are rebuilt on each pass, with only the clock replaced.
        TMainServices services = Services();
        services.Clock = &clock;
        auto window = Create(std::move(services));
        Show(*window);
        SCOPED_TRACE(counter);
        EXPECT_TRUE(window->panLinks->isVisible());
        const std::string first = window->lblLink1URL->Caption();
        const std::string second = window->lblLink2URL->Caption();
        // Two entries always fill both labels with different entries, each label keeping its own
        // entry's caption and address; the draw only sets their order.
        EXPECT_NE(first, second);
        for (TLinkLabel *link : {window->lblLink1URL, window->lblLink2URL}) {
            const std::string caption = link->Caption();
            EXPECT_TRUE(caption == "Roses" || caption == "Tulips") << caption;
            EXPECT_EQ(link->URL(), caption == "Roses" ? "http://roses.example/" : "http://tulips.example/");
        }
        firstCaptions.insert(first);
    }
    // The draw decides the order: over a few starts each entry comes first once.
    EXPECT_EQ(firstCaptions.size(), 2u);
}

// With one entry the second label has no text and no address, and a click on the first goes
// through the desktop's open action, not the browser program.
TEST_F(FMainBrandingTest, OneLinkEntryFillsOnlyTheFirstLabelAndClicksOpenItThroughTheDesktop) {
    auto window = Create(SettingsText(BrandTags({{"Link1", "Roses^http://roses.example/"}})));
    Show(*window);
    EXPECT_TRUE(window->panLinks->isVisible());
    EXPECT_EQ(window->lblLink1URL->text(), QStringLiteral("Roses"));
    EXPECT_EQ(window->lblLink1URL->URL(), "http://roses.example/");
    EXPECT_EQ(window->lblLink2URL->text(), QString());
    EXPECT_EQ(window->lblLink2URL->URL(), "");
    EXPECT_EQ(window->lblLink1URL->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(window->lblLink1URL, Qt::LeftButton);
    EXPECT_THAT(FShell.Opened, ElementsAre("http://roses.example/"));
    EXPECT_THAT(FShell.Started, IsEmpty());
}

// Sponsor links and result cells go to the desktop's "open" action as UTF-8, percent-encoded.
TEST_F(FMainBrandingTest, NonAsciiLinksReachTheDesktopAsUtf8) {
    Brand(SettingsText(BrandTags({{"Link1", "Caf\xE9^http://caf\xE9.example/men\xFC"}})));
    // A desktop opener over the recording shell, so each open it performs shows up in Started as a
    // program followed by its argument.
    TXdgShellOpener desktop(FShell);
    TMainServices services = Services();
    services.ShellOpener = &desktop;
    auto window = Create(std::move(services));
    Show(*window);
    // The link sits in the third column; after Settle lays out the row, LinkRect(0, 2) is that
    // cell and is clicked at its centre.
    window->lvwResults->AddRow({"1", "A forum", QString::fromLatin1("http://for\xFCm.example"), "k"});
    Settle();
    QTest::mouseClick(window->lblLink1URL, Qt::LeftButton);
    QTest::mouseClick(window->lvwResults->viewport(), Qt::LeftButton, {},
                      window->lvwResults->LinkRect(0, 2).center());
    // Both clicks reach the same opener in order: the sponsor link first, then the result cell.
    EXPECT_THAT(FShell.Started, ElementsAre("xdg-open", "http://caf%C3%A9.example/men%C3%BC", "xdg-open",
                                            "http://for%C3%BCm.example"));
}

TEST_F(FMainBrandingTest, AnEmptyFirstCaptionHidesTheLinkBand) {
    // Whichever entry the draw puts first decides: the band shows exactly when its caption does.
    TFakeClock clock;
    Brand(SettingsText(
        BrandTags({{"Link1", "^http://nameless.example/"}, {"Link2", "Tulips^http://tulips.example/"}})));
    std::set<bool> shown;
    for (std::uint64_t counter = 0; counter < 8; ++counter) {
        clock.counter = counter * 0x9e3779b9ull;
        TMainServices services = Services();
        services.Clock = &clock;
        auto window = Create(std::move(services));
        Show(*window);
        SCOPED_TRACE(counter);
        // An empty first label means the nameless entry came first: its address is still set, and
        // the named entry fills the second label.
        const bool firstNamed = !window->lblLink1URL->text().isEmpty();
        EXPECT_EQ(window->panLinks->isVisible(), firstNamed);
        if (!firstNamed) {
            EXPECT_EQ(window->lblLink1URL->URL(), "http://nameless.example/");
            EXPECT_EQ(window->lblLink2URL->text(), QStringLiteral("Tulips"));
        }
        shown.insert(window->panLinks->isVisible());
    }
    // Each outcome at least once over eight starts shows that the draw really varies.
    EXPECT_EQ(shown.size(), 2u) << "both entries should come first over a few starts";
}

// Without Link tags nothing fills the band, so it hides.
TEST_F(FMainBrandingTest, NoLinkEntriesHideTheLinkBand) {
    auto window = Create(SettingsText(BrandTags()));
    Show(*window);
    EXPECT_FALSE(window->panLinks->isVisible());
}

// ---- Welcome page and the poll timer ------------------------------------------------------------

TEST_F(FMainBrandingTest, AWelcomePageOpensFirstAndThePollWaitsForItsButton) {
    // The page is Windows-1252 text: 0xE9 and 0x80 are the characters they stand for there.
    auto window =
        Create(SettingsText(BrandTags({{"Welcome1", "<p>Hello from <b>Caf\xe9 Example</b> \x80 5</p>"}})));
    // A welcome page stops the poll timer from starting at creation; it starts only when
    // bsSkinButton1 on that page is clicked, which also brings the main page forward.
    EXPECT_FALSE(FTimer1Started);
    Show(*window);
    ASSERT_NE(window->stsWelcome, nullptr);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsWelcome);
    // Markup is rendered, so the plain text carries none of the tags.
    EXPECT_EQ(window->prfWelcome->toPlainText(), QStringLiteral(u"Hello from Caf\u00e9 Example \u20ac 5"));
    EXPECT_FALSE(window->Timer1->isActive());
    QTest::mouseClick(window->bsSkinButton1, Qt::LeftButton);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    EXPECT_TRUE(window->Timer1->isActive());
    // Stopped again, as Create does, so no tick fires later in the test.
    window->Timer1->stop();
}

TEST_F(FMainBrandingTest, WithoutWelcomePageThePollStartsAtCreation) {
    auto window = Create(SettingsText(BrandTags()));
    EXPECT_TRUE(FTimer1Started);
    Show(*window);
    // Without a Welcome tag the page is never made, so stsWelcome is null rather than hidden.
    EXPECT_EQ(window->stsWelcome, nullptr);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
}

// ---- Skin ---------------------------------------------------------------------------------------

const char *const TestSkin = "QDialog { background: #123456; }\nQWidget#TfrmMain { background: #654321; }\n";

// mainskin.dat holds the skin gzip-compressed. The window applies it beneath its own rules and
// keeps the skin alone in bsSkinData1.
TEST_F(FMainBrandingTest, ASkinFromMainskinDatReachesTheWindowAndTheAboutDialog) {
    WriteFileBytes(FDir.File("mainskin.dat"), Gzip(TestSkin));
    auto window = Create(SettingsText(BrandTags()));
    Show(*window);
    EXPECT_EQ(window->styleSheet(), Applied(QString::fromLatin1(TestSkin)));
    EXPECT_EQ(window->bsSkinData1().StyleSheet(), QString::fromLatin1(TestSkin));
    // The QWidget#TfrmMain rule reaches the window's palette, which shows that the selector
    // matches the window's object name.
    EXPECT_EQ(window->palette().color(window->backgroundRole()), QColor(0x65, 0x43, 0x21));

    QString aboutSheet;
    QColor aboutBackground;
    // Runs while btnAboutClick holds the dialog; ensurePolished applies its stylesheet before the
    // palette is read.
    FOnModal = [&](QDialog &dialog) {
        dialog.ensurePolished();
        aboutSheet = dialog.styleSheet();
        aboutBackground = dialog.palette().color(dialog.backgroundRole());
    };
    window->btnAboutClick();
    ASSERT_THAT(FModalShown, ElementsAre("TfrmAbout"));
    EXPECT_EQ(aboutSheet, Applied(QString::fromLatin1(TestSkin)));
    // The QDialog rule gives the About dialog its own background, distinct from the main window's.
    EXPECT_EQ(aboutBackground, QColor(0x12, 0x34, 0x56));
}

// A skin that would turn a label into rich text naming a file: the declarations go, the file is
// never opened, the colour beside them stays.
TEST_F(FMainBrandingTest, ASkinSetsNoPropertyOfAControlAndReadsNoFile) {
    // The picture lies in a separate watched folder, so any open of it by the window would be
    // recorded.
    TTempDir elsewhere;
    WriteFileBytes(elsewhere.File("secret.png"), Encoded(MonoImage(8, 8), "PNG").toStdString());
    const std::string kept = "QLabel#MainStatusPanel { color: #123456; }\n";
    // One skin, two dangers: qproperty declarations that would set the label's text format and
    // text, and an image url naming the file; the colour sits beside them.
    const std::string skin =
        "QLabel#MainStatusPanel { qproperty-textFormat: RichText; qproperty-text: \"<img src='" +
        elsewhere.File("secret.png") + "'>\"; color: #123456; }\nQLabel { image: url(" +
        elsewhere.File("secret.png") + "); }\n";
    WriteFileBytes(FDir.File("mainskin.dat"), Gzip(skin));
    TOpenWatch watch(elsewhere.Dir());
    auto window = Create(SettingsText(BrandTags()));
    Show(*window);
    (void)window->grab();
    // The filtered skin keeps the colour rule and leaves the QLabel rule empty: declarations that
    // set properties or name a file go, while selectors and the other declarations stay.
    EXPECT_EQ(window->bsSkinData1().StyleSheet().toStdString(), kept + "QLabel { }\n");
    EXPECT_NE(window->MainStatusPanel->textFormat(), Qt::RichText);
    EXPECT_FALSE(window->MainStatusPanel->text().contains(QLatin1String("img")));
    EXPECT_EQ(window->MainStatusPanel->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    // No file in that folder was opened at any point.
    EXPECT_EQ(watch.Opened(), std::set<std::string>{});
}

struct TSkinFileCase {
    const char *name;
    std::string bytes;
};

void PrintTo(const TSkinFileCase &c, std::ostream *os) {
    *os << c.name;
}

class UnusableSkinTest : public FMainBrandingTest, public ::testing::WithParamInterface<TSkinFileCase> {};

// An unusable mainskin.dat leaves the built-in skin on the window and on the About dialog alike.
TEST_P(UnusableSkinTest, TheBuiltInSkinStays) {
    WriteFileBytes(FDir.File("mainskin.dat"), GetParam().bytes);
    auto window = Create(SettingsText(BrandTags()));
    EXPECT_EQ(window->styleSheet(), Applied(BuiltInSkin()));
    QString aboutSheet;
    FOnModal = [&](QDialog &dialog) { aboutSheet = dialog.styleSheet(); };
    window->btnAboutClick();
    EXPECT_EQ(aboutSheet, Applied(BuiltInSkin()));
}

// Uncompressed text, an empty or blank-only skin and a gzip stream cut after 20 bytes all count as
// unusable.
INSTANTIATE_TEST_SUITE_P(FMainBranding, UnusableSkinTest,
                         ::testing::Values(TSkinFileCase{"NotGzip", TestSkin},
                                           TSkinFileCase{"EmptySkin", Gzip("")},
                                           TSkinFileCase{"OnlyBlanks", Gzip("  \r\n ")},
                                           TSkinFileCase{"CutShort", Gzip(TestSkin).substr(0, 20)}),
                         [](const auto &info) { return info.param.name; });

// The skin file is read only for a branded window; without dbsettings.dat it is ignored.
TEST_F(FMainBrandingTest, WithoutSettingsFileTheSkinFileIsNotApplied) {
    WriteFileBytes(FDir.File("mainskin.dat"), Gzip(TestSkin));
    auto window = Create();
    EXPECT_EQ(window->styleSheet(), Applied(BuiltInSkin()));
}

// ---- About dialog -------------------------------------------------------------------------------

struct TAboutTexts {
    QString caption, product, version, copyright, text;
    bool bold = false;
    bool readOnly = false;
    int lines = 0;
};

// A snapshot of what the About dialog shows, taken while the dialog exists inside FOnModal.
TAboutTexts ReadAbout(TfrmAbout &about) {
    return {about.windowTitle(),
            about.lblProductName->text(),
            about.lblProductVersion->text(),
            about.lblCopyright1->text(),
            about.memAbout->toPlainText(),
            about.lblProductName->font().bold(),
            about.memAbout->isReadOnly(),
            about.memAbout->document()->blockCount()};
}

TEST_F(FMainBrandingTest, TheAboutDialogShowsTheBrandsTextsAndOkClosesIt) {
    auto window = Create(SettingsText(BrandTags()));
    Show(*window);
    TAboutTexts texts;
    bool closedByOk = false;
    QString typedInto;
    FOnModal = [&](QDialog &dialog) {
        auto *about = qobject_cast<TfrmAbout *>(&dialog);
        ASSERT_NE(about, nullptr);
        texts = ReadAbout(*about);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        about->memAbout->setFocus();
        QTest::keyClicks(about->memAbout, "typed");
        typedInto = about->memAbout->toPlainText();
        // editAbout is the OK button here; afterwards a hidden dialog with a Rejected result
        // counts as closed by it.
        QTest::mouseClick(about->editAbout, Qt::LeftButton);
        closedByOk = !about->isVisible() && about->result() == QDialog::Rejected;
    };
    window->btnAboutClick();
    ASSERT_THAT(FModalShown, ElementsAre("TfrmAbout"));
    EXPECT_EQ(texts.caption, QStringLiteral("About Example..."));
    EXPECT_EQ(texts.product, QStringLiteral("Example"));
    EXPECT_TRUE(texts.bold);
    EXPECT_EQ(texts.version, QStringLiteral("Product Version: 2.0"));
    EXPECT_EQ(texts.copyright, QStringLiteral("Copyright (c) 2024-2025 Example Ltd."));
    EXPECT_TRUE(texts.readOnly);
    // CR LF in AboutText gives three paragraphs, read back joined by LF.
    EXPECT_EQ(texts.lines, 3);
    EXPECT_EQ(texts.text, QStringLiteral("First line\nSecond line\nThird line"));
    EXPECT_EQ(typedInto, texts.text) << "the user cannot change the text";
    EXPECT_TRUE(closedByOk);

    // A second opening shows the same texts.
    TAboutTexts again;
    // A second opening builds the dialog again; the three texts must match the first.
    FOnModal = [&](QDialog &dialog) { again = ReadAbout(*qobject_cast<TfrmAbout *>(&dialog)); };
    window->btnAboutClick();
    EXPECT_EQ(again.caption, texts.caption);
    EXPECT_EQ(again.text, texts.text);
    EXPECT_EQ(again.copyright, texts.copyright);
}

// The frame its layout describes: a skinned caption and no buttons, so no window manager adds
// minimise or maximise; a fixed size around the 368 x 211 client area.
TEST_F(FMainBrandingTest, TheAboutDialogHasACaptionWithoutButtonsAndCannotBeResized) {
    // A name holding "[*]", which Qt takes as the modified-state mark in a window title; both the
    // frame caption and the window title must show it literally.
    auto window = Create(SettingsText(BrandTags({{"ApplicationName", "Shop [*] Pro"}})));
    Show(*window);
    bool checked = false;
    FOnModal = [&](QDialog &dialog) {
        auto *about = qobject_cast<TfrmAbout *>(&dialog);
        ASSERT_NE(about, nullptr);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        Settle();
        checked = true;
        EXPECT_TRUE(about->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(about->windowType(), Qt::Dialog);
        ASSERT_NE(about->Frame, nullptr);
        EXPECT_EQ(about->Frame->Caption()->text(), QStringLiteral("About Shop [*] Pro..."));
        EXPECT_EQ(about->windowHandle()->title(), QStringLiteral("About Shop [*] Pro..."));
        // The skinned frame has no close button.
        EXPECT_EQ(about->Frame->CloseButton(), nullptr);
        EXPECT_EQ(about->Client->size(), QSize(368, 211));
        EXPECT_EQ(about->editAbout->parentWidget(), about->Client);
        EXPECT_EQ(about->editAbout->geometry(), QRect(129, 171, 87, 21));
        EXPECT_EQ(about->bsSkinPanel1->geometry(), QRect(8, 88, 348, 71));
        // The caption and the border around the client, and not a pixel to resize.
        const QSize full(368 + 2 * TSkinDialogFrame::BorderWidth,
                         211 + TSkinDialogFrame::CaptionHeight + 2 * TSkinDialogFrame::BorderWidth);
        // The size is fixed at the client plus caption and borders: minimum and maximum equal it,
        // and a resize to 500 x 400 leaves it as it was.
        EXPECT_EQ(about->size(), full);
        EXPECT_EQ(about->minimumSize(), full);
        EXPECT_EQ(about->maximumSize(), full);
        about->resize(500, 400);
        Settle();
        EXPECT_EQ(about->size(), full);
        // Centred on the screen.
        const QPoint offset = about->geometry().center() - about->screen()->availableGeometry().center();
        // Centred to within 2 pixels, which allows for the rounding of halves.
        EXPECT_LE(offset.manhattanLength(), 2);
        about->close();
    };
    window->btnAboutClick();
    EXPECT_TRUE(checked);
}

TEST_F(FMainBrandingTest, WithoutSettingsTheAboutDialogShowsEmptyValuesAndTheVersion) {
    auto window = Create();
    TAboutTexts texts;
    FOnModal = [&](QDialog &dialog) { texts = ReadAbout(*qobject_cast<TfrmAbout *>(&dialog)); };
    QTest::mouseClick(window->btnAbout, Qt::LeftButton);
    ASSERT_THAT(FModalShown, ElementsAre("TfrmAbout"));
    EXPECT_EQ(texts.caption, QStringLiteral("About ..."));
    EXPECT_EQ(texts.product, QString());
    EXPECT_EQ(texts.version, QStringLiteral("Product Version: 2.0"));
    EXPECT_EQ(texts.copyright, QStringLiteral("Copyright (c)  "));
    EXPECT_EQ(texts.text, QString());
}

// 30 lines, more than the memo shows at once; the skin scroll bar is expected to drive the memo's
// own scroll bar.
TEST_F(FMainBrandingTest, TheAboutScrollBarScrollsTheText) {
    std::string longText;
    for (int line = 1; line <= 30; ++line)
        longText += "Line " + std::to_string(line) + (line < 30 ? "\r\n" : "");
    auto window = Create(SettingsText(BrandTags({{"AboutText", longText}})));
    int maximum = 0;
    int textValue = -1;
    int firstShownLine = -1;
    FOnModal = [&](QDialog &dialog) {
        auto *about = qobject_cast<TfrmAbout *>(&dialog);
        about->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        Settle();
        EXPECT_EQ(about->memAbout->document()->blockCount(), 30);
        maximum = about->bsSkinScrollBar1->maximum();
        // Moving bsSkinScrollBar1 to its end should set the memo's scroll bar to the same value
        // and bring a block past the tenth to the top.
        about->bsSkinScrollBar1->setValue(maximum);
        Settle();
        textValue = about->memAbout->verticalScrollBar()->value();
        // The cursor near the top-left corner falls in the first block on view.
        firstShownLine = about->memAbout->cursorForPosition(QPoint(2, 2)).blockNumber();
        about->close();
    };
    window->btnAboutClick();
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(textValue, maximum);
    EXPECT_GT(firstShownLine, 10);
}

// ---- Icon ---------------------------------------------------------------------------------------

TEST_F(FMainBrandingTest, MainIcoBecomesTheWindowsIcon) {
    // main.ico becomes the window's icon and the application's; the earlier application icon is
    // put back afterwards so later tests see it.
    WriteFileBytes(FDir.File("main.ico"), Image(32, 32, "ICO", QColor(0, 200, 0)));
    const QIcon before = QApplication::windowIcon();
    auto window = Create(SettingsText(BrandTags()));
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.availableSizes().isEmpty());
    // The centre pixel shows that the icon's own picture was decoded.
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(0, 200, 0));
    EXPECT_EQ(QApplication::windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(0, 200, 0));
    QApplication::setWindowIcon(before);
}

TEST_F(FMainBrandingTest, AnIconWithoutAPictureToShowLeavesTheIconAlone) {
    // A picture above the frame bound. Bytes that are no icon, or an icon holding only such
    // pictures, must leave the application icon as it was and show no crash box.
    const QByteArray huge = Encoded(MonoImage(4100, 4000), "PNG"); // above the frame bound
    for (const QByteArray &icon : {QByteArray("not an icon"), IconFile({{0, huge}, {0, huge}})}) {
        WriteFileBytes(FDir.File("main.ico"), icon.toStdString());
        // The cache key identifies the application icon, so an unchanged key means it was not
        // replaced; the trace names the icon by its size.
        const qint64 before = QApplication::windowIcon().cacheKey();
        auto window = Create(SettingsText(BrandTags()));
        EXPECT_EQ(QApplication::windowIcon().cacheKey(), before) << icon.size();
        EXPECT_THAT(FCrashBox.Shown, IsEmpty());
    }
}

// Large pictures beside a small one are never decoded: the window gets the small one alone.
TEST_F(FMainBrandingTest, OnlyThePicturesOfTheIconAWindowNeedsAreDecoded) {
    const QByteArray huge = Encoded(MonoImage(4100, 4000), "PNG");
    // Three entries, two oversized pictures around a 16-pixel bitmap: only the 16 x 16 size may
    // reach the window and the application.
    WriteFileBytes(FDir.File("main.ico"),
                   IconFile({{0, huge}, {16, BitmapEntry(16, QColor(0, 200, 0))}, {0, huge}}).toStdString());
    const QIcon before = QApplication::windowIcon();
    auto window = Create(SettingsText(BrandTags()));
    EXPECT_EQ(window->windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
    QApplication::setWindowIcon(before);
}

} // namespace
