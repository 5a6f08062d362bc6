#pragma once

#include "news/NewsList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class THttpClient;
struct TBrandingValues;

// The news target sent by every request of every tier.
inline constexpr const char *NewsTarget = "UA";

// Whom a news request asks and as whom: the values of the brand's tier row.
struct TNewsRequest {
    std::string TierCode;    // prodtype
    std::string PublisherId; // memusername
    std::string ProductCode; // prodcode: BranderCode
    std::string BaseUrl;     // the tier's news base URL
    std::string Target = NewsTarget;
};

// The request of the brand's tier: only for a tier that requests news ("Master", "Platinum" or
// "Gold", exact case) and whose publisher id is set. Empty means no request is made.
std::optional<TNewsRequest> NewsRequestFor(const TBrandingValues &values);
// baseUrl joined to script with exactly one "/" added when baseUrl does not end in one.
std::string NewsServiceUrl(std::string_view baseUrl, std::string_view script);

// The outcome of a request. Message is the warning to show (one OK button), empty when nothing
// is to be shown.
struct TNewsResult {
    bool Ok = false;
    std::string Message;
};

// The three requests, posted over client. Errors of the exchange never escape: they read as an
// empty reply.

// Appends the reply's records to list; a failure leaves list as it was.
TNewsResult GetNewsList(THttpClient &client, const TNewsRequest &request, TNewsList &list);
// Clears newsId, then sets newsId and title from the newest message; title keeps the caller's
// value when the service has no message. Silent: never a message.
TNewsResult GetLastNewsCode(THttpClient &client, const TNewsRequest &request, bool silent,
                            std::string &newsId, std::string &title);
// An item's reply is one HTML document for the News window; the view's cost grows with the
// document, so a larger reply is refused as a failed exchange.
inline constexpr std::size_t MaxNewsDetailsReplyBytes = 2u << 20;

// Clears html, then sets it to the decoded document of the item newsId; a reply over
// MaxNewsDetailsReplyBytes fails as an empty one does.
TNewsResult GetNewsDetails(THttpClient &client, const TNewsRequest &request, std::string_view newsId,
                           std::string &html);
