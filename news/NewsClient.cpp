#include "news/NewsClient.h"

#include "branding/BrandingValues.h"
#include "net/HttpClient.h"
#include "news/NewsReply.h"
#include "platform/MessageBox.h"
#include "utils/TextUtils.h"

#include <exception>

namespace {

constexpr const char *ListScript = "getlastnews.php";
constexpr const char *DetailsScript = "getnewsdetails.php";

enum class TRequestKind { List, LastCode, Details };

struct TTierRow {
    std::string_view BranderType;
    std::string_view Code;
    std::string TBrandingValues::*PublisherId;
    std::string TBrandingValues::*BaseUrl;
};

constexpr TTierRow TierTable[] = {
    {"Master", "BM", &TBrandingValues::MasterPublID, &TBrandingValues::MasterNewsBaseURL},
    {"Platinum", "BP", &TBrandingValues::PlatinumPublID, &TBrandingValues::PlatinumNewsBaseURL},
    {"Gold", "BG", &TBrandingValues::GoldPublID, &TBrandingValues::GoldNewsBaseURL},
};

// The error words are recognised only when they are the whole trimmed reply.
std::string FailureMessage(std::string_view reply, TRequestKind kind) {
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
    return {};
}

// Posts the six fields and answers the trimmed reply; every failure of the exchange is an empty one.
std::string PostNewsRequest(THttpClient &client, const TBrandingValues &values, const char *script,
                            std::string_view publisherId, std::string_view productCode,
                            std::string_view tierCode, TFormField fourth, std::string_view newsTarget) {
    const TFormFields form{
        {"memusername", std::string(publisherId)}, {"prodcode", std::string(productCode)},
        {"prodtype", std::string(tierCode)},       std::move(fourth),
        {"newstarget", std::string(newsTarget)},   {"something", ""},
    };
    std::string reply;
    try {
        reply = client.Post(NewsServiceUrl(NewsBaseUrlForTierCode(tierCode, values), script), form);
    } catch (const std::exception &) {
        // Refused, broken, an error status, a busy client: all the same to the callers.
    }
    return TrimControl(reply);
}

TNewsResult Failed(std::string_view reply, TRequestKind kind) {
    return {false, FailureMessage(reply, kind)};
}

bool Shown(TNewsResult result, IMessageBox &messages) {
    if (!result.Message.empty())
        messages.Show(TMsgKind::Warning, result.Message, TMsgButtons::Ok);
    return result.Ok;
}

} // namespace

std::optional<TNewsTier> FindNewsTier(const TBrandingValues &values) {
    for (const auto &row : TierTable)
        if (values.BranderType == row.BranderType)
            return TNewsTier{std::string(row.Code), values.*row.PublisherId, values.*row.BaseUrl};
    return std::nullopt;
}

std::optional<TNewsTier> FindNewsRequestTier(const TBrandingValues &values) {
    auto tier = FindNewsTier(values);
    if (tier && tier->PublisherId.empty())
        tier.reset();
    return tier;
}

std::string NewsBaseUrlForTierCode(std::string_view tierCode, const TBrandingValues &values) {
    for (const auto &row : TierTable)
        if (tierCode == row.Code)
            return values.*row.BaseUrl;
    return {};
}

std::string NewsServiceUrl(std::string_view baseUrl, std::string_view script) {
    std::string url(baseUrl);
    if (url.empty() || url.back() != '/')
        url += '/';
    url += script;
    return url;
}

TNewsResult GetNewsList(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                        std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                        TNewsList &list) {
    const std::string reply = PostNewsRequest(client, values, ListScript, publisherId, productCode, tierCode,
                                              {"conttype", "all"}, newsTarget);
    if (!IsNewsSuccess(reply))
        return Failed(reply, TRequestKind::List);
    ReadNewsListReply(reply, list);
    return {true, {}};
}

TNewsResult GetLastNewsCode(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                            std::string_view productCode, std::string_view tierCode,
                            std::string_view newsTarget, std::string &newsId, std::string &title,
                            bool silent) {
    newsId.clear();
    const std::string reply = PostNewsRequest(client, values, ListScript, publisherId, productCode, tierCode,
                                              {"conttype", "lastcode"}, newsTarget);
    if (!IsNewsSuccess(reply)) {
        TNewsResult result = Failed(reply, TRequestKind::LastCode);
        if (silent)
            result.Message.clear();
        return result;
    }
    if (auto message = ReadLastNewsReply(reply)) {
        newsId = std::move(message->NewsId);
        title = std::move(message->Title);
    }
    return {true, {}};
}

TNewsResult GetNewsDetails(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                           std::string_view productCode, std::string_view tierCode,
                           std::string_view newsTarget, std::string_view newsId, std::string &html) {
    html.clear();
    const std::string reply = PostNewsRequest(client, values, DetailsScript, publisherId, productCode,
                                              tierCode, {"newsid", std::string(newsId)}, newsTarget);
    if (!IsNewsSuccess(reply))
        return Failed(reply, TRequestKind::Details);
    html = ReadNewsDetailsReply(reply);
    return {true, {}};
}

bool GetNewsList(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                 std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                 TNewsList &list, IMessageBox &messages) {
    return Shown(GetNewsList(client, values, publisherId, productCode, tierCode, newsTarget, list), messages);
}

bool GetLastNewsCode(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                     std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                     std::string &newsId, std::string &title, bool silent, IMessageBox &messages) {
    return Shown(GetLastNewsCode(client, values, publisherId, productCode, tierCode, newsTarget, newsId,
                                 title, silent),
                 messages);
}

bool GetNewsDetails(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                    std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                    std::string_view newsId, std::string &html, IMessageBox &messages) {
    return Shown(GetNewsDetails(client, values, publisherId, productCode, tierCode, newsTarget, newsId, html),
                 messages);
}
