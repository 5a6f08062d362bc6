// The poll's decision: one silent request, then the newest id against the last read one.
#include "news/NewsPoll.h"
#include "FakeNewsService.h"
#include "NewsTestSupport.h"
#include "branding/BrandingValues.h"
#include "net/HttpClient.h"
#include "news/NewsReply.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The table pins the id reader: one optional sign, then decimal digits within the 32-bit range.
// Anything else reads as zero, so "2147483648", one past the maximum, gives 0, while "-2147483648"
// is the minimum. Spaces, hex, exponents, decimals and doubled signs also give 0.
TEST(NewsIdValue, SignedDecimalOrZero) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char *text;
        std::int32_t value;
    } cases[] = {
        {"12", 12},
        {"+12", 12},
        {"-12", -12},
        {"007", 7},
        {"0", 0},
        {"-0", 0},
        {"2147483647", max},
        {"-2147483648", min},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"+-1", 0},
        {"--1", 0},
        {"++1", 0},
        {" 12", 0},
        {"12 ", 0},
        {"1 2", 0},
        {"0x1F", 0},
        {"$1F", 0},
        {"1e3", 0},
        {"12abc", 0},
        {"abc", 0},
        {"1.0", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NewsIdValue(c.text), c.value) << '"' << c.text << '"';
}

// The constructor sets everything a poll needs to send its request: a Master type, a product code,
// a publisher id and a news base on the fake service. Tests break one of these to make the poll
// skip.
class NewsPollTest : public testing::Test {
protected:
    NewsPollTest() {
        values.BranderType = "Master";
        values.BranderCode = "VM01";
        values.MasterPublID = "pub1";
        values.MasterNewsBaseURL = service.Url("/n");
    }

    // The poll with a stored id; counts how often the stored id was read.
    std::optional<std::string> Poll(const std::string &stored) {
        // The stored id is captured by value, and each call of the reader bumps reads, so a test
        // can check whether the poll looked at it.
        return PollNewestMessage(client, values, [this, stored] {
            ++reads;
            return stored;
        });
    }

    TFakeNewsService service;
    THttpClient client{SystemClock(), 5000};
    TBrandingValues values;
    int reads = 0;
};

// A balloon shows only when the newest id is above the stored one, both read as by NewsIdValue. A
// stored id that does not parse is 0, so 12 wins. A newest "2147483648" or "x" is also 0, which
// loses to 12 or 0 but beats -1. A reply with no message shows nothing, and one with no title
// still shows the heading line.
TEST_F(NewsPollTest, AnnouncesOnlyANewerMessage) {
    const std::string hello = "You've Got A Message!\r\nHello";
    const struct {
        const char *name;
        std::string reply;
        std::string stored;
        std::optional<std::string> balloon;
    } cases[] = {
        {"newer", "12^Hello\xAFOK", "11", hello},
        {"same", "12^Hello\xAFOK", "12", std::nullopt},
        {"older", "12^Hello\xAFOK", "13", std::nullopt},
        {"nothing stored", "12^Hello\xAFOK", "", hello},
        {"stored id not a number", "12^Hello\xAFOK", "twelve", hello},
        {"stored id out of range", "12^Hello\xAFOK", "99999999999", hello},
        {"newest id above 2^31", "2147483648^Hello\xAFOK", "12", std::nullopt},
        {"newest id not a number", "x^Hello\xAFOK", "0", std::nullopt},
        {"newest id not a number, stored negative", "x^Hello\xAFOK", "-1", hello},
        {"no message", "OK", "12", std::nullopt},
        {"no title", "13\xAFOK", "12", "You've Got A Message!\r\n"},
        // The balloon shows ten lines: a title of megabytes goes no further than its first bytes.
        {"title at the cut", "13^" + std::string(MaxNewsTitleShown, 'T') + "\xAFOK", "12",
         "You've Got A Message!\r\n" + std::string(MaxNewsTitleShown, 'T')},
        {"title past the cut", "13^" + std::string(3u << 20, 'T') + "\xAFOK", "12",
         "You've Got A Message!\r\n" + std::string(MaxNewsTitleShown, 'T')},
    };
    // One service and one client serve every case in turn, and each Reply sets the answer for the
    // next poll.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.Reply(c.reply);
        EXPECT_EQ(Poll(c.stored), c.balloon);
    }
    // Each case sent exactly one request, even the ones that show nothing. The first is checked
    // for its path under the /n base and for its fields: pub1, VM01, tier BM and conttype
    // lastcode.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].path, "/n/getlastnews.php");
    EXPECT_EQ(requests[0].fields, newstest::ExpectedFields("pub1", "VM01", "BM", {"conttype", "lastcode"}));
}

// Error words, an empty body, text without an id and a 500 status with a good body all give no
// balloon. Each still sent its request, five in all, yet reads stays 0.
TEST_F(NewsPollTest, FailureIsSilentAndReadsNothing) {
    for (const char *reply : {"", "INVALIDUSER", "INVALIDNEWS", "nothing new"}) {
        service.Reply(reply);
        EXPECT_EQ(Poll("0"), std::nullopt) << reply;
    }
    service.Reply("12^Hello\xAFOK", 500);
    EXPECT_EQ(Poll("0"), std::nullopt);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(service.Requests().size(), 5u);
}

// The type must be exactly "Master", so "master" and "" fail, and the publisher id must be set.
// Otherwise no request goes out and the stored id is never read, even with message 99 waiting.
TEST_F(NewsPollTest, TiersWithoutRequestAskNothing) {
    const struct {
        const char *type;
        const char *publisher;
    } cases[] = {{"Free", "pub1"}, {"master", "pub1"}, {"", "pub1"}, {"Master", ""}};
    for (const auto &c : cases) {
        values.BranderType = c.type;
        values.MasterPublID = c.publisher;
        service.Reply("99^Hello\xAFOK");
        EXPECT_EQ(Poll("0"), std::nullopt) << c.type << "/" << c.publisher;
    }
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_EQ(reads, 0);
}

} // namespace
