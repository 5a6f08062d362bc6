// The News button, the News window and the message poll against a loopback news service, with
// the poll's silent update check going to a loopback update server.
#include "branding/CopySettings.h"
#include "news/FNews.h"
#include "platform/AppDir.h"
#include "tests/app/BrandedWindow.h"
#include "tests/app/LoopbackService.h"
#include "tests/support/SteppingClock.h"
#include "utils/TextLines.h"
#include "widgets/HtmlView.h"
#include "widgets/MessageHint.h"
#include "widgets/Skin.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TReply = TLoopbackService::TReply;
using TRequest = TLoopbackService::TRequest;
using newstest::AccessText;
using newstest::ExpectedFields;
using newstest::NewsText;
using newstest::ProductText;
using newstest::UserText;

// Sep separates records in the list replies, and in the poll and details replies it separates the
// content from the trailing status word. ThreeRecords, BigNews and every details reply below are
// built by joining with it.
const std::string Sep = "\xAF";
// This is the only path the update server answers with 200: UpdateBaseURL "/liveupdate/vellmark/"
// plus "mainappupdate.inf". Every other path gets 404, so each update check is compared against
// this path.
const char *const UpdatePath = "/liveupdate/vellmark/mainappupdate.inf";

// Walks the fields in their order and returns the first value whose key matches. A name the
// request lacks gives an empty result, so in the news handler such a request falls past both
// conttype checks to the details lookup.
std::string Field(const TRequest &request, const std::string &name) {
    for (const auto &[key, value] : request.fields)
        if (key == name)
            return value;
    return {};
}

// What the news service answers: the list, the newest message, and each item's details by id
// (any other id: "INVALIDNEWS").
struct TNewsScript {
    // This is the reply to the conttype=all request. The default "OK" carries no records. A true
    // third member makes the loopback service hold the reply until Release, as the stalling tests
    // rely on.
    TReply list{200, "OK", false};
    // This is the reply to the poll's conttype=lastcode request for the newest message.
    TReply last{200, "OK", false};
    // The map is keyed by the request's newsid field. An id missing from it is answered by the
    // handler's INVALIDNEWS reply.
    std::map<std::string, TReply> details;
};

// Holds one message box as FMsgMain recorded it, cut down to the three members the tests compare.
// The defaulted == compares kind, text and buttons together, so ElementsAre checks each box whole.
struct TBox {
    TMsgKind kind;
    std::string text;
    TMsgButtons buttons;
    bool operator==(const TBox &) const = default;
};

// Lets gtest print a box in a failure message. Any kind other than Warning prints as
// "Information", and the buttons are left out.
std::ostream &operator<<(std::ostream &out, const TBox &box) {
    return out << (box.kind == TMsgKind::Warning ? "Warning" : "Information") << " \"" << box.text << '"';
}

// The News button ends with this box whenever the list yields no records, even after a warning
// about a failed request (see NoNewsTest).
const TBox NoNewsBox{TMsgKind::Information, "There's no news for this application!", TMsgButtons::Ok};
// Builds a warning box with only an Ok button. The tests pass it the newstest text constants.
TBox Warning(const std::string &text) {
    return {TMsgKind::Warning, text, TMsgButtons::Ok};
}

// Each test calls Open once. FClock, FDirWritable and FStateHome only take effect when set before
// that call, because Open copies them into the window's services.
class FMainNewsTest : public TBrandedWindowTest {
protected:
    // A Master brand whose news service is FNews and whose update folder is on FUpdate; changes
    // replace tags or add them at the end.
    TfrmMain &Open(TNewsScript script, TTags changes = {}) {
        // The update server exists before the news handler that reads it. It answers UpdatePath
        // with an application section of version 2.0 and gives 404 for anything else.
        FUpdate = std::make_unique<TLoopbackService>([](const TRequest &request) {
            if (request.path == UpdatePath)
                return TReply{200, "[APPLICATION]\r\nName=Vellmark\r\nVersion=2.0\r\n", false};
            return TReply{404, "not here", false};
        });
        // The script is captured by value, so a test's local TNewsScript may go out of scope.
        // Requests are told apart by their conttype field: "all" gets the list, "lastcode" gets
        // the newest message, and anything else is looked up as a details request by newsid.
        FNews = std::make_unique<TLoopbackService>([this, script](const TRequest &request) {
            if (Field(request, "conttype") == "all")
                return script.list;
            if (Field(request, "conttype") == "lastcode") {
                // This records how many update requests had arrived when the poll reached the
                // server. PollTest expects 0, which shows the silent update check starts only
                // after the poll request.
                FUpdatesBeforePoll = static_cast<int>(FUpdate->Requests().size());
                return script.last;
            }
            const auto found = script.details.find(Field(request, "newsid"));
            return found != script.details.end() ? found->second : TReply{200, "INVALIDNEWS", false};
        });
        // These are the defaults, a Master brand with a base URL and publisher id for each tier.
        // Platinum's base has no trailing slash, yet NewsTierTest expects "/plat/getlastnews.php",
        // so the window must supply the slash when it joins the path.
        TTags tags = {{"ApplicationName", "Example"},
                      {"BranderCode", "VMX"},
                      {"BranderType", "Master"},
                      {"MasterNewsBaseURL", FNews->Url("/news/")},
                      {"PlatinumNewsBaseURL", FNews->Url("/plat")},
                      {"GoldNewsBaseURL", FNews->Url("/gold/")},
                      {"MasterPublID", "pub-m"},
                      {"PlatinumPublID", "pub-p"},
                      {"GoldPublID", "pub-g"}};
        // A change overwrites every tag with its name, or is appended when none matches. For
        // example, {"BranderType", "Free"} replaces Master, while {"LastNewsId", "5"} is added at
        // the end.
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
        // The brand settings are written before the window is created, so the window reads the
        // merged tags at start-up.
        Brand(SettingsText(tags));
        TMainServices services = Services();
        // The test's clock is used only when one was set; otherwise the clock from Services()
        // stays.
        if (FClock)
            services.Clock = FClock;
        // With this base, the update file the window asks for resolves to UpdatePath on FUpdate.
        services.UpdateBaseURL = FUpdate->Url("/liveupdate/vellmark/");
        services.ApplicationDirWritable = FDirWritable;
        services.StateHome = FStateHome;
        // FWindow owns the window, so the reference Open returns stays valid until the fixture is
        // torn down.
        FWindow = Create(std::move(services));
        Show(*FWindow);
        return *FWindow;
    }

    // Copies every box FMsgMain showed, in the order shown, keeping kind, text and buttons.
    std::vector<TBox> Boxes() const {
        std::vector<TBox> boxes;
        for (const auto &shown : FMsgMain.Shown)
            boxes.push_back({shown.kind, shown.text, shown.buttons});
        return boxes;
    }

    // Selects news requests by the name of the fourth field, index 3, where the pair given last to
    // ExpectedFields sits. An empty fourthValue matches any value, so NewsRequests("newsid")
    // counts all details requests. Requests with fewer than four fields never match.
    std::vector<TRequest> NewsRequests(const std::string &fourthName,
                                       const std::string &fourthValue = {}) const {
        std::vector<TRequest> found;
        for (const TRequest &request : FNews->Requests())
            if (request.fields.size() >= 4 && request.fields[3].first == fourthName &&
                (fourthValue.empty() || request.fields[3].second == fourthValue))
                found.push_back(request);
        return found;
    }
    // Counts every request the update server received, whatever its path.
    std::size_t UpdateChecks() const { return FUpdate->Requests().size(); }
    // A tick that found IdHTTP1 taken re-armed the timer; once the client is free, that tick polls:
    // one newest-message request, the silent update check after it, and the balloon.
    void ExpectTheRearmedTickToPoll(TfrmMain &window) {
        // This asserts first, because if the earlier tick had not re-armed Timer1, calling the
        // handler would prove nothing. The timer is then stopped so it cannot fire on its own, and
        // its handler is called directly as that tick.
        ASSERT_TRUE(window.Timer1->isActive());
        window.Timer1->stop();
        window.Timer1Timer();
        EXPECT_EQ(NewsRequests("conttype", "lastcode").size(), 1u);
        EXPECT_EQ(UpdateChecks(), 1u);
        // A balloon is expected because both callers leave a stored id older than BigNews's 12. In
        // one test the stored id is 11; in the other the click on item 11 replaced the stored 5
        // with 11.
        EXPECT_NE(window.LMDMessageHint1->Balloon(), nullptr);
    }

    // Rows appear in the order the list reply gave its records.
    static QTreeWidgetItem *Item(TfrmNews &news, int row) { return news.lvwItems->topLevelItem(row); }
    // Clicks the centre of the row's rectangle on the viewport, so the click travels the same
    // event path as a user's.
    static void ClickItem(TfrmNews &news, int row) {
        QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, {},
                          news.lvwItems->visualItemRect(Item(news, row)).center());
    }
    // Sends a MouseMove with the left button held but no new press, as a drag over the row would.
    // sendEvent delivers it before returning.
    static void DragOntoItem(TfrmNews &news, int row) {
        const QPoint at = news.lvwItems->visualItemRect(Item(news, row)).center();
        QMouseEvent move(QEvent::MouseMove, at, news.lvwItems->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(news.lvwItems->viewport(), &move);
    }
    // Ids are read through ItemNewsId rather than from column text, since the list test shows no
    // column holds them.
    static std::vector<std::string> SelectedIds(TfrmNews &news) {
        std::vector<std::string> ids;
        for (QTreeWidgetItem *item : news.lvwItems->selectedItems())
            ids.push_back(TfrmNews::ItemNewsId(*item));
        return ids;
    }
    // Runs inside ShowModal with the News window on screen.
    void OnNews(std::function<void(TfrmNews &news)> body) {
        // Replaces any earlier hook, so a second OnNews before a second click decides what the
        // next News window runs. The dialog is shown and exposed, and pending events settle,
        // before the body runs. Closing it afterwards ends the modal loop so the click that opened
        // it returns.
        FOnModal = [body = std::move(body)](QDialog &dialog) {
            // Any dialog other than TfrmNews casts to null and fails the test here.
            auto *news = qobject_cast<TfrmNews *>(&dialog);
            ASSERT_NE(news, nullptr);
            news->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(news));
            Settle();
            body(*news);
            news->close();
        };
    }

    // The update server before the news service, so the service's handler may look at it.
    std::unique_ptr<TLoopbackService> FUpdate;
    // The handler of this service reads FUpdate and writes FUpdatesBeforePoll.
    std::unique_ptr<TLoopbackService> FNews;
    // This stays at -1 until a lastcode request arrives, so a poll test that saw no poll cannot
    // read 0 by accident.
    std::atomic<int> FUpdatesBeforePoll{-1};
    std::unique_ptr<TfrmMain> FWindow;
    // Whether the user may write the program folder (default: tested), and the per-user state root.
    std::optional<bool> FDirWritable;
    std::string FStateHome;
    IClock *FClock = nullptr; // the window's clock, when not the system's
};

// The reply is "OK" followed by records of id^title^date joined by Sep, in the order 12, 11, 9.
// The doubled Sep leaves an empty record between 11 and 9. The window test expects exactly three
// rows, so an empty record adds no row.
const TReply ThreeRecords{200,
                          "OK" + Sep + "12^Second title^2024-05-02" + Sep + "11^First title^2024-05-01" +
                              Sep + Sep + "9^Old^2024-04-30",
                          false};

// ---- The News button ----------------------------------------------------------------------------

struct TTierCase {
    // The BranderType value for the case, followed by the product code, publisher id and path the
    // list request must carry.
    const char *tier;
    const char *code;
    const char *publisher;
    const char *path;
};

// Names the case by its tier alone in gtest output.
void PrintTo(const TTierCase &c, std::ostream *os) {
    *os << c.tier;
}

class NewsTierTest : public FMainNewsTest, public ::testing::WithParamInterface<TTierCase> {};

// One click must send exactly one POST to the tier's own path with its publisher and code. The
// default list "OK" has no records, so the test ends with NoNewsBox and no modal window.
TEST_P(NewsTierTest, TheNewsButtonAsksTheTiersServiceForTheList) {
    const TTierCase &c = GetParam();
    TfrmMain &window = Open({}, {{"BranderType", c.tier}});
    QTest::mouseClick(window.btnNews, Qt::LeftButton);
    const std::vector<TRequest> requests = FNews->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, c.path);
    EXPECT_EQ(requests[0].fields, ExpectedFields(c.publisher, "VMX", c.code, {"conttype", "all"}));
    // A list without records.
    EXPECT_THAT(Boxes(), ElementsAre(NoNewsBox));
    EXPECT_THAT(FModalShown, IsEmpty());
}

// Each case's tier also becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(FMainNews, NewsTierTest,
                         ::testing::Values(TTierCase{"Master", "BM", "pub-m", "/news/getlastnews.php"},
                                           TTierCase{"Platinum", "BP", "pub-p", "/plat/getlastnews.php"},
                                           TTierCase{"Gold", "BG", "pub-g", "/gold/getlastnews.php"}),
                         [](const auto &info) { return std::string(info.param.tier); });

// Holds the tags to change, the list reply, the boxes expected in order, and how many news
// requests may be sent; 0 means the window must not ask at all.
struct TNoNewsCase {
    const char *name;
    TTags changes;
    TReply list;
    std::vector<TBox> boxes;
    std::size_t requests;
};

void PrintTo(const TNoNewsCase &c, std::ostream *os) {
    *os << c.name;
}

class NoNewsTest : public FMainNewsTest, public ::testing::WithParamInterface<TNoNewsCase> {};

// Calls the click handler directly. In every case the window's list exists afterwards but holds no
// records.
TEST_P(NoNewsTest, WithoutRecordsTheNoNewsBoxAnswersAndNoWindowOpens) {
    const TNoNewsCase &c = GetParam();
    TfrmMain &window = Open({c.list, {}, {}}, c.changes);
    window.btnNewsClick();
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(FNews->Requests().size(), c.requests);
    EXPECT_THAT(FModalShown, IsEmpty());
    ASSERT_NE(window.NewsList(), nullptr);
    EXPECT_THAT(*window.NewsList(), IsEmpty());
}

// The trailing CRLF still reads as INVALIDUSER, while lowercase "invaliduser" reads as no records
// and gets no warning. A 500 status with body "OK" still warns, so the status decides before the
// body. Free, or Master without a publisher, sends nothing even though ThreeRecords is scripted.
INSTANTIATE_TEST_SUITE_P(
    FMainNews, NoNewsTest,
    ::testing::Values(
        TNoNewsCase{"EmptyList", {}, {200, "OK", false}, {NoNewsBox}, 1},
        TNoNewsCase{"InvalidUser", {}, {200, "INVALIDUSER\r\n", false}, {Warning(UserText), NoNewsBox}, 1},
        TNoNewsCase{"ConnectionFail",
                    {},
                    {200, "CONNECTIONFAIL", false},
                    {Warning(newstest::SettingsText), NoNewsBox},
                    1},
        TNoNewsCase{"ServerError", {}, {500, "OK", false}, {Warning(AccessText), NoNewsBox}, 1},
        TNoNewsCase{"UnknownWord", {}, {200, "invaliduser", false}, {NoNewsBox}, 1},
        TNoNewsCase{"FreeTier", {{"BranderType", "Free"}}, {200, ThreeRecords.body, false}, {NoNewsBox}, 0},
        TNoNewsCase{"MasterWithoutPublisher", {{"MasterPublID", ""}}, ThreeRecords, {NoNewsBox}, 0}),
    [](const auto &info) { return info.param.name; });

TEST_F(FMainNewsTest, TheNewsWindowListsTheRecordsInOrderAndNeverShowsTheirIds) {
    // The gzipped skin is written to the program folder before Open, so the main window loads it.
    WriteFileBytes(FDir.File("mainskin.dat"), Gzip("QDialog { background: #204060; }\n"));
    TfrmMain &window = Open({ThreeRecords, {}, {}});
    struct TRow {
        QString title, published;
        std::string id;
    };
    std::vector<TRow> rows;
    bool idInAColumn = false;
    int columns = 0;
    QStringList headers;
    bool nothingSelected = false;
    // The value starts as "unread", so the later check for an empty document also shows the body
    // ran.
    QString document = QStringLiteral("unread");
    QString sheet;
    QColor background;
    OnNews([&](TfrmNews &news) {
        columns = news.lvwItems->columnCount();
        for (int c = 0; c < columns; ++c)
            headers << news.lvwItems->headerItem()->text(c);
        for (int row = 0; row < news.lvwItems->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = Item(news, row);
            rows.push_back({item->text(0), item->text(1), TfrmNews::ItemNewsId(*item)});
            // Every column of every row is compared with that row's id, so an id shown anywhere
            // sets the flag.
            for (int c = 0; c < columns; ++c)
                if (item->text(c) == QString::fromStdString(rows.back().id))
                    idInAColumn = true;
        }
        nothingSelected = news.lvwItems->selectedItems().isEmpty();
        document = news.prfEditorNews->toPlainText();
        sheet = news.styleSheet();
        background = news.palette().color(news.backgroundRole());
    });
    // The modal hook set by OnNews runs while this click opens the News window.
    QTest::mouseClick(window.btnNews, Qt::LeftButton);

    ASSERT_THAT(FModalShown, ElementsAre("TfrmNews"));
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(headers, QStringList({"News Title", "Published"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, QStringLiteral("Second title"));
    EXPECT_EQ(rows[0].published, QStringLiteral("2024-05-02"));
    EXPECT_EQ(rows[0].id, "12");
    EXPECT_EQ(rows[1].title, QStringLiteral("First title"));
    EXPECT_EQ(rows[1].id, "11");
    EXPECT_EQ(rows[2].title, QStringLiteral("Old"));
    EXPECT_EQ(rows[2].published, QStringLiteral("2024-04-30"));
    EXPECT_EQ(rows[2].id, "9");
    EXPECT_FALSE(idInAColumn);
    EXPECT_TRUE(nothingSelected);
    EXPECT_EQ(document, QString());
    // Opening the list asks for no details.
    EXPECT_THAT(NewsRequests("newsid"), IsEmpty());
    // The window draws from the main window's skin, the one loaded from mainskin.dat.
    const QString skin = QStringLiteral("QDialog { background: #204060; }\n");
    // The skin text comes after the rules beneath it, so where both set the same property, the
    // skin's later rule applies.
    EXPECT_EQ(sheet, RulesBeneathSkin(skin) + skin);
    // The skin's #204060 read as red 0x20, green 0x40 and blue 0x60.
    EXPECT_EQ(background, QColor(0x20, 0x40, 0x60));

    // A second press asks again and lists each record once: the list starts empty every time.
    int secondCount = 0;
    // This replaces the first hook, so the second window only counts its rows.
    OnNews([&](TfrmNews &news) { secondCount = news.lvwItems->topLevelItemCount(); });
    QTest::mouseClick(window.btnNews, Qt::LeftButton);
    // Two list requests in total, one per press.
    EXPECT_EQ(NewsRequests("conttype", "all").size(), 2u);
    EXPECT_EQ(secondCount, 3);
}

TEST_F(FMainNewsTest, TheNewsWindowIsLaidOutAsDesignedAndCloseAnswersOk) {
    TfrmMain &window = Open({ThreeRecords, {}, {}});
    int result = -1;
    bool closed = false;
    OnNews([&](TfrmNews &news) {
        EXPECT_EQ(news.windowTitle(), QStringLiteral("News"));
        EXPECT_EQ(news.size(), QSize(682, 411));
        // Centred on the screen, within the frame's few pixels the platform may add on a side.
        const QPoint offset = news.frameGeometry().center() - news.screen()->availableGeometry().center();
        const QPoint frame = news.geometry().topLeft() - news.frameGeometry().topLeft();
        EXPECT_LE(offset.manhattanLength(), frame.manhattanLength() + 2) << "not centred on the screen";
        // From top to bottom: the list, the splitter, the text, the button panel.
        EXPECT_EQ(news.panList->geometry(), QRect(0, 0, 682, 105));
        EXPECT_EQ(news.splNews->handleWidth(), 10);
        EXPECT_EQ(news.splNews->handle(1)->geometry(), QRect(0, 105, 682, 10));
        EXPECT_EQ(news.prfEditorNews->mapTo(&news, QPoint(0, 0)), QPoint(0, 115));
        EXPECT_EQ(news.panButtons->geometry(), QRect(0, 411 - 41, 682, 41));
        EXPECT_EQ(news.prfEditorNews->mapTo(&news, QPoint(0, news.prfEditorNews->height())).y(),
                  news.panButtons->y());
        EXPECT_EQ(news.btnExit->text(), QStringLiteral("Close"));
        EXPECT_EQ(news.btnExit->geometry(), QRect(304, 7, 97, 20));
        EXPECT_EQ(news.lvwItems->header()->sectionSize(1), 160);
        // Column 1 is fixed at 160, and column 0 takes whatever width the viewport has left.
        EXPECT_EQ(news.lvwItems->header()->sectionSize(0) + 160, news.lvwItems->viewport()->width());
        // Visibility and result are read after the click, so they show what Close did.
        QTest::mouseClick(news.btnExit, Qt::LeftButton);
        closed = !news.isVisible();
        result = news.result();
    });
    window.btnNewsClick();
    ASSERT_THAT(FModalShown, ElementsAre("TfrmNews"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, QDialog::Accepted);
}

// ---- Opening an item ----------------------------------------------------------------------------

TEST_F(FMainNewsTest, SelectingAnItemSendsOneDetailsRequestAndStoresItsId) {
    // Each details reply is the document, then Sep, then the status word. Item 12's document is
    // empty, so its reply is Sep + "OK".
    TNewsScript script{ThreeRecords, {}, {}};
    script.details["11"] = {200, "$3Cb$3EHi$3C/b$3E" + Sep + "OK", false};
    script.details["9"] = {200, "$3Cp$3EOlder$3C/p$3E" + Sep + "OK", false};
    script.details["12"] = {200, Sep + "OK", false};
    TfrmMain &window = Open(script);
    std::vector<QString> documents;
    std::vector<std::string> stored;
    std::vector<std::size_t> requestCounts;
    bool cursorsBack = false;
    OnNews([&](TfrmNews &news) {
        // Rows 1, 2 and 0 hold ids 11, 9 and 12, so the clicks go newer, then older, then newest.
        for (int row : {1, 2, 0}) {
            ClickItem(news, row);
            documents.push_back(news.prfEditorNews->toPlainText());
            // The stored id is read back from the program folder after every click.
            stored.push_back(ReadLastNewsId(TAppDirectory(FDir.Dir(), true)));
            requestCounts.push_back(NewsRequests("newsid").size());
        }
        // After all three requests, the window must not be busy and no wait cursor may remain.
        cursorsBack = !news.Busy() && news.cursor().shape() != Qt::WaitCursor &&
                      news.lvwItems->cursor().shape() != Qt::WaitCursor &&
                      news.prfEditorNews->cursor().shape() != Qt::WaitCursor;
    });
    window.btnNewsClick();
    ASSERT_THAT(FModalShown, ElementsAre("TfrmNews"));
    // One request per click, each with the item's own id.
    EXPECT_THAT(requestCounts, ElementsAre(1u, 2u, 3u));
    const std::vector<TRequest> details = NewsRequests("newsid");
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].path, "/news/getnewsdetails.php");
    EXPECT_EQ(details[0].fields, ExpectedFields("pub-m", "VMX", "BM", {"newsid", "11"}));
    EXPECT_EQ(Field(details[1], "newsid"), "9");
    EXPECT_EQ(Field(details[2], "newsid"), "12");
    // An older item after a newer one stores the older id; an empty document still stores.
    EXPECT_THAT(documents, ElementsAre(QStringLiteral("Hi"), QStringLiteral("Older"), QString()));
    // The stored id follows the click order, not the highest id; id 9 replaces 11.
    EXPECT_THAT(stored, ElementsAre("11", "9", "12"));
    EXPECT_TRUE(cursorsBack);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(ReadLastNewsId(TAppDirectory(FDir.Dir(), true)), "12");
}

// The settings file cannot be rewritten (the program folder is read-only and the per-user folder's
// place is taken by a file): the error is reported, the item is still shown and the window stays
// usable.
TEST_F(FMainNewsTest, ASettingsFileThatCannotBeRewrittenLeavesTheWindowUsable) {
    TNewsScript script{ThreeRecords, {}, {}};
    script.details["11"] = {200, "$3Cb$3EHi$3C/b$3E" + Sep + "OK", false};
    // A plain file named "vellmark" occupies the per-user folder's place. With the program folder
    // not writable either, neither place can take the settings.
    const TTempDir state;
    const std::filesystem::path blocker = state.File("vellmark");
    WriteFileBytes(blocker, "not a folder");
    FDirWritable = false;
    FStateHome = state.Dir();
    // A stored id of 5 is set, so the expectation below can tell that the failed write left it
    // alone.
    TfrmMain &window = Open(script, {{"LastNewsId", "5"}});
    // The settings file's bytes are read before the window can try to rewrite it.
    const std::string before = ReadFileBytes(FDir.File("dbsettings.dat"));
    QString document;
    bool usable = false;
    OnNews([&](TfrmNews &news) {
        ClickItem(news, 1);
        document = news.prfEditorNews->toPlainText();
        usable = !news.Busy() && news.lvwItems->cursor().shape() != Qt::WaitCursor;
    });
    window.btnNewsClick();
    EXPECT_EQ(document, QStringLiteral("Hi"));
    EXPECT_TRUE(usable);
    // Exactly one crash report is expected, and its text must name the blocking file. It is
    // cleared after it has been checked.
    ASSERT_EQ(FCrashBox.Shown.size(), 1u);
    EXPECT_NE(FCrashBox.Shown[0].text.find(blocker.string()), std::string::npos);
    FCrashBox.Shown.clear();
    // The file is byte-for-byte unchanged and the stored id, read through the window's own
    // directory, is still 5.
    EXPECT_EQ(ReadFileBytes(FDir.File("dbsettings.dat")), before);
    EXPECT_EQ(ReadLastNewsId(window.AppDirectory()), "5");
}

// A news server that takes the request and never answers: on a clock that moves 20 s at every
// reading, IdHTTP1's read timeout ends the request while the server still holds its reply, and
// News and Check Updates come back.
TEST_F(FMainNewsTest, ASilentNewsServerGivesTheButtonsBackAfterTheReadTimeout) {
    // The clock is set before Open so the window takes it; a read timeout measured on it passes
    // after a few readings.
    TSteppingClock clock(20000);
    FClock = &clock;
    // The list reply is held, so only the timeout can end the request.
    TfrmMain &window = Open({{200, ThreeRecords.body, true}, {}, {}});
    bool heldWhenReported = false;
    // This notes whether the server was still holding the reply when a box appeared. That proves
    // the timeout, not the reply, ended the request.
    FMsgMain.OnShow = [&] { heldWhenReported = heldWhenReported || FNews->Stalled() == 1; };
    window.btnNewsClick();
    // The held reply is let go only after the click has returned.
    FNews->Release();
    // The timeout gives the access warning, then NoNewsBox, as for a server error.
    EXPECT_THAT(Boxes(), ElementsAre(Warning(AccessText), NoNewsBox));
    EXPECT_TRUE(heldWhenReported);
    EXPECT_THAT(FModalShown, IsEmpty());
    EXPECT_TRUE(window.btnNews->isEnabled());
    EXPECT_TRUE(window.btnUpdate->isEnabled());
}

TEST_F(FMainNewsTest, AClickDuringTheDetailsRequestLeavesTheSelectionWhereItWas) {
    TNewsScript script{ThreeRecords, {}, {}};
    // Item 11's details reply is held, so the body below runs while that request is open.
    script.details["11"] = {200, "$3Cb$3EHi$3C/b$3E" + Sep + "OK", true};
    TfrmMain &window = Open(script);
    bool inside = false;
    bool busy = false;
    bool buttonsDisabled = false;
    std::vector<Qt::CursorShape> waitCursor;
    std::vector<std::string> selectedDuring;
    Qt::CursorShape textCursorAfter = Qt::BlankCursor;
    std::vector<std::string> selectedAfter;
    QString document;
    OnNews([&](TfrmNews &news) {
        // The second function runs once the news service holds item 11's reply, which is while the
        // details request is in progress.
        WhenReady([&] { return FNews->Stalled() == 1; },
                  [&] {
                      inside = true;
                      busy = news.Busy();
                      // Both main-window buttons are disabled while the details request runs.
                      buttonsDisabled = !window.btnNews->isEnabled() && !window.btnUpdate->isEnabled();
                      // The hourglass over the list, the item's text (its inner area too) and
                      // the window.
                      for (QWidget *widget :
                           {static_cast<QWidget *>(news.lvwItems), news.lvwItems->viewport(),
                            static_cast<QWidget *>(news.prfEditorNews), news.prfEditorNews->viewport(),
                            static_cast<QWidget *>(&news)})
                          waitCursor.push_back(widget->cursor().shape());
                      // Two clicks on other rows, a Down key and a drag onto row 2 all come during
                      // the request. The selection is expected to stay on 11 afterwards.
                      ClickItem(news, 0);
                      ClickItem(news, 2);
                      QTest::keyClick(news.lvwItems, Qt::Key_Down);
                      DragOntoItem(news, 2); // the button still down from the click that started it
                      selectedDuring = SelectedIds(news);
                      // Letting the held reply through ends the request, and with it the WhenReady
                      // body.
                      FNews->Release();
                  });
        // Row 1, id 11, is clicked again once it is already selected. Only one details request is
        // expected in total, so this click sends no second one.
        ClickItem(news, 1);
        selectedAfter = SelectedIds(news);
        document = news.prfEditorNews->toPlainText();
        textCursorAfter = news.prfEditorNews->viewport()->cursor().shape();
    });
    window.btnNewsClick();
    ASSERT_TRUE(inside) << "the request never stalled";
    EXPECT_TRUE(busy);
    EXPECT_TRUE(buttonsDisabled);
    // The list, the text and their viewports, plus the window itself, make five widgets, each
    // showing the wait cursor.
    EXPECT_THAT(waitCursor, ::testing::Each(Qt::WaitCursor));
    EXPECT_EQ(waitCursor.size(), 5u);
    // The text's own pointer is back afterwards.
    EXPECT_EQ(textCursorAfter, Qt::ArrowCursor);
    EXPECT_THAT(selectedDuring, ElementsAre("11"));
    EXPECT_THAT(selectedAfter, ElementsAre("11"));
    const std::vector<TRequest> details = NewsRequests("newsid");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(Field(details[0], "newsid"), "11");
    EXPECT_EQ(document, QStringLiteral("Hi"));
    EXPECT_EQ(ReadLastNewsId(TAppDirectory(FDir.Dir(), true)), "11");
    EXPECT_TRUE(window.btnNews->isEnabled());
    EXPECT_TRUE(window.btnUpdate->isEnabled());
}

// Holds the reply for item 12's details and the boxes expected after it.
struct TDetailsFailureCase {
    const char *name;
    TReply reply;
    std::vector<TBox> boxes;
};

void PrintTo(const TDetailsFailureCase &c, std::ostream *os) {
    *os << c.name;
}

class DetailsFailureTest : public FMainNewsTest, public ::testing::WithParamInterface<TDetailsFailureCase> {};

// Item 11 is shown and stored first; then item 12's request fails. The document must still read
// "Hi" and the stored id stay 11.
TEST_P(DetailsFailureTest, AFailedDetailsRequestKeepsTheDocumentAndTheStoredId) {
    const TDetailsFailureCase &c = GetParam();
    TNewsScript script{ThreeRecords, {}, {}};
    script.details["11"] = {200, "$3Cb$3EHi$3C/b$3E" + Sep + "OK", false};
    script.details["12"] = c.reply;
    TfrmMain &window = Open(script);
    QString document;
    bool unlocked = false;
    OnNews([&](TfrmNews &news) {
        ClickItem(news, 1);
        ClickItem(news, 0);
        document = news.prfEditorNews->toPlainText();
        unlocked = !news.Busy() && news.lvwItems->cursor().shape() != Qt::WaitCursor;
    });
    window.btnNewsClick();
    EXPECT_EQ(NewsRequests("newsid").size(), 2u);
    EXPECT_EQ(document, QStringLiteral("Hi"));
    EXPECT_EQ(ReadLastNewsId(TAppDirectory(FDir.Dir(), true)), "11");
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_TRUE(unlocked);
}

// " INVALIDPRODUCT " is recognised despite its surrounding spaces. A 503 with an empty body gives
// the access warning. An unrecognised body shows no box yet still leaves the document and stored
// id unchanged.
INSTANTIATE_TEST_SUITE_P(
    FMainNews, DetailsFailureTest,
    ::testing::Values(TDetailsFailureCase{"InvalidNews", {200, "INVALIDNEWS", false}, {Warning(NewsText)}},
                      TDetailsFailureCase{
                          "InvalidProduct", {200, " INVALIDPRODUCT ", false}, {Warning(ProductText)}},
                      TDetailsFailureCase{"ServerError", {503, "", false}, {Warning(AccessText)}},
                      TDetailsFailureCase{"UnknownReply", {200, "nothing here", false}, {}}),
    [](const auto &info) { return info.param.name; });

TEST_F(FMainNewsTest, NewsAndCheckUpdatesRefuseClicksWhileTheListRequestRuns) {
    // The list reply is held, so both buttons can be clicked while the list request runs.
    TfrmMain &window = Open({{200, "OK", true}, {}, {}});
    bool inside = false;
    bool disabled = false;
    WhenReady([&] { return FNews->Stalled() == 1; },
              [&] {
                  inside = true;
                  disabled = !window.btnNews->isEnabled() && !window.btnUpdate->isEnabled();
                  QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
                  QTest::mouseClick(window.btnNews, Qt::LeftButton);
                  FNews->Release();
              });
    QTest::mouseClick(window.btnNews, Qt::LeftButton);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(disabled);
    // The extra clicks added no news request and started no update check.
    EXPECT_EQ(FNews->Requests().size(), 1u);
    EXPECT_EQ(UpdateChecks(), 0u);
    // Once released, the "OK" list without records ends with NoNewsBox only.
    EXPECT_THAT(Boxes(), ElementsAre(NoNewsBox));
    EXPECT_TRUE(window.btnNews->isEnabled());
    EXPECT_TRUE(window.btnUpdate->isEnabled());
}

// ---- The message poll ---------------------------------------------------------------------------

struct TPollCase {
    // storedId is appended as a LastNewsId tag when present. The case also sets whether a balloon
    // is expected and how many poll requests the tick may send.
    const char *name;
    TTags changes;
    std::optional<std::string> storedId;
    TReply last;
    bool balloon;
    std::size_t pollRequests;
};

void PrintTo(const TPollCase &c, std::ostream *os) {
    *os << c.name;
}

class PollTest : public FMainNewsTest, public ::testing::WithParamInterface<TPollCase> {};

TEST_P(PollTest, ATickAnnouncesANewerMessageAndThenChecksForUpdatesSilently) {
    const TPollCase &c = GetParam();
    TTags changes = c.changes;
    if (c.storedId)
        changes.emplace_back("LastNewsId", *c.storedId);
    // Only the poll reply is scripted; the list keeps its default.
    TfrmMain &window = Open({{}, c.last, {}}, changes);
    // The timer's handler is called directly as one tick.
    window.Timer1Timer();

    const std::vector<TRequest> polls = NewsRequests("conttype", "lastcode");
    ASSERT_EQ(polls.size(), c.pollRequests);
    EXPECT_EQ(FNews->Requests().size(), c.pollRequests);
    if (c.pollRequests > 0) {
        EXPECT_EQ(polls[0].path, "/news/getlastnews.php");
        EXPECT_EQ(polls[0].fields, ExpectedFields("pub-m", "VMX", "BM", {"conttype", "lastcode"}));
        // The server saw the poll with no update request before it.
        EXPECT_EQ(FUpdatesBeforePoll.load(), 0) << "the update check comes after the poll";
    }
    // The silent check, whatever the poll found: no box for "no update".
    const std::vector<TRequest> updates = FUpdate->Requests();
    // Every case, including the Free tier that sends no poll, makes exactly one update check.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].path, UpdatePath);
    EXPECT_THAT(Boxes(), IsEmpty());
    // A tick that ran through leaves Timer1 stopped, unlike the busy cases that re-arm it.
    EXPECT_FALSE(window.Timer1->isActive());

    TBalloon *balloon = window.LMDMessageHint1->Balloon();
    ASSERT_EQ(balloon != nullptr, c.balloon);
    if (!balloon)
        return;
    EXPECT_TRUE(balloon->isVisible());
    // The balloon's first line is fixed and its second is the title from the reply; exactly two
    // lines.
    EXPECT_EQ(balloon->Text(), QStringLiteral("You've Got A Message!\nBig news"));
    EXPECT_EQ(balloon->Text().split(QLatin1Char('\n')).size(), 2);
    // Below and to the left of the centre of btnNews: the body's top right corner touches it.
    const QPoint centre = window.btnNews->mapToGlobal(QPoint(41 / 2, 34 / 2));
    // The body excludes the shadow, which takes ShadowDepth pixels on the right and bottom.
    const QRect body(balloon->pos(), balloon->size() - QSize(TBalloon::ShadowDepth, TBalloon::ShadowDepth));
    // QRect::right is left + width - 1, so adding 1 gives the first column past the body, which
    // meets the centre.
    EXPECT_EQ(body.right() + 1, centre.x());
    EXPECT_EQ(body.top(), centre.y());
    EXPECT_GT(body.width(), 2 * TBalloon::ShadowDepth);
}

// The newest message is record "12^Big news" followed by Sep and the status word, so it has id 12
// and title "Big news".
const TReply BigNews{200, "12^Big news" + Sep + "OK", false};

// A balloon shows when the stored id is below 12, missing or not a number; 12 or 13 gets none. A
// reply with no record, a 500 status or an error word shows no balloon and no box. The Free tier
// sends no poll.
INSTANTIATE_TEST_SUITE_P(
    FMainNews, PollTest,
    ::testing::Values(TPollCase{"StoredOlder", {}, "11", BigNews, true, 1},
                      TPollCase{"StoredSame", {}, "12", BigNews, false, 1},
                      TPollCase{"StoredNewer", {}, "13", BigNews, false, 1},
                      TPollCase{"NothingStored", {}, std::nullopt, BigNews, true, 1},
                      TPollCase{"StoredNotANumber", {}, "eleven", BigNews, true, 1},
                      TPollCase{"NoNewestMessage", {}, "11", {200, "OK", false}, false, 1},
                      TPollCase{"ServerError", {}, "11", {500, "12^Big news" + Sep + "OK", false}, false, 1},
                      TPollCase{"ErrorWordIsSilent", {}, "11", {200, "INVALIDUSER", false}, false, 1},
                      TPollCase{
                          "FreeTierMakesNoRequest", {{"BranderType", "Free"}}, "11", BigNews, false, 0}),
    [](const auto &info) { return info.param.name; });

TEST_F(FMainNewsTest, OneBalloonShowsAtATimeAndAClickClosesIt) {
    TfrmMain &window = Open({});
    // The text is passed with CRLF; the balloon's text below shows only a newline between the
    // lines.
    window.ShowNewsHint("You've Got A Message!\r\nFirst");
    QPointer<TBalloon> first = window.LMDMessageHint1->Balloon();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    window.ShowNewsHint("You've Got A Message!\r\nSecond");
    QPointer<TBalloon> second = window.LMDMessageHint1->Balloon();
    ASSERT_FALSE(second.isNull());
    // The second call creates a new balloon rather than reusing the first, and the first must then
    // disappear.
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(WaitUntil([&] { return first.isNull() || !first->isVisible(); }));
    EXPECT_EQ(second->Text(), QStringLiteral("You've Got A Message!\nSecond"));
    // Only one balloon may be visible among all top-level widgets.
    int showing = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TBalloon *>(widget) && widget->isVisible())
            ++showing;
    EXPECT_EQ(showing, 1);

    // A click inside the balloon destroys it, and the hint then reports no balloon.
    QTest::mouseClick(second.data(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(WaitUntil([&] { return second.isNull(); }));
    EXPECT_EQ(window.LMDMessageHint1->Balloon(), nullptr);
}

TEST_F(FMainNewsTest, ATickWhileIdHTTP1IsBusyPollsLaterInstead) {
    // The list reply is held, and the stored 11 is older than BigNews's 12.
    TfrmMain &window = Open({{200, "OK", true}, BigNews, {}}, {{"LastNewsId", "11"}});
    bool inside = false;
    bool rearmed = false;
    std::size_t pollsDuring = 99;
    WhenReady([&] { return FNews->Stalled() == 1; },
              [&] {
                  inside = true;
                  // The tick comes while the list request holds IdHTTP1. It must re-arm Timer1 and
                  // send no poll.
                  window.Timer1Timer();
                  rearmed = window.Timer1->isActive();
                  pollsDuring = NewsRequests("conttype", "lastcode").size();
                  FNews->Release();
              });
    window.btnNewsClick();
    ASSERT_TRUE(inside);
    EXPECT_TRUE(rearmed);
    EXPECT_EQ(pollsDuring, 0u);
    EXPECT_EQ(UpdateChecks(), 0u);
    EXPECT_EQ(window.LMDMessageHint1->Balloon(), nullptr);
    // After the release, the re-armed tick polls, checks for updates and shows the balloon.
    ExpectTheRearmedTickToPoll(window);
}

// Any click in the News window may start a details request on IdHTTP1, so the poll waits for the
// window to close instead of taking the client from under the user.
TEST_F(FMainNewsTest, ATickWhileTheNewsWindowIsOpenPollsAfterItCloses) {
    // The stored 5 is older than the poll's 12, and item 11 has details to show.
    TNewsScript script{ThreeRecords, {200, "12^Big news" + Sep + "OK", false}, {}};
    script.details["11"] = {200, "$3Cb$3EHi$3C/b$3E" + Sep + "OK", false};
    TfrmMain &window = Open(script, {{"LastNewsId", "5"}});
    bool rearmed = false;
    std::size_t pollsDuring = 99;
    std::string shownAfterTick;
    OnNews([&](TfrmNews &news) {
        // The tick comes while the News window is open, so it must only re-arm Timer1.
        window.Timer1Timer();
        rearmed = window.Timer1->isActive();
        pollsDuring = NewsRequests("conttype", "lastcode").size() + UpdateChecks();
        // The window still serves a click after the refused tick.
        ClickItem(news, 1);
        shownAfterTick = news.prfEditorNews->toPlainText().toStdString();
    });
    window.btnNewsClick();
    EXPECT_TRUE(rearmed);
    EXPECT_EQ(pollsDuring, 0u);
    EXPECT_EQ(shownAfterTick, "Hi");
    EXPECT_THAT(Boxes(), IsEmpty());
    // After the window closes, the re-armed tick does what was postponed.
    ExpectTheRearmedTickToPoll(window);
}

TEST_F(FMainNewsTest, ATickAfterTheWindowClosedStartsNoUpdateCheck) {
    TfrmMain &window = Open({{}, BigNews, {}});
    // The main window is closed before the tick.
    ASSERT_TRUE(window.close());
    window.Timer1Timer();
    // A closed program starts no traffic at all: neither the poll nor the check.
    EXPECT_THAT(FNews->Requests(), IsEmpty());
    EXPECT_EQ(UpdateChecks(), 0u);
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(FMainNewsTest, ClosingTheWindowDuringThePollStartsNoUpdateCheck) {
    // The poll reply is held, so the window can be closed while the poll is in progress.
    TfrmMain &window = Open({{}, {200, "12^Big news" + Sep + "OK", true}, {}});
    bool inside = false;
    WhenReady([&] { return FNews->Stalled() == 1; },
              [&] {
                  inside = true;
                  // The window is closed before the held reply is released.
                  window.close();
                  FNews->Release();
              });
    window.Timer1Timer();
    ASSERT_TRUE(inside);
    EXPECT_FALSE(window.isVisible());
    // A poll that finishes after the window closed starts no update check and shows no balloon.
    EXPECT_EQ(UpdateChecks(), 0u);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_EQ(window.LMDMessageHint1->Balloon(), nullptr);
}

TEST_F(FMainNewsTest, ATickAfterStopStillChecksForUpdates) {
    TfrmMain &window = Open({{}, BigNews, {}});
    // Stop sets the flag a search looks at; it is no reason to skip the poll's update check.
    QTest::mouseClick(window.btnStop, Qt::LeftButton);
    window.Timer1Timer();
    EXPECT_EQ(NewsRequests("conttype", "lastcode").size(), 1u);
    EXPECT_EQ(UpdateChecks(), 1u);
    // The stored id is absent, so BigNews's 12 still brings the balloon.
    EXPECT_NE(window.LMDMessageHint1->Balloon(), nullptr);
}

} // namespace
