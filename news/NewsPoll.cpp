#include "news/NewsPoll.h"

#include "news/NewsClient.h"
#include "news/NewsReply.h"

#include <charconv>

std::int32_t NewsIdValue(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // from_chars reads a "-" of its own, so "+-1" must be refused here.
        if (!digits.empty() && digits.front() == '-')
            return 0;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

std::string NewsHintText(std::string_view title) {
    // The balloon shows ten lines at most; a title of megabytes would only cost time and memory.
    return "You've Got A Message!\r\n" + std::string(title.substr(0, MaxNewsTitleShown));
}

std::optional<std::string> PollNewestMessage(THttpClient &client, const TBrandingValues &values,
                                             const std::function<std::string()> &readLastNewsId) {
    const std::optional<TNewsRequest> request = NewsRequestFor(values);
    if (!request)
        return std::nullopt;
    std::string newsId;
    std::string title;
    if (!GetLastNewsCode(client, *request, true, newsId, title).Ok)
        return std::nullopt;
    if (NewsIdValue(newsId) <= NewsIdValue(readLastNewsId()))
        return std::nullopt;
    return NewsHintText(title);
}
