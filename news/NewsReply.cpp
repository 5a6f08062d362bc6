#include "news/NewsReply.h"

#include "utils/TextUtils.h"
#include "utils/UUtils.h"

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

std::optional<TNewestMessage> ReadLastNewsReply(std::string_view trimmedReply) {
    // The reply with every 0xAF "OK" removed is read byte by byte up to its second "^": the id and
    // the title are all the poll needs, and what follows them is never copied or split.
    TNewestMessage message;
    std::string *field = &message.NewsId;
    std::size_t restSize = 0; // bytes of the reply without its markers, as far as read
    for (std::size_t i = 0; i < trimmedReply.size();) {
        if (trimmedReply[i] == NewsRecordSeparator && trimmedReply.substr(i, 3) == SeparatedMarker) {
            i += SeparatedMarker.size();
            continue;
        }
        const char c = trimmedReply[i++];
        ++restSize;
        if (c != NewsFieldSeparator) {
            field->push_back(c);
        } else if (field == &message.NewsId) {
            field = &message.Title;
        } else {
            return message; // a third field: nothing more is needed
        }
    }
    // Only "OK" left: the service has no message.
    if (restSize == SuccessMarker.size() && message.NewsId == SuccessMarker)
        return std::nullopt;
    return message;
}

std::string ReadNewsDetailsReply(std::string_view trimmedReply) {
    return DecodeHexEscapes(ReplaceAll(trimmedReply, SeparatedMarker, ""));
}
