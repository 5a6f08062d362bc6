#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The devserver's news service: items read once from a folder, answered in the service's reply
// grammar (records "id^title^date", record separator 0xAF, "OK" last).

struct TDevNewsItem {
    long id = 0;
    std::string title;
    std::string date;
    std::string html;
};

// The values a request must carry to be served.
struct TDevNewsAccount {
    std::string publisherId; // memusername
    std::string productCode; // prodcode
    std::string tierCode;    // prodtype
};

inline constexpr std::string_view NewsListScript = "getlastnews.php";
inline constexpr std::string_view NewsDetailsScript = "getnewsdetails.php";

class TDevNewsStore final {
public:
    static constexpr std::size_t MaxItems = 64;
    static constexpr std::size_t MaxItemBytes = 64 * 1024;

    // Reads every "<id>.html" of folder: a "Title:" line, a "Date:" line, a blank line, then the
    // item's HTML. Files of any other shape are passed over, each with a line in warnings.
    // A missing folder gives no items.
    static TDevNewsStore LoadFolder(const std::string &folder, std::vector<std::string> &warnings);

    void Add(TDevNewsItem item);
    // Newest (highest id) first, as the News window lists them.
    const std::vector<TDevNewsItem> &Items() const { return FItems; }
    const TDevNewsItem *Find(long id) const;

private:
    std::vector<TDevNewsItem> FItems;
};

// The reply to a POST of the form fields (in the order received) to script. A form that is not
// the program's (fields missing, renamed or out of order, an unknown conttype or news target)
// gets "CONNECTIONFAIL"; then the publisher id, the product code and tier are checked
// ("INVALIDUSER", "INVALIDPRODUCT"), then the news id ("INVALIDNEWS").
std::string DevNewsReply(const TDevNewsStore &store, const TDevNewsAccount &account, std::string_view script,
                         const std::vector<std::pair<std::string, std::string>> &fields);

// Every byte outside A-Z, a-z, 0-9, blank, "." and "," as "$" and two upper-case hex digits.
std::string DollarEscape(std::string_view text);
