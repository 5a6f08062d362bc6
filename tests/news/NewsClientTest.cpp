// The news client against a loopback news service: what each request posts, how replies are
// read, which replies bring which message.
#include "news/NewsClient.h"
#include "FakeNewsService.h"
#include "NewsTestSupport.h"
#include "branding/BrandingSettings.h"
#include "branding/BrandingValues.h"
#include "net/HttpClient.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

using namespace newstest;

enum class TOp { List, Last, Details };

// This gives the short name used in SCOPED_TRACE labels.
const char *Name(TOp op) {
    return op == TOp::List ? "list" : op == TOp::Last ? "last" : "details";
}

// Everything an operation can leave behind, started from values a caller might hold.
struct TOutcome {
    TNewsResult result;
    // Each output starts non-empty, so a test can tell whether an operation appended to it,
    // cleared it or left it alone.
    TNewsList list{"kept^Kept^D0"};
    std::string newsId = "stale";
    std::string title = "caller";
    std::string html = "<p>old</p>";
};

class NewsClientTest : public testing::Test {
protected:
    // Every test starts from a request whose base URL is the fake service's "/news/" path. This
    // works because service is declared before request and is built first.
    NewsClientTest() { request = {"BG", "pub7", "VM01", service.Url("/news/")}; }

    // A fresh TOutcome is used for each call. silent matters only for Last, and Details always
    // asks for news id "12".
    TOutcome Run(TOp op, bool silent = false) {
        TOutcome out;
        switch (op) {
        case TOp::List:
            out.result = GetNewsList(client, request, out.list);
            break;
        case TOp::Last:
            out.result = GetLastNewsCode(client, request, silent, out.newsId, out.title);
            break;
        case TOp::Details:
            out.result = GetNewsDetails(client, request, "12", out.html);
            break;
        }
        return out;
    }

    // Paths returns the paths of all posts the service has recorded so far, in the order they
    // arrived.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto &request : service.Requests())
            paths.push_back(request.path);
        return paths;
    }

    TFakeNewsService service;
    THttpClient client{SystemClock(), 5000};
    TNewsRequest request;
};

TEST_F(NewsClientTest, EachRequestPostsItsSixFieldsInOrder) {
    const struct {
        TOp op;
        const char *path;
        std::pair<std::string, std::string> fourth;
    } cases[] = {
        {TOp::List, "/news/getlastnews.php", {"conttype", "all"}},
        {TOp::Last, "/news/getlastnews.php", {"conttype", "lastcode"}},
        {TOp::Details, "/news/getnewsdetails.php", {"newsid", "12"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Name(c.op));
        // Counting the requests before the call checks that each operation adds exactly one post.
        const std::size_t before = service.Requests().size();
        Run(c.op);
        const auto requests = service.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto &request = requests.back();
        EXPECT_EQ(request.path, c.path);
        EXPECT_TRUE(request.multipart);
        // The field list must match ExpectedFields exactly, in order, and only the fourth pair
        // differs between operations.
        EXPECT_EQ(request.fields, ExpectedFields("pub7", "VM01", "BG", c.fourth));
    }
}

// One "/" is added only when the base does not already end with one. Nothing else is changed. For
// example, "/news" becomes "/news/getlastnews.php", "/a//" keeps its double slash, and a base
// ending in a query gets "/getlastnews.php" after "?a=".
TEST_F(NewsClientTest, BaseUrlGetsOneSlashAndNoOtherNormalisation) {
    const struct {
        std::string base;
        const char *path;
    } cases[] = {
        {service.Url("/news/"), "/news/getlastnews.php"},
        {service.Url("/news"), "/news/getlastnews.php"},
        {service.Url(""), "/getlastnews.php"},
        {service.Url("/a//"), "/a//getlastnews.php"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base);
        request.BaseUrl = c.base;
        EXPECT_TRUE(Run(TOp::List).result.Ok);
    }
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/news/getlastnews.php", "/news/getlastnews.php",
                                                 "/getlastnews.php", "/a//getlastnews.php"}));
    EXPECT_EQ(NewsServiceUrl("http://h/x.php?a=", "getlastnews.php"), "http://h/x.php?a=/getlastnews.php");
    EXPECT_EQ(NewsServiceUrl("http://h/n/", "getnewsdetails.php"), "http://h/n/getnewsdetails.php");
}

// An empty base yields only "/getlastnews.php". Every operation must then fail with AccessText,
// and the service must see no request at all.
TEST_F(NewsClientTest, EmptyBaseUrlFailsWithTheAccessMessage) {
    EXPECT_EQ(NewsServiceUrl("", "getlastnews.php"), "/getlastnews.php");
    request.BaseUrl.clear();
    for (TOp op : {TOp::List, TOp::Last, TOp::Details}) {
        SCOPED_TRACE(Name(op));
        const TOutcome out = Run(op);
        EXPECT_FALSE(out.result.Ok);
        EXPECT_EQ(out.result.Message, AccessText);
    }
    EXPECT_TRUE(service.Requests().empty());
}

// The brand's tier row names the code, publisher id and service of each request.
TEST_F(NewsClientTest, EachTierAsksItsOwnServiceAsItsOwnPublisher) {
    TBrandingValues values;
    values.BranderCode = "VM02";
    values.MasterPublID = "pm";
    values.PlatinumPublID = "pp";
    values.GoldPublID = "pg";
    values.MasterNewsBaseURL = service.Url("/m/");
    values.PlatinumNewsBaseURL = service.Url("/p");
    values.GoldNewsBaseURL = service.Url("/g/");
    const struct {
        const char *type;
        const char *code;
        const char *publisher;
        const char *path;
    } cases[] = {
        {"Master", "BM", "pm", "/m/getlastnews.php"},
        {"Platinum", "BP", "pp", "/p/getlastnews.php"},
        {"Gold", "BG", "pg", "/g/getlastnews.php"},
    };
    // For each BranderType, NewsRequestFor picks the tier code (BM, BP or BG) together with that
    // tier's publisher id and base URL. The post's path and fields follow from them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        values.BranderType = c.type;
        const std::optional<TNewsRequest> tierRequest = NewsRequestFor(values);
        ASSERT_TRUE(tierRequest.has_value());
        request = *tierRequest;
        EXPECT_TRUE(Run(TOp::List).result.Ok);
        const auto requests = service.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().path, c.path);
        EXPECT_EQ(requests.back().fields, ExpectedFields(c.publisher, "VM02", c.code, {"conttype", "all"}));
    }
}

// One table decides both the News button and whether, and as whom, a request is made.
TEST(NewsTier, TheButtonAndTheRequestsFollowOneTable) {
    const struct {
        const char *type;
        bool withPublisher; // the tier's own publisher id is set
        bool withBaseUrl;   // and its news base URL
        bool button;
        bool request;
    } cases[] = {
        {"Master", true, true, true, true},     {"Master", false, true, false, false},
        {"Master", true, false, false, true},   {"Platinum", true, true, true, true},
        {"Platinum", true, false, false, true}, {"Gold", true, true, true, true},
        {"Gold", false, true, false, false},    {"Free", true, true, true, false},
        {"Free", false, true, false, false},    {"gold", true, true, false, false},
        {"MASTER", true, true, false, false},   {"Gold ", true, true, false, false},
        {"", true, true, false, false},
    };
    using TPair = std::tuple<const char *, std::string TBrandingValues::*, std::string TBrandingValues::*>;
    const TPair pairs[] = {
        {"Master", &TBrandingValues::MasterPublID, &TBrandingValues::MasterNewsBaseURL},
        {"Platinum", &TBrandingValues::PlatinumPublID, &TBrandingValues::PlatinumNewsBaseURL},
        {"Gold", &TBrandingValues::GoldPublID, &TBrandingValues::GoldNewsBaseURL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.type + "\"" + (c.withPublisher ? "" : " without publisher id") +
                     (c.withBaseUrl ? "" : " without base URL"));
        TBrandingValues values;
        values.BranderType = c.type;
        values.BranderCode = "VM03";
        // Every pair is filled but the tier's own one (Free's is Master's) loses what the case says.
        const std::string own = std::string(c.type) == "Free" ? "Master" : c.type;
        for (const auto &[name, publisher, base] : pairs) {
            const bool isOwn = own == name;
            // Through the member pointers, one loop fills all three tiers. Only the own tier's
            // field loses its value, when the row says so.
            values.*publisher = isOwn && !c.withPublisher ? "" : std::string("pub-") + name;
            values.*base = isOwn && !c.withBaseUrl ? "" : std::string("http://news.example/") + name;
        }
        EXPECT_EQ(NewsButtonVisibleFor(values), c.button);
        const std::optional<TNewsRequest> request = NewsRequestFor(values);
        ASSERT_EQ(request.has_value(), c.request);
        if (!request)
            continue;
        // The request carries the own tier's publisher, its base URL or "" when that is blank, the
        // brander code and Target "UA".
        EXPECT_EQ(request->PublisherId, "pub-" + own);
        EXPECT_EQ(request->BaseUrl, c.withBaseUrl ? "http://news.example/" + own : "");
        EXPECT_EQ(request->ProductCode, "VM03");
        EXPECT_EQ(request->Target, "UA");
    }
}

// The reply is trimmed at both ends and split on the byte \xAF. Empty pieces and pieces equal to
// "OK" are dropped, and every other piece is appended exactly as it is. Success follows from "OK"
// in the reply, even inside a word as in "BOOKS", and the match is case-sensitive. A failure
// leaves the caller's list untouched.
TEST_F(NewsClientTest, ListRepliesAppendTheirRecords) {
    const struct {
        const char *name;
        std::string reply;
        bool ok;
        TNewsList appended;
    } cases[] = {
        {"marker first",
         "OK\xAF"
         "12^A^D1\xAF"
         "11^B^D2",
         true,
         {"12^A^D1", "11^B^D2"}},
        {"marker last",
         "12^A^D1\xAF"
         "11^B^D2\xAFOK",
         true,
         {"12^A^D1", "11^B^D2"}},
        {"adjacent separators",
         "\xAF\xAFOK\xAF\xAF"
         "12^A^D1\xAF\xAF",
         true,
         {"12^A^D1"}},
        {"marker alone", "OK", true, {}},
        {"trimmed, fields untouched", "\r\n OK\xAF 7^ T ^D \xAF\t\r\n", true, {" 7^ T ^D "}},
        {"fewer fields",
         "OK\xAF"
         "7^Only\xAF"
         "8",
         true,
         {"7^Only", "8"}},
        {"marker inside a word",
         "BOOKS\xAF"
         "x^y",
         true,
         {"BOOKS", "x^y"}},
        {"marker twice",
         "OK\xAFOK\xAF"
         "5^T^D",
         true,
         {"5^T^D"}},
        {"lower case marker",
         "ok\xAF"
         "5^T^D",
         false,
         {}},
        {"nothing", "", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each queued reply answers only the next post. Once the queue is empty, the service
        // answers "OK".
        service.Reply(c.reply);
        const TOutcome out = Run(TOp::List);
        EXPECT_EQ(out.result.Ok, c.ok);
        TNewsList expected{"kept^Kept^D0"};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(out.list, expected);
    }
}

// The trimmed reply must equal an error word exactly for its message to appear. Lower case, extra
// characters, an inner space or a NUL followed by "x" (the 13-byte string) all fail with an empty
// message. INVALIDNEWS has a message only for details. A silent Last run never gives a message.
TEST_F(NewsClientTest, ErrorWordsAndTheirMessages) {
    const struct {
        std::string reply;
        std::string list, last, details; // the message of each request
    } cases[] = {
        {"", AccessText, AccessText, AccessText},
        {" \r\n\t", AccessText, AccessText, AccessText},
        {"CONNECTIONFAIL", SettingsText, SettingsText, SettingsText},
        {"INVALIDUSER", UserText, UserText, UserText},
        {"INVALIDPRODUCT\r\n  ", ProductText, ProductText, ProductText},
        {"\nINVALIDUSER", UserText, UserText, UserText},
        {"INVALIDNEWS", "", "", NewsText},
        {"invaliduser", "", "", ""},
        {"INVALIDUSER!", "", "", ""},
        {"INVALID USER", "", "", ""},
        {"Service down", "", "", ""},
        {std::string("INVALIDUSER\0x", 13), "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("reply \"" + c.reply + "\"");
        for (TOp op : {TOp::List, TOp::Last, TOp::Details}) {
            SCOPED_TRACE(Name(op));
            service.Reply(c.reply);
            const TOutcome out = Run(op);
            EXPECT_FALSE(out.result.Ok);
            EXPECT_EQ(out.result.Message, op == TOp::List ? c.list : op == TOp::Last ? c.last : c.details);
            // A failure leaves the list, clears the id and the document, keeps the title.
            EXPECT_EQ(out.list, TNewsList{"kept^Kept^D0"});
            // On failure, Last clears the id, Details clears the document, and the title keeps the
            // caller's value.
            EXPECT_EQ(out.newsId, op == TOp::Last ? "" : "stale");
            EXPECT_EQ(out.title, "caller");
            EXPECT_EQ(out.html, op == TOp::Details ? "" : "<p>old</p>");
        }
        // The silent Last run needs one more queued reply of its own.
        service.Reply(c.reply);
        const TOutcome silent = Run(TOp::Last, true);
        EXPECT_FALSE(silent.result.Ok);
        EXPECT_EQ(silent.result.Message, "");
    }
}

// Each \xAF followed by OK is cut out first. If the rest is only "OK", the caller's title stays.
// Otherwise the first "^" field is the id and the second the title, with missing fields empty and
// extra ones ignored. For example, "OK\xAFOK" becomes "OK", which keeps "caller", while "\xAFOK"
// becomes "", which empties both.
TEST_F(NewsClientTest, NewestMessageReplies) {
    const struct {
        const char *name;
        std::string reply;
        std::string newsId, title;
    } cases[] = {
        {"id and title", "12^Hello\xAFOK", "12", "Hello"},
        {"marker alone keeps the caller's title", "OK", "", "caller"},
        {"separated marker removed first", "OK\xAFOK", "", "caller"},
        {"no title", "12\xAFOK", "12", ""},
        {"more fields", "12^Hello^2024-01-01\xAFOK", "12", "Hello"},
        {"empty id", "^Hello\xAFOK", "", "Hello"},
        {"marker inside the title", "13^BOOKS", "13", "BOOKS"},
        {"only the marker's separator", "\xAFOK", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.Reply(c.reply);
        const TOutcome out = Run(TOp::Last, true);
        EXPECT_TRUE(out.result.Ok);
        EXPECT_EQ(out.result.Message, "");
        EXPECT_EQ(out.newsId, c.newsId);
        EXPECT_EQ(out.title, c.title);
    }
}

// Every \xAF followed by OK is cut out before "$" followed by two hex digits is decoded. So in
// "$AFOK$41\xAFOK" only the raw marker goes, and the result is "\xAFOKA". Other bytes pass as they
// are. A bad or trailing "$" leaves the document empty, but the call still succeeds.
TEST_F(NewsClientTest, DetailsRepliesAreDecoded) {
    const struct {
        const char *name;
        std::string reply;
        std::string html;
    } cases[] = {
        {"escaped HTML", "$3Cb$3EHi$3C/b$3E\xAFOK", "<b>Hi</b>"},
        {"plain bytes stand for themselves", "Caf\xE9 ^ 100%\xAFOK", "Caf\xE9 ^ 100%"},
        {"malformed escape", "$3Cb$3E$zz\xAFOK", ""},
        {"dollar at the end", "Hi$\xAFOK", ""},
        {"marker alone", "OK", "OK"},
        {"every separated marker removed", "A\xAFOKB\xAFOK", "AB"},
        {"escaped marker survives", "$AFOK$41\xAFOK", "\xAFOKA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.Reply(c.reply);
        const TOutcome out = Run(TOp::Details);
        EXPECT_TRUE(out.result.Ok);
        EXPECT_EQ(out.html, c.html);
    }
}

// An item's document has a bound of its own, far below the client's: a larger reply is refused as
// a broken exchange, and the list's replies keep the client's bound.
TEST_F(NewsClientTest, ADetailsReplyPastItsBoundFailsLikeABrokenExchange) {
    // The "x" bytes plus the 3-byte marker make a reply of exactly MaxNewsDetailsReplyBytes.
    const std::string fits = std::string(MaxNewsDetailsReplyBytes - 3, 'x') + "\xAFOK";
    service.Reply(fits);
    TOutcome out = Run(TOp::Details);
    EXPECT_TRUE(out.result.Ok);
    // Cutting the 3-byte marker leaves the document at MaxNewsDetailsReplyBytes - 3.
    EXPECT_EQ(out.html.size(), MaxNewsDetailsReplyBytes - 3);

    // One byte over the bound must fail with AccessText and clear the document.
    service.Reply("x" + fits);
    out = Run(TOp::Details);
    EXPECT_FALSE(out.result.Ok);
    EXPECT_EQ(out.result.Message, AccessText);
    EXPECT_EQ(out.html, "");

    service.Reply("OK\xAF"
                  "1^" +
                  std::string(MaxNewsDetailsReplyBytes, 't') + "^D");
    // The list reply is larger than the details bound, yet it succeeds. The list then holds the
    // kept entry plus one new record.
    out = Run(TOp::List);
    EXPECT_TRUE(out.result.Ok);
    EXPECT_EQ(out.list.size(), 2u);
}

// The three error replies are queued in order, one for each operation's served run. Each run fails
// with AccessText, even when the body holds "OK", and the list and title stay as the caller had
// them.
TEST_F(NewsClientTest, BrokenExchangesReadAsAnEmptyReply) {
    TRefusingPort refusing;
    // An error status fails the call even when its body says OK.
    service.Reply("OK\xAF"
                  "1^T^D",
                  500);
    service.Reply("OK", 500);
    service.Reply("12^T\xAFOK", 404);
    for (TOp op : {TOp::List, TOp::Last, TOp::Details}) {
        SCOPED_TRACE(Name(op));
        const TOutcome served = Run(op);
        EXPECT_FALSE(served.result.Ok);
        EXPECT_EQ(served.result.Message, AccessText);
        EXPECT_EQ(served.list, TNewsList{"kept^Kept^D0"});
        EXPECT_EQ(served.title, "caller");

        // For one run, the base points at the refusing port. It is then put back, so the next
        // operation again reaches the service.
        request.BaseUrl = refusing.Url("/news/");
        const TOutcome refused = Run(op);
        EXPECT_FALSE(refused.result.Ok);
        EXPECT_EQ(refused.result.Message, AccessText);
        request.BaseUrl = service.Url("/news/");
    }
    // Three requests mean only the served runs reached the service; the refused runs never did.
    EXPECT_EQ(service.Requests().size(), 3u);
    // The client is usable again afterwards.
    service.Reply("OK\xAF"
                  "1^T^D");
    // The list now holds the kept entry plus "1^T^D".
    EXPECT_EQ(Run(TOp::List).list.size(), 2u);
}

} // namespace
