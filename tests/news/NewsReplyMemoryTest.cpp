// What reading a hostile news reply costs in memory, measured in this process: every reader
// stays within a small multiple of the reply, however the reply is cut up.
#include "news/NewsReply.h"
#include "tests/support/AllocationMeter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const std::string Sep = "\xAF";
constexpr std::size_t ReplyBytes = 4u << 20;

std::string Repeat(const std::string &piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

struct TReplyCase {
    const char *name;
    std::string reply;
};

void PrintTo(const TReplyCase &c, std::ostream *os) {
    *os << c.name << " (" << c.reply.size() << " bytes)";
}

class NewsReplyMemory : public ::testing::TestWithParam<TReplyCase> {};

// Three times the reply (the details' copy without markers and the decoded document, with room
// to grow) and a megabyte for the records a list keeps.
TEST_P(NewsReplyMemory, EveryReaderStaysWithinASmallMultipleOfTheReply) {
    const std::string &reply = GetParam().reply;
    const std::size_t bound = 3 * reply.size() + (1u << 20);
    TNewsList list;
    EXPECT_LE(PeakBytesOf([&] { ReadNewsListReply(reply, list); }), bound) << "list";
    EXPECT_LE(list.size(), MaxNewsRecords);
    EXPECT_LE(PeakBytesOf([&] { (void)ReadLastNewsReply(reply); }), bound) << "newest";
    EXPECT_LE(PeakBytesOf([&] { (void)ReadNewsDetailsReply(reply); }), bound) << "details";
    // What the News window shows of each record: views, not one string per field.
    std::size_t shown = 0;
    EXPECT_EQ(PeakBytesOf([&] {
                  for (const std::string &record : list)
                      shown += ReadNewsListItem(record).Title.size();
              }),
              0u)
        << "list items";
}

// A record that is one long run of carets (or of anything) costs the window's reader nothing: it
// looks no further than the third field.
TEST(NewsReply, AListRecordIsReadOnlyUpToItsThirdField) {
    const std::string carets = Repeat("^", ReplyBytes);
    TNewsListItem item;
    EXPECT_EQ(PeakBytesOf([&] { item = ReadNewsListItem(carets); }), 0u);
    EXPECT_EQ(item.NewsId.size() + item.Title.size() + item.Published.size(), 0u);
}

TEST(NewsReply, AListRecordShowsItsFirstThreeFields) {
    const std::string longTitle(MaxNewsTitleShown + 10, 't');
    const struct {
        const char *name;
        std::string record;
        std::string id, title, published;
    } cases[] = {
        {"three fields", "12^Hello^2024-05-01", "12", "Hello", "2024-05-01"},
        {"more fields", "12^Hello^2024^x^y", "12", "Hello", "2024"},
        {"two fields", "12^Hello", "12", "Hello", ""},
        {"id alone", "12", "12", "", ""},
        {"empty fields", "^^", "", "", ""},
        {"trailing caret", "12^Hello^", "12", "Hello", ""},
        {"high bytes", "1^Caf\xE9^\xAF", "1", "Caf\xE9", "\xAF"},
        {"long title cut", "9^" + longTitle + "^" + longTitle, "9", longTitle.substr(0, MaxNewsTitleShown),
         longTitle.substr(0, MaxNewsTitleShown)},
        {"long id whole", longTitle + "^T^D", longTitle, "T", "D"},
    };
    for (const auto &c : cases) {
        const TNewsListItem item = ReadNewsListItem(c.record);
        EXPECT_EQ(item.NewsId, c.id) << c.name;
        EXPECT_EQ(item.Title, c.title) << c.name;
        EXPECT_EQ(item.Published, c.published) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    NewsReply, NewsReplyMemory,
    ::testing::Values(TReplyCase{"Separators", "OK" + Repeat(Sep, ReplyBytes)},
                      TReplyCase{"Carets", Repeat("^", ReplyBytes) + Sep + "OK"},
                      TReplyCase{"SeparatorsAndCarets", "OK" + Repeat(Sep + "^", ReplyBytes)},
                      TReplyCase{"TinyRecords", "OK" + Repeat(Sep + "1^a^b", ReplyBytes)},
                      TReplyCase{"MarkersOnly", Repeat(Sep + "OK", ReplyBytes)},
                      TReplyCase{"Escapes", Repeat("$41", ReplyBytes) + Sep + "OK"}),
    [](const ::testing::TestParamInfo<TReplyCase> &info) { return std::string(info.param.name); });

TEST(NewsReply, AListKeepsTheFirstRecordsUpToItsBound) {
    std::string reply = "OK";
    for (std::size_t i = 0; i < MaxNewsRecords + 5; ++i)
        reply += Sep + std::to_string(i) + "^Title " + std::to_string(i) + "^2024";
    TNewsList list{"earlier^E^D"};
    ReadNewsListReply(reply, list);
    ASSERT_EQ(list.size(), 1 + MaxNewsRecords);
    EXPECT_EQ(list[1], "0^Title 0^2024");
    EXPECT_EQ(list.back(),
              std::to_string(MaxNewsRecords - 1) + "^Title " + std::to_string(MaxNewsRecords - 1) + "^2024");
}

TEST(NewsReply, TheNewestMessageIsReadUpToItsTitle) {
    const struct {
        std::string reply;
        bool message;
        const char *id;
        const char *title;
    } cases[] = {
        {"12^Hello" + Sep + "OK", true, "12", "Hello"},
        {"OK", false, "", ""},
        {Sep + "OK" + "OK", false, "", ""},
        {"O" + Sep + "OKK", false, "", ""}, // the markers go first, then "OK" is what is left
        {"OK^", true, "OK", ""},
        {"12^Hello^more^and more" + Sep + "OK", true, "12", "Hello"},
        {"1" + Sep + "OK2^T" + Sep + "OKitle", true, "12", "Title"},
        {"^^^" + Sep + "OK", true, "", ""},
        {"7" + Sep + "OK", true, "7", ""},
    };
    for (const auto &c : cases) {
        const auto message = ReadLastNewsReply(c.reply);
        ASSERT_EQ(message.has_value(), c.message) << c.reply;
        if (message) {
            EXPECT_EQ(message->NewsId, c.id) << c.reply;
            EXPECT_EQ(message->Title, c.title) << c.reply;
        }
    }
}

} // namespace
