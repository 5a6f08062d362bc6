#pragma once

#include "news/NewsList.h"

#include <optional>
#include <string>
#include <string_view>

class IMessageBox;
class THttpClient;
struct TBrandingValues;

// The news target sent by every request of every tier.
inline constexpr const char *NewsTarget = "UA";

// One row of the tier table: the tier code sent as prodtype, the tier's publisher id (sent as
// memusername) and its news base URL.
struct TNewsTier {
    std::string Code;
    std::string PublisherId;
    std::string BaseUrl;
};

// The row for BranderType "Master", "Platinum" or "Gold" (exact case); empty for any other value,
// "Free" included.
std::optional<TNewsTier> FindNewsTier(const TBrandingValues &values);
// The row the News button, the News window and the poll request with: only when its publisher
// id is set. Empty means no request is made.
std::optional<TNewsTier> FindNewsRequestTier(const TBrandingValues &values);
// The news base URL of a tier code "BM", "BP" or "BG"; empty for any other code.
std::string NewsBaseUrlForTierCode(std::string_view tierCode, const TBrandingValues &values);
// baseUrl joined to script with exactly one "/" added when baseUrl does not end in one.
std::string NewsServiceUrl(std::string_view baseUrl, std::string_view script);

// The outcome of a request. Message is the warning the caller shows (one OK button), empty when
// nothing is to be shown.
struct TNewsResult {
    bool Ok = false;
    std::string Message;
};

// The three requests, posted to the base URL of tierCode (taken from values) over client. Errors
// of the exchange never escape: they read as an empty reply.

// Appends the reply's records to list; a failure leaves list as it was.
TNewsResult GetNewsList(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                        std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                        TNewsList &list);
// Clears newsId, then sets newsId and title from the newest message; title keeps the caller's
// value when the service has no message. Silent: never a message.
TNewsResult GetLastNewsCode(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                            std::string_view productCode, std::string_view tierCode,
                            std::string_view newsTarget, std::string &newsId, std::string &title,
                            bool silent);
// Clears html, then sets it to the item's decoded document.
TNewsResult GetNewsDetails(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                           std::string_view productCode, std::string_view tierCode,
                           std::string_view newsTarget, std::string_view newsId, std::string &html);

// The same, showing the result's message as a warning through messages; they answer success.
bool GetNewsList(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                 std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                 TNewsList &list, IMessageBox &messages);
bool GetLastNewsCode(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                     std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                     std::string &newsId, std::string &title, bool silent, IMessageBox &messages);
bool GetNewsDetails(THttpClient &client, const TBrandingValues &values, std::string_view publisherId,
                    std::string_view productCode, std::string_view tierCode, std::string_view newsTarget,
                    std::string_view newsId, std::string &html, IMessageBox &messages);
