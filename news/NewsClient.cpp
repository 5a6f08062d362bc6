/*
 * Implements the three news requests declared in NewsClient.h on top of THttpClient posts.
 * NewsRequestFor reads the brand's tier row through member pointers to build a TNewsRequest. Each
 * Get function posts through PostNewsRequest, which turns every failure of the exchange into an
 * empty trimmed reply. A successful reply goes to the NewsReply readers; any other reply is mapped
 * by FailureMessage to the text to show, which may be empty.
 */
#include "news/NewsClient.h"

#include "branding/BrandingValues.h"
#include "branding/NewsTiers.h"
#include "net/HttpClient.h"
#include "news/NewsReply.h"
#include "utils/TextUtils.h"

#include <exception>

namespace {

constexpr const char *ListScript = "getlastnews.php";
constexpr const char *DetailsScript = "getnewsdetails.php";

// The kind matters only for INVALIDNEWS, which gets its own message solely for a details request.
enum class TRequestKind { List, LastCode, Details };

// The error words are recognised only when they are the whole trimmed reply.
std::string FailureMessage(std::string_view reply, TRequestKind kind) {
    // An empty reply stands for any failure of the exchange itself, since PostNewsRequest swallows
    // the exception.
    if (reply.empty())
        return "There is a trouble accessing the news site. Contact your provider.";
    if (reply == "CONNECTIONFAIL")
        return "There is a trouble in the settings file on the news site.";
    if (reply == "INVALIDUSER")
        return "There is a trouble with the Publisher Id. Contact your provider.";
    if (reply == "INVALIDPRODUCT")
        return "There is a trouble with the product validation. Contact your provider.";
    if (reply == "INVALIDNEWS" && kind == TRequestKind::Details)
        return "There is a trouble with this news. Contact your provider.";
    // Any other unsuccessful reply gives Ok false with an empty message, so nothing is shown.
    return {};
}

// Posts the six fields and answers the trimmed reply; every failure of the exchange, a reply over
// maxReplyBytes included, is an empty one.
std::string PostNewsRequest(THttpClient &client, const TNewsRequest &request, const char *script,
                            TFormField fourth, std::size_t maxReplyBytes = THttpClient::MaxBodyBytes) {
    // Only the fourth field differs between requests: conttype for the list requests, newsid for
    // details. "something" is always sent empty.
    const TFormFields form{
        {"memusername", request.PublisherId}, {"prodcode", request.ProductCode},
        {"prodtype", request.TierCode},       std::move(fourth),
        {"newstarget", request.Target},       {"something", ""},
    };
    std::string reply;
    try {
        // maxReplyBytes caps the reply body; by default this is the client's own MaxBodyBytes
        // limit.
        reply = client.Post(NewsServiceUrl(request.BaseUrl, script), form, maxReplyBytes);
    } catch (const std::exception &) {
        // Refused, broken, an error status, a busy client: all the same to the callers.
    }
    return TrimControl(reply);
}

TNewsResult Failed(std::string_view reply, TRequestKind kind) {
    return {false, FailureMessage(reply, kind)};
}

} // namespace

std::optional<TNewsRequest> NewsRequestFor(const TBrandingValues &values) {
    const TNewsTierRow *row = FindNewsTierRow(values.BranderType);
    // No tier row, an empty tier code or an empty publisher id means no request at all. The member
    // pointers pick that tier's own publisher id and base URL fields.
    if (!row || row->Code.empty() || (values.*row->PublisherId).empty())
        return std::nullopt;
    TNewsRequest request;
    request.TierCode = row->Code;
    request.PublisherId = values.*row->PublisherId;
    request.ProductCode = values.BranderCode;
    request.BaseUrl = values.*row->NewsBaseUrl;
    return request;
}

std::string NewsServiceUrl(std::string_view baseUrl, std::string_view script) {
    std::string url(baseUrl);
    if (url.empty() || url.back() != '/')
        url += '/';
    url += script;
    return url;
}

TNewsResult GetNewsList(THttpClient &client, const TNewsRequest &request, TNewsList &list) {
    const std::string reply = PostNewsRequest(client, request, ListScript, {"conttype", "all"});
    if (!IsNewsSuccess(reply))
        return Failed(reply, TRequestKind::List);
    ReadNewsListReply(reply, list);
    return {true, {}};
}

TNewsResult GetLastNewsCode(THttpClient &client, const TNewsRequest &request, bool silent,
                            std::string &newsId, std::string &title) {
    newsId.clear();
    const std::string reply = PostNewsRequest(client, request, ListScript, {"conttype", "lastcode"});
    if (!IsNewsSuccess(reply)) {
        TNewsResult result = Failed(reply, TRequestKind::LastCode);
        // Silent clears only the message; Ok stays false, so callers still see the failure.
        if (silent)
            result.Message.clear();
        return result;
    }
    // With no message in the reply, newsId stays empty from the clear above and title keeps the
    // caller's value.
    if (auto message = ReadLastNewsReply(reply)) {
        newsId = std::move(message->NewsId);
        title = std::move(message->Title);
    }
    return {true, {}};
}

TNewsResult GetNewsDetails(THttpClient &client, const TNewsRequest &request, std::string_view newsId,
                           std::string &html) {
    html.clear();
    // Details use the smaller MaxNewsDetailsReplyBytes cap: 2u << 20 is 2 MiB.
    const std::string reply = PostNewsRequest(client, request, DetailsScript, {"newsid", std::string(newsId)},
                                              MaxNewsDetailsReplyBytes);
    if (!IsNewsSuccess(reply))
        return Failed(reply, TRequestKind::Details);
    html = ReadNewsDetailsReply(reply);
    return {true, {}};
}
