#include "news/NewsReply.h"

#include "utils/TextUtils.h"
#include "utils/UUtils.h"

#include <utility>

namespace {

constexpr std::string_view SuccessMarker = "OK";
constexpr std::string_view SeparatedMarker = "\xAFOK";

} // namespace

bool IsNewsSuccess(std::string_view trimmedReply) {
    return trimmedReply.find(SuccessMarker) != std::string_view::npos;
}

void ReadNewsListReply(std::string_view trimmedReply, TNewsList &list) {
    // Piece by piece, never a list of all pieces: a reply of nothing but separators must cost no
    // more than the reply itself.
    std::size_t kept = 0;
    std::size_t from = 0;
    while (kept < MaxNewsRecords) {
        const std::size_t separator = trimmedReply.find(NewsRecordSeparator, from);
        const std::string_view piece = trimmedReply.substr(from, separator - from);
        if (!piece.empty() && piece != SuccessMarker) {
            list.emplace_back(piece);
            ++kept;
        }
        if (separator == std::string_view::npos)
            break;
        from = separator + 1;
    }
}

namespace {

// The field at from up to the next "^" or the end; from moves past that caret (or to the end).
std::string_view NextField(std::string_view record, std::size_t &from) {
    if (from >= record.size())
        return {};
    const std::size_t caret = record.find(NewsFieldSeparator, from);
    const std::string_view field = record.substr(from, caret - from);
    from = caret == std::string_view::npos ? record.size() : caret + 1;
    return field;
}

} // namespace

TNewsListItem ReadNewsListItem(std::string_view record) {
    std::size_t from = 0;
    TNewsListItem item;
    item.NewsId = NextField(record, from);
    item.Title = NextField(record, from).substr(0, MaxNewsTitleShown);
    item.Published = NextField(record, from).substr(0, MaxNewsTitleShown);
    return item;
}

namespace {

// Walks the reply without its 0xAF "OK" markers, byte by byte, up to its second "^": onByte gets
// each byte of the id (field 0) and the title (field 1). Answers how many bytes it walked over
// (carets included) and whether a third field began.
template <typename F> std::pair<std::size_t, bool> WalkNewestMessage(std::string_view reply, F onByte) {
    std::size_t walked = 0;
    int field = 0;
    for (std::size_t i = 0; i < reply.size();) {
        if (reply[i] == NewsRecordSeparator && reply.substr(i, 3) == SeparatedMarker) {
            i += SeparatedMarker.size();
            continue;
        }
        const char c = reply[i++];
        ++walked;
        if (c != NewsFieldSeparator)
            onByte(field, c);
        else if (++field == 2)
            return {walked, true};
    }
    return {walked, false};
}

} // namespace

std::optional<TNewestMessage> ReadLastNewsReply(std::string_view trimmedReply) {
    // The id and the title are all the poll needs: what follows them is never copied or split, and
    // they are measured first, so each takes exactly its own size.
    std::size_t sizes[2] = {0, 0};
    const auto [walked, more] = WalkNewestMessage(trimmedReply, [&](int field, char) { ++sizes[field]; });
    TNewestMessage message;
    message.NewsId.reserve(sizes[0]);
    message.Title.reserve(sizes[1]);
    WalkNewestMessage(trimmedReply,
                      [&](int field, char c) { (field == 0 ? message.NewsId : message.Title) += c; });
    // Only "OK" left: the service has no message.
    if (!more && walked == SuccessMarker.size() && message.NewsId == SuccessMarker)
        return std::nullopt;
    return message;
}

std::string ReadNewsDetailsReply(std::string_view trimmedReply) {
    return DecodeHexEscapes(ReplaceAll(trimmedReply, SeparatedMarker, ""));
}
