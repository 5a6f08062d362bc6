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
