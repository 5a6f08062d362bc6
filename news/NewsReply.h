#pragma once

#include "news/NewsList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The news service's reply grammar: records and the success marker "OK" separated by the byte
// 0xAF, fields of a record separated by "^". The readers take a reply already trimmed of control
// bytes and found to hold "OK"; they are pure, so hostile replies can be fuzzed without a network.

inline constexpr char NewsRecordSeparator = '\xAF';
inline constexpr char NewsFieldSeparator = '^';

// True when the trimmed reply holds "OK" anywhere (letter case counts).
bool IsNewsSuccess(std::string_view trimmedReply);

// A list holds at most this many records of one reply; the rest are dropped without a word.
inline constexpr std::size_t MaxNewsRecords = 10000;

// Appends, in order, every 0xAF-separated piece that is neither "OK" nor empty, up to
// MaxNewsRecords of them. The memory taken stays within the reply's size and the records kept.
void ReadNewsListReply(std::string_view trimmedReply, TNewsList &list);

// A title or date is shown cut to this many bytes: a list row or the balloon's ten lines show far
// less, and a server's megabytes of title must not become megabytes of text to lay out.
inline constexpr std::size_t MaxNewsTitleShown = 4096;

// What the News window shows of one list record: its first three "^"-separated fields (a missing
// one is empty), views into record. The id is whole, as it goes back to the server; the title and
// the date are cut to MaxNewsTitleShown. Nothing past the third field is looked at, so a record of
// carets costs nothing.
struct TNewsListItem {
    std::string_view NewsId;
    std::string_view Title;
    std::string_view Published;
};
TNewsListItem ReadNewsListItem(std::string_view record);

struct TNewestMessage {
    std::string NewsId;
    std::string Title;
};

// The newest message: what is left after removing every 0xAF "OK", cut at "^" into id and title
// (a missing field is empty). Empty when only "OK" is left: the service has no message. Reads
// the reply only up to the end of the title.
std::optional<TNewestMessage> ReadLastNewsReply(std::string_view trimmedReply);

// The item's HTML document: every 0xAF "OK" removed, then the "$hh" escapes decoded. A malformed
// escape gives an empty document, which is still a success.
std::string ReadNewsDetailsReply(std::string_view trimmedReply);
