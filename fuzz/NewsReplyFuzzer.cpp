// Arbitrary bytes as a news service's reply, trimmed as the client trims it: the three readers
// must end, keep within the reply and keep the grammar's promises, whatever the bytes, and hold no
// more memory than a small multiple of the reply (the poll reads replies with no user action).
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzMemory.h"
#include "news/NewsReply.h"
#include "utils/TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string reply = TrimControl(std::string_view(reinterpret_cast<const char *>(data), size));
    Check(reply.empty() || (static_cast<unsigned char>(reply.front()) > 0x20 &&
                            static_cast<unsigned char>(reply.back()) > 0x20));
    // The client reads only successful replies, but the readers must hold on any input.
    (void)IsNewsSuccess(reply);

    // Three times the reply (a copy without markers and what is decoded from it, with room to
    // grow), and the list's own slots for the records it keeps.
    const std::size_t bound = 3 * reply.size() + 2 * MaxNewsRecords * sizeof(std::string) + (64u << 10);
    TNewsList list{"kept"};
    Check(fuzzmemory::PeakBytesOf([&] { ReadNewsListReply(reply, list); }) <= bound);
    Check(list.size() <= 1 + MaxNewsRecords);
    Check(!list.empty() && list.front() == "kept");
    std::size_t at = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::string &record = list[i];
        Check(!record.empty() && record != "OK" && record.find(NewsRecordSeparator) == std::string::npos);
        // Records appear in the reply in the order they were appended.
        at = reply.find(record, at);
        Check(at != std::string::npos);
        at += record.size();
        // What the News window shows of it: views into the record, no allocation, no caret.
        TNewsListItem item;
        Check(fuzzmemory::PeakBytesOf([&] { item = ReadNewsListItem(record); }) == 0);
        for (const std::string_view field : {item.NewsId, item.Title, item.Published})
            Check(field.find(NewsFieldSeparator) == std::string_view::npos &&
                  (field.empty() || (field.data() >= record.data() &&
                                     field.data() + field.size() <= record.data() + record.size())));
        Check(item.Title.size() <= MaxNewsTitleShown && item.Published.size() <= MaxNewsTitleShown);
    }

    std::optional<TNewestMessage> newest;
    Check(fuzzmemory::PeakBytesOf([&] { newest = ReadLastNewsReply(reply); }) <= bound);
    if (const auto &message = newest) {
        Check(message->NewsId.find(NewsFieldSeparator) == std::string::npos);
        Check(message->Title.find(NewsFieldSeparator) == std::string::npos);
        Check(message->NewsId.size() + message->Title.size() <= reply.size());
    } else {
        Check(reply.find("OK") != std::string::npos);
    }

    std::string html;
    Check(fuzzmemory::PeakBytesOf([&] { html = ReadNewsDetailsReply(reply); }) <= bound);
    Check(html.size() <= reply.size());
    if (reply.find('$') == std::string::npos)
        Check(html == ReplaceAll(reply, "\xAFOK", ""));
    return 0;
}
