// The real vellmark-devserver binary against the program's own pieces: the search loop with its
// page fetcher and HTTP client, the news form post and the update download.
#include "branding/BrandingValues.h"
#include "net/HttpClient.h"
#include "news/NewsClient.h"
#include "platform/AppDir.h"
#include "platform/BuildConfig.h"
#include "platform/Clock.h"
#include "search/PageFetcher.h"
#include "search/SearchDriver.h"
#include "tests/devserver/DevServerProcess.h"
#include "tests/search/FakeClock.h"
#include "tests/search/FakeSearchView.h"
#include "tests/support/TempDir.h"
#include "utils/Random.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"
#include "utils/UUtils.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two news scripts the program posts its forms to; the news tests send to both.
constexpr const char *ListScript = "/news/getlastnews.php";
constexpr const char *DetailsScript = "/news/getnewsdetails.php";
// Successful news replies end with the byte 0xAF and "OK"; list records are separated by the same
// byte.
const std::string Ok = "\xAFOK";

// The body of a GET over the program's client, or the error status code as text.
std::string Get(const TDevServerProcess &server, const std::string &target) {
    // The program's own client is used, so the server sees requests in the program's format; HTTP
    // errors arrive as EHttpError carrying the code.
    THttpClient client(SystemClock(), 5000);
    std::ostringstream body;
    try {
        client.Get(server.Url(target), body);
    } catch (const EHttpError &error) {
        // Turning the error into "status N" lets one string comparison cover both success and
        // failure.
        return "status " + std::to_string(error.Code());
    }
    return body.str();
}

// A news request as the program sends it: a multipart form posted over its client.
std::string Post(const TDevServerProcess &server, const std::string &script, const TFormFields &form) {
    THttpClient client(SystemClock(), 5000);
    try {
        return client.Post(server.Url(script), form);
    } catch (const EHttpError &error) {
        return "status " + std::to_string(error.Code());
    }
}

// The six fields in the order the program sends them, where only the fourth varies: conttype for
// the list and newsid for the details. The defaults match the options the news server is started
// with in DevServerNewsTest.
TFormFields NewsForm(const std::string &fourthName, const std::string &fourthValue,
                     const std::string &publisher = "pub-7", const std::string &product = "PRD9",
                     const std::string &tier = "BP") {
    return {{"memusername", publisher}, {"prodcode", product}, {"prodtype", tier},
            {fourthName, fourthValue},  {"newstarget", "UA"},  {"something", ""}};
}

// Runs the program's search pieces against a devserver. Progress from the HTTP client feeds the
// page fetcher, and the message pump runs the fake view between network steps.
class DevServerSearchTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a listening line the port is 0, and every request would fail, so the test stops
        // at once.
        ASSERT_NE(server.Port(), 0) << "no listening line: '" << server.ListeningLine() << "'";
        client.OnWorkBegin = [this](TWorkMode, std::int64_t expected) { fetcher.WorkBegin(expected); };
        client.OnWork = [this](TWorkMode, std::int64_t soFar) { fetcher.Work(soFar); };
        client.OnWorkEnd = [this](TWorkMode) { fetcher.WorkEnd(); };
        client.SetMessagePump([this] { view.ProcessMessages(); });
        // A page loop that ran away stops here rather than hang the test.
        clock.onSleep = [this] {
            // On the 21st sleep the view's stop flag is set, which ends the search loop.
            if (++sleeps > 20)
                view.stopFlag = true;
        };
    }

    // The log is cleared so that PagesRequested counts only this search.
    void Search(const std::string &keyword, int typeIndex = 0) {
        view.keyword = keyword;
        view.typeIndex = typeIndex;
        view.mainStatusLog.clear();
        driver.SearchClick();
    }

    // Each page fetch leaves one "Getting URL: " entry in the status log.
    int PagesRequested() const {
        int pages = 0;
        for (const std::string &status : view.mainStatusLog)
            pages += status.starts_with("Getting URL: ") ? 1 : 0;
        return pages;
    }

    // Members are built in declaration order. server comes first, so server.Host() already has its
    // port when the driver is built, and client, view, random and directory exist before the
    // fetcher that takes them.
    TDevServerProcess server{{"--quiet"}};
    TTempDir appDir;
    TAppDirectory directory{appDir.Dir(), true};
    TFakeSearchView view;
    TFakeClock clock;
    TRandomGenerator random{clock};
    THttpClient client{SystemClock(), 5000};
    TPageFetcher fetcher{client, view, random, directory};
    TSearchDriver driver{view, fetcher, random, clock, server.Host(), BuildConfig::ImageSearchPrefix};
    int sleeps = 0;
};

// Every search must run all five pages and end with 33 rows, each from a different site, with the
// keyword kept as typed.
TEST_F(DevServerSearchTest, AllItemsRunsEveryPageWithOneRowPerSite) {
    struct TCase {
        std::string keyword;
        int typeIndex;
        std::string firstTitle;
        std::string firstDomain;
    };
    // The cases cover footprint index 0, index 1 and -1.
    const TCase cases[] = {
        {"car parts", 0, "Car Parts Forum - Index", "http://www.carpartsforum.example"},
        // A quote and a raw ampersand in the keyword, the other footprint.
        {"say \"hi\" & more", 1, "Say \"hi\" & More Forum - Index", "http://www.sayhimoreforum.example"},
        // No footprint at all.
        {"aquaria", -1, "Aquaria Forum - Index", "http://www.aquariaforum.example"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.keyword);
        Search(c.keyword, c.typeIndex);
        EXPECT_EQ(PagesRequested(), 5);
        EXPECT_EQ(view.mainStatus, ProcessCompletedText);
        // ASSERT ends this case early, so rows[0] and back() are never read on a short list.
        ASSERT_EQ(view.rows.size(), 33u);
        EXPECT_EQ(view.secondStatus, "33 items");
        EXPECT_EQ(view.rows[0].title, c.firstTitle);
        EXPECT_EQ(view.rows[0].domain, c.firstDomain);
        EXPECT_EQ(view.rows.back().pos, "33");
        std::set<std::string> domains;
        for (const TResultRow &row : view.rows) {
            // Domains are lowercased first, so two rows that differ only in case count as one
            // site.
            domains.insert(AsciiLower(row.domain));
            EXPECT_EQ(row.keyword, c.keyword);
            EXPECT_TRUE(row.domain.starts_with("http://")) << row.domain;
            // No row may point to the image search address.
            EXPECT_FALSE(StartsWithNoCase(row.domain, BuildConfig::ImageSearchPrefix)) << row.domain;
            // Titles must reach the view with bold and emphasis tags removed and entities already
            // decoded.
            for (const char *markup : {"<b>", "<strong>", "<em>", "&amp;", "&quot;", "&#39;"})
                EXPECT_EQ(row.title.find(markup), std::string::npos) << row.title;
        }
        EXPECT_EQ(domains.size(), 33u);
    }
    // Entities and the port survive as the program reads them.
    EXPECT_EQ(view.rows[2].title, "The Aquaria Board & Community");
    // A port in the address is kept as part of the domain.
    EXPECT_EQ(view.rows[10].domain, "http://www.aquariazone.example:8080");
}

// The keyword "empty" gets a results page with no hits: one request, no rows and still a normal
// completion.
TEST_F(DevServerSearchTest, EmptyKeywordGivesAPageWithoutResults) {
    Search("empty");
    EXPECT_EQ(PagesRequested(), 1);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.mainStatus, ProcessCompletedText);
}

// With "fail", the first page gives 8 rows and later pages fail. The driver stops after
// MaxFailedPagesInRow failures in a row, keeps the rows it has and reports a connection error.
TEST_F(DevServerSearchTest, FailKeywordFailsFromTheSecondPage) {
    Search("fail");
    EXPECT_EQ(PagesRequested(), 1 + MaxFailedPagesInRow);
    EXPECT_EQ(view.rows.size(), 8u);
    EXPECT_EQ(view.mainStatus, ConnectionErrorText);
}

// A plain httplib client is used here, so the test alone decides which Cookie header each request
// carries.
TEST(DevServerCookieTest, LaterPagesNeedTheCookieOfTheFirst) {
    TDevServerProcess server({"--quiet"});
    ASSERT_NE(server.Port(), 0);
    // The query is already encoded; set_url_encode(false) makes the client send it exactly as
    // written.
    const std::string page = "/search?q=%22cats%22+%22[IMG]+code+is+on%22&num=100&start=";
    httplib::Client http("127.0.0.1", server.Port());
    http.set_url_encode(false);
    http.set_connection_timeout(5);
    http.set_read_timeout(5);

    const auto first = http.Get(page + "0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    const std::string setCookie = first->get_header_value("Set-Cookie");
    ASSERT_TRUE(setCookie.starts_with("VMSID=")) << setCookie;
    // Keeps only "VMSID=value", dropping any attributes after the first ';'.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));

    // A missing or forged cookie is refused with 400; the real one is accepted alone or among
    // other cookies.
    const std::pair<std::string, int> cases[] = {
        {"", 400}, {"VMSID=forged", 400}, {"other=1; " + cookie, 200}, {cookie, 200}};
    for (const auto &[header, status] : cases) {
        httplib::Headers headers;
        if (!header.empty())
            headers.emplace("Cookie", header);
        const auto later = http.Get(page + "100", headers);
        ASSERT_TRUE(later) << header;
        EXPECT_EQ(later->status, status) << header;
        // The refusal body mentions the cookie, and accepted later pages set no new cookie.
        if (status == 400)
            EXPECT_NE(later->body.find("cookie"), std::string::npos) << later->body;
        else
            EXPECT_FALSE(later->has_header("Set-Cookie")) << header;
    }
    // A first page without the cookie is a new client: it gets one, no error.
    const auto again = http.Get(page + "0");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_TRUE(again->has_header("Set-Cookie"));
}

class DevServerNewsTest : public testing::Test {
protected:
    void SetUp() override {
        // Two valid items, 13 with CR LF line ends. 9.html has a '^', the field separator, in its
        // title and a bad date, and notes.html has no numeric name; the cases below expect both
        // left out.
        WriteFileBytes(newsDir.File("12.html"),
                       "Title: Second\nDate: 2024-01-02\n\n<p>Caf\xE9 &amp; \"more\"$</p>\n");
        WriteFileBytes(newsDir.File("13.html"), "Title: Third\r\nDate: 2024-01-03\r\n\r\n<b>Hi</b>");
        WriteFileBytes(newsDir.File("9.html"), "Title: Nine^bad\nDate: x\n\n<p/>");
        WriteFileBytes(newsDir.File("notes.html"), "Title: no id\nDate: x\n\n<p/>");
        // The server starts only after the files exist, with publisher, product and tier matching
        // the NewsForm defaults.
        server = std::make_unique<TDevServerProcess>(
            std::vector<std::string>{"--quiet", "--news-dir", newsDir.Dir(), "--publisher", "pub-7",
                                     "--product", "PRD9", "--tier", "BP"});
        ASSERT_NE(server->Port(), 0);
    }

    TTempDir newsDir;
    std::unique_ptr<TDevServerProcess> server;
};

TEST_F(DevServerNewsTest, RepliesAndErrorWords) {
    struct TCase {
        const char *name;
        std::string script;
        TFormFields form;
        std::string reply;
    };
    TFormFields reordered = NewsForm("conttype", "all");
    // Swaps the fourth field with newstarget, so every field is present but out of order.
    std::swap(reordered[3], reordered[4]);
    TFormFields shortForm = NewsForm("conttype", "all");
    // Drops the trailing empty "something" field.
    shortForm.pop_back();
    TFormFields otherTarget = NewsForm("conttype", "all");
    // The same form with a newstarget other than "UA".
    otherTarget[4].second = "XX";
    // The first three cases succeed; the rest fix the error word for each fault. A bad id gives
    // INVALIDNEWS, a wrong publisher gives INVALIDUSER, a wrong product or tier gives
    // INVALIDPRODUCT, a malformed form gives CONNECTIONFAIL, and an unknown script gives 404.
    const TCase cases[] = {
        {"list, newest first; malformed items left out", ListScript, NewsForm("conttype", "all"),
         "13^Third^2024-01-03\xAF"
         "12^Second^2024-01-02" +
             Ok},
        {"newest message", ListScript, NewsForm("conttype", "lastcode"), "13^Third" + Ok},
        {"details", DetailsScript, NewsForm("newsid", "13"), "$3Cb$3EHi$3C$2Fb$3E" + Ok},
        {"unknown news id", DetailsScript, NewsForm("newsid", "99"), "INVALIDNEWS"},
        {"news id that is no number", DetailsScript, NewsForm("newsid", "12x"), "INVALIDNEWS"},
        {"skipped item", DetailsScript, NewsForm("newsid", "9"), "INVALIDNEWS"},
        {"publisher", ListScript, NewsForm("conttype", "all", "pub-8"), "INVALIDUSER"},
        {"product", ListScript, NewsForm("conttype", "all", "pub-7", "PRD"), "INVALIDPRODUCT"},
        {"tier", DetailsScript, NewsForm("newsid", "13", "pub-7", "PRD9", "BG"), "INVALIDPRODUCT"},
        {"fields out of order", ListScript, reordered, "CONNECTIONFAIL"},
        {"field missing", ListScript, shortForm, "CONNECTIONFAIL"},
        {"unknown conttype", ListScript, NewsForm("conttype", "some"), "CONNECTIONFAIL"},
        {"news id sent to the list", ListScript, NewsForm("newsid", "13"), "CONNECTIONFAIL"},
        {"conttype sent to the details", DetailsScript, NewsForm("conttype", "all"), "CONNECTIONFAIL"},
        {"other news target", ListScript, otherTarget, "CONNECTIONFAIL"},
        {"other script", "/news/other.php", NewsForm("conttype", "all"), "status 404"},
    };
    // Each case posts through the program's client, so encoding the form is part of what is
    // tested.
    for (const TCase &c : cases)
        EXPECT_EQ(Post(*server, c.script, c.form), c.reply) << c.name;
}

// The program's own news client reads what the service answers.
TEST_F(DevServerNewsTest, ProgramNewsClientReadsTheReplies) {
    TBrandingValues values;
    // A Platinum brand reads its publisher and news address from the Platinum fields; the base is
    // tried with and without a trailing slash.
    values.BranderType = "Platinum";
    values.BranderCode = "PRD9";
    values.PlatinumPublID = "pub-7";
    THttpClient client(SystemClock(), 5000);
    for (const std::string &base : {server->Url("/news/"), server->Url("/news")}) {
        SCOPED_TRACE(base);
        values.PlatinumNewsBaseURL = base;
        // The request is built from the settings the same way the program builds it, and it must
        // exist for these values.
        const std::optional<TNewsRequest> request = NewsRequestFor(values);
        ASSERT_TRUE(request.has_value());
        TNewsList list;
        EXPECT_TRUE(GetNewsList(client, *request, list).Ok);
        EXPECT_EQ(list, (TNewsList{"13^Third^2024-01-03", "12^Second^2024-01-02"}));

        std::string newsId, title;
        // The newest message "13^Third" is split into its id and title.
        EXPECT_TRUE(GetLastNewsCode(client, *request, true, newsId, title).Ok);
        EXPECT_EQ(newsId, "13");
        EXPECT_EQ(title, "Third");

        std::string html;
        EXPECT_TRUE(GetNewsDetails(client, *request, "12", html).Ok);
        // Details come back unescaped and byte for byte equal to the file body after its header
        // lines, the 0xE9 byte and the entity included.
        EXPECT_EQ(html, "<p>Caf\xE9 &amp; \"more\"$</p>\n");

        const TNewsResult unknown = GetNewsDetails(client, *request, "99", html);
        EXPECT_FALSE(unknown.Ok);
        // Error words from the service reach the user as these fixed messages.
        EXPECT_EQ(unknown.Message, "There is a trouble with this news. Contact your provider.");
        TNewsRequest stranger = *request;
        stranger.PublisherId = "pub-8";
        const TNewsResult refused = GetNewsList(client, stranger, list);
        EXPECT_FALSE(refused.Ok);
        EXPECT_EQ(refused.Message, "There is a trouble with the Publisher Id. Contact your provider.");
    }
}

// With no items, the list and lastcode both answer a bare "OK" with no 0xAF before it.
TEST(DevServerNewsFolderTest, EmptyFolderAnswersOkAlone) {
    TTempDir emptyDir;
    TDevServerProcess server({"--quiet", "--news-dir", emptyDir.Dir(), "--publisher", "p", "--product", "c"});
    ASSERT_NE(server.Port(), 0);
    EXPECT_EQ(Post(server, ListScript, NewsForm("conttype", "all", "p", "c", "BM")), "OK");
    EXPECT_EQ(Post(server, ListScript, NewsForm("conttype", "lastcode", "p", "c", "BM")), "OK");
}

// The shipped demo items load and each one's text comes back as an HTML document.
TEST(DevServerNewsFolderTest, DemoItemsAreServed) {
    // Without --news-dir the server serves its shipped demo items.
    TDevServerProcess server({"--quiet", "--publisher", "p", "--product", "c", "--tier", "BG"});
    ASSERT_NE(server.Port(), 0);
    const std::string list = Post(server, ListScript, NewsForm("conttype", "all", "p", "c", "BG"));
    ASSERT_TRUE(list.ends_with(Ok)) << list;
    std::vector<std::string> records;
    // The trailing 0xAF "OK" is cut off, then the records are split on 0xAF.
    SplitBySeparator('\xAF', list.substr(0, list.size() - Ok.size()), records);
    ASSERT_GE(records.size(), 3u);
    for (const std::string &record : records) {
        std::vector<std::string> fields;
        SplitBySeparator('^', record, fields);
        ASSERT_EQ(fields.size(), 3u) << record;
        const std::string details =
            Post(server, DetailsScript, NewsForm("newsid", fields[0], "p", "c", "BG"));
        ASSERT_TRUE(details.ends_with(Ok)) << record;
        // Details arrive escaped as '$' plus two hex digits; once decoded, each must start with
        // "<html>".
        EXPECT_TRUE(DecodeHexEscapes(details.substr(0, details.size() - Ok.size())).starts_with("<html>"))
            << record;
    }
}

// The update information file reports version 2.1 unless --update-version is given; every other
// path, news scripts included, answers 404 to a GET.
TEST(DevServerUpdateTest, InformationFileAndEverythingElse) {
    TDevServerProcess standard({"--quiet"});
    TDevServerProcess newer({"--quiet", "--update-version", "3.05"});
    ASSERT_NE(standard.Port(), 0);
    ASSERT_NE(newer.Port(), 0);
    const std::string file = "/liveupdate/vellmark/mainappupdate.inf";
    EXPECT_EQ(Get(standard, file), "[APPLICATION]\r\nName=Vellmark\r\nVersion=2.1\r\n");
    EXPECT_EQ(Get(newer, file), "[APPLICATION]\r\nName=Vellmark\r\nVersion=3.05\r\n");
    for (const char *other : {"/", "/liveupdate/vellmark/other.inf", "/news/getlastnews.php", "/searching"})
        EXPECT_EQ(Get(standard, other), "status 404") << other;
}

TEST(DevServerLifetimeTest, StopsWhenIdleOnSignalAndAtTheRequestLimit) {
    TDevServerProcess idle({"--quiet", "--idle-seconds", "1"});
    TDevServerProcess signalled({"--quiet"});
    TDevServerProcess limited({"--quiet", "--max-requests", "2"});
    ASSERT_NE(idle.Port(), 0);
    ASSERT_NE(signalled.Port(), 0);
    ASSERT_NE(limited.Port(), 0);

    // SIGINT must end the server with status 0.
    signalled.Signal(SIGINT);
    EXPECT_EQ(signalled.WaitForExit(std::chrono::seconds(10)), 0);

    const std::string file = "/liveupdate/vellmark/mainappupdate.inf";
    EXPECT_TRUE(Get(limited, file).starts_with("[APPLICATION]"));
    EXPECT_TRUE(Get(limited, file).starts_with("[APPLICATION]"));
    // The third request goes past --max-requests 2 and gets 503, after which the server exits by
    // itself with status 0.
    EXPECT_EQ(Get(limited, file), "status 503");
    EXPECT_EQ(limited.WaitForExit(std::chrono::seconds(10)), 0);

    // Once its one idle second has passed, the idle server exits with status 0.
    EXPECT_EQ(idle.WaitForExit(std::chrono::seconds(15)), 0);
}

TEST(DevServerLifetimeTest, PortOptionAndRefusedOptions) {
    // A port that is taken: no listening line, exit status 1.
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so port 0 lets bind pick a free loopback port, which getsockname then
    // reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    socklen_t length = sizeof address;
    getsockname(taken, reinterpret_cast<sockaddr *>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    {
        // On a taken port the server prints no listening line and exits with status 1.
        TDevServerProcess busy({"--quiet", "--port", port});
        EXPECT_EQ(busy.Port(), 0);
        EXPECT_EQ(busy.WaitForExit(std::chrono::seconds(10)), 1);
    }
    // Once the socket is closed, the port is free again for the fixed-port server.
    close(taken);
    {
        TDevServerProcess fixed({"--quiet", "--port", port});
        EXPECT_EQ(fixed.ListeningLine(), "listening on http://127.0.0.1:" + port + "/");
        // A second devserver on the same port would take half of the first one's connections,
        // and with them its search cookies: it must be refused like any other taken port.
        TDevServerProcess second({"--quiet", "--port", port});
        EXPECT_EQ(second.Port(), 0);
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(10)), 1);
    }
    // Invalid options end with status 2 rather than 1: a port out of range, an idle time of zero,
    // a version holding a letter, an unknown option and an option missing its value.
    for (const std::vector<std::string> &options :
         std::vector<std::vector<std::string>>{{"--port", "70000"},
                                               {"--idle-seconds", "0"},
                                               {"--update-version", "2.1a"},
                                               {"--bogus"},
                                               {"--tier"}}) {
        TDevServerProcess refused(options);
        // options[0] names the failing case in the message.
        EXPECT_EQ(refused.Port(), 0) << options[0];
        EXPECT_EQ(refused.WaitForExit(std::chrono::seconds(10)), 2) << options[0];
    }
}

} // namespace
