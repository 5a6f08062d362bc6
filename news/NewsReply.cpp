#include "news/NewsReply.h"

#include "utils/TextUtils.h"
#include "utils/UUtils.h"

#include <vector>

namespace {

constexpr std::string_view SuccessMarker = "OK";
constexpr std::string_view SeparatedMarker = "\xAFOK";

} // namespace

bool IsNewsSuccess(std::string_view trimmedReply) {
    return trimmedReply.find(SuccessMarker) != std::string_view::npos;
}

void ReadNewsListReply(std::string_view trimmedReply, TNewsList &list) {
    std::vector<std::string> pieces;
    SplitBySeparator(NewsRecordSeparator, trimmedReply, pieces);
    for (auto &piece : pieces)
        if (!piece.empty() && piece != SuccessMarker)
            list.push_back(std::move(piece));
}

std::optional<TNewestMessage> ReadLastNewsReply(std::string_view trimmedReply) {
    const std::string rest = ReplaceAll(trimmedReply, SeparatedMarker, "");
    if (rest == SuccessMarker)
        return std::nullopt;
    std::vector<std::string> fields;
    SplitBySeparator(NewsFieldSeparator, rest, fields);
    TNewestMessage message;
    if (!fields.empty())
        message.NewsId = std::move(fields[0]);
    if (fields.size() > 1)
        message.Title = std::move(fields[1]);
    return message;
}

std::string ReadNewsDetailsReply(std::string_view trimmedReply) {
    return DecodeHexEscapes(ReplaceAll(trimmedReply, SeparatedMarker, ""));
}
