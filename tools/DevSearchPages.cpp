/*
 * Fakes a search engine's result pages for the devserver, so the program's reading of results can
 * run without a real engine. ParseDevSearchTarget splits a request target into keyword, footprint
 * and start offset. DevResultPage turns start into a page index and has a TPageWriter build that
 * page from the Sites table and the page's layout in PageLayouts, or the no-results page when
 * start lies past the last page. Each page depends only on the request: hosts come from the
 * keyword's slug, titles from its capitalised form and the result count from its hash, so
 * repeating a request gives the same page.
 */
#include "tools/DevSearchPages.h"

#include "search/SearchQuery.h"
#include "utils/TextUtils.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

// One forum of the made-up web. "{s}" in the host is the keyword's slug; "{K}" in the title is
// the keyword as a reader would capitalise it, already escaped for HTML.
struct TSite {
    // May hold "{s}" too, as boards.weekendmakers.example does; it goes into the href as it
    // stands, so any "&amp;" in it is already escaped.
    const char *host;
    const char *path;
    const char *title;
};

// Titles carry what the engine really sends: bold and emphasis around the match, entities.
constexpr std::array<TSite, DevDistinctSiteCount> Sites = {{
    {"www.{s}forum.example", "/index.php", "<b>{K}</b> Forum - Index"},
    {"forum.{s}talk.example", "/", "{K} Talk :: Board index"},
    {"www.the{s}board.example", "/forums/", "The <b>{K}</b> Board &amp; Community"},
    {"{s}.hobbyhall.example", "/viewforum.php?f=12", "<b>{K}</b> &quot;Help&quot; Corner - HobbyHall"},
    {"www.{s}-owners.example", "/forum/", "<b>{K}</b> Owners Club - Powered by vBulletin"},
    {"community.{s}hub.example", "/t/welcome", "{K} Hub Community &#39;Start here&#39;"},
    {"www.{s}central.example", "/board/index.php", "<strong>{K}</strong> Central :: Forums"},
    {"www.askthe{s}experts.example", "/questions/", "Ask the <b>{K}</b> Experts - Q&amp;A"},
    {"www.{s}lounge.example", "/forum/forumdisplay.php?f=3&amp;order=desc",
     "The {K} Lounge - General Discussion"},
    {"boards.weekendmakers.example", "/{s}/", "<b>{K}</b> - Weekend Makers Boards"},
    {"www.{s}zone.example:8080", "/forum", "{K} Zone - Message Board"},
    {"www.{s}world.example", "/phpBB2/index.php", "<b>{K}</b> World &gt; Forum Index"},
    {"www.{s}-network.example", "/community/", "{K} Network | Members Forum"},
    {"forums.{s}fans.example", "/", "<em>{K}</em> Fans Forums"},
    {"www.{s}guild.example", "/smf/index.php", "The <b>{K}</b> Guild - SMF"},
    {"www.daily{s}.example", "/forum/topic/123", "Daily <b>{K}</b> - Tips, tricks &amp; talk"},
    {"www.{s}circle.example", "/boards/", "<b>{K}</b> Circle Discussion Boards"},
    {"www.{s}corner.example", "/forum/", "{K} Corner &lt;Beginners welcome&gt;"},
    {"www.{s}planet.example", "/forums/index.php", "Planet <b>{K}</b> Forums"},
    {"www.{s}insider.example", "/board/", "<b>{K}</b> Insider - Board index"},
    {"www.{s}workshop.example", "/forum/viewtopic.php?t=42",
     "<b>{K}</b> Workshop :: View topic - Show your work"},
    {"www.{s}chat.example", "/", "{K} Chat &amp; Support"},
    {"www.{s}den.example", "/community/index.php", "The <b>{K}</b> Den"},
    {"www.{s}garage.example", "/forum/", "<b>{K}</b> Garage Forum"},
    {"www.{s}academy.example", "/discuss/", "{K} Academy Discussions"},
    {"www.{s}exchange.example", "/forum/", "<b>{K}</b> Exchange - Buy, Sell &amp; Trade"},
    {"www.{s}-club.example", "/forums/", "{K} Club Forums - Home"},
    {"www.{s}society.example", "/board/index.php", "The <b>{K}</b> Society Message Board"},
    {"www.{s}square.example", "/forum/", "{K} Square - Community"},
    {"www.{s}harbor.example", "/forums/", "<b>{K}</b> Harbor &quot;Off Topic&quot;"},
    {"www.{s}nation.example", "/forum/index.php", "{K} Nation Forums"},
    {"www.{s}station.example", "/board/", "<b>{K}</b> Station - Forum"},
    {"www.{s}tribe.example", "/", "The {K} Tribe Forum"},
}};

// What stands at one place of a result page. Only Site adds a row; every other kind is
// something the program has to pass over: a repeated site, a box of the engine's own, a link
// that is not plain http.
enum class EEntry { Site, Repeat, RepeatUpper, ImageBox, NewsBox, ImageLink, Https, Relative, Ftp };

// One place of a layout: its kind and, for kinds tied to a site, an index into Sites; boxes and
// ImageLink leave it at 0.
struct TEntry {
    EEntry kind;
    int site = 0;
};

using E = EEntry;

// Eight new sites on each of the first pages, fewer towards the end, as a real engine thins out.
const std::array<std::vector<TEntry>, DevResultPageCount> PageLayouts = {{
    {{E::Site, 0},
     {E::Site, 1},
     {E::ImageBox},
     {E::Site, 2},
     {E::Site, 3},
     {E::Repeat, 0},
     {E::Site, 4},
     {E::ImageLink},
     {E::Site, 5},
     {E::Site, 6},
     {E::Site, 7}},
    {{E::Site, 8},
     {E::Site, 9},
     {E::Relative, 8},
     {E::Site, 10},
     {E::Site, 11},
     {E::RepeatUpper, 2},
     {E::Site, 12},
     {E::Site, 13},
     {E::Https, 13},
     {E::Site, 14},
     {E::Site, 15}},
    {{E::NewsBox},
     {E::Site, 16},
     {E::Site, 17},
     {E::Site, 18},
     {E::Repeat, 10},
     {E::Site, 19},
     {E::Ftp, 19},
     {E::Site, 20},
     {E::Site, 21},
     {E::Site, 22},
     {E::Site, 23}},
    {{E::Site, 24},
     {E::Site, 25},
     {E::Repeat, 5},
     {E::Site, 26},
     {E::ImageLink},
     {E::Site, 27},
     {E::Site, 28},
     {E::Https, 28},
     {E::Site, 29},
     {E::Repeat, 20}},
    {{E::Site, 30}, {E::Relative, 30}, {E::Site, 31}, {E::RepeatUpper, 15}, {E::Site, 32}, {E::Repeat, 1}},
}};

// Caps the keyword in titles, snippets and the page title, counted in bytes kept.
constexpr std::size_t MaxShownKeyword = 80;
constexpr std::size_t MaxSlug = 20;

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The keyword as a title shows it: control bytes dropped, each word capitalised, bounded.
std::string ShownKeyword(std::string_view keyword) {
    std::string shown;
    bool wordStart = true;
    for (const char c : keyword) {
        // Dropped bytes neither count toward MaxShownKeyword nor end a word.
        if (static_cast<unsigned char>(c) < 32)
            continue;
        if (shown.size() == MaxShownKeyword)
            break;
        // The first kept byte and each byte after a blank go through AsciiUpperChar: "rc cars"
        // shows as "Rc Cars". Other bytes stay as typed.
        shown += wordStart ? AsciiUpperChar(c) : c;
        wordStart = c == ' ';
    }
    return shown;
}

// The keyword as a host name part: its ASCII letters and digits, lower-cased.
std::string Slug(std::string_view keyword) {
    // "Rc Cars!" gives "rccars". Letters past the twentieth are dropped, though the loop still
    // reads to the end.
    std::string slug;
    for (const char c : keyword)
        if (IsAsciiAlnum(c) && slug.size() < MaxSlug)
            slug += AsciiLowerChar(c);
    return slug.empty() ? "community" : slug;
}

// 32-bit FNV-1a, used only to give each keyword a steady result count in Head.
std::uint32_t Fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Groups digits from the right: for 1234567, commas go in at 4 and then at 1, giving "1,234,567";
// three digits or fewer stay unchanged.
std::string WithThousands(std::uint32_t number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// The q value as the program sent it, for the engine's own links on the page.
std::string EncodedQuery(const TDevSearchRequest &request) {
    // Rebuilds q in the program's shape, "%22K%22+" followed by "%22F%22" when a footprint was
    // given, the same shape ParseDevSearchTarget splits.
    std::string query = "%22" + EncodeQueryText(request.keyword) + "%22+";
    if (!request.footprint.empty())
        query += "%22" + EncodeQueryText(request.footprint) + "%22";
    return query;
}

class TPageWriter final {
public:
    // Holds the request by reference, so the request must outlive the writer; both callers use the
    // writer within one expression. FPlainKeyword is the first MaxShownKeyword bytes as typed,
    // with HtmlEscape dropping their control bytes.
    TPageWriter(const TDevSearchRequest &request, std::string_view imagePrefix)
        : FRequest(request), FImagePrefix(imagePrefix), FKeyword(HtmlEscape(ShownKeyword(request.keyword))),
          FPlainKeyword(HtmlEscape(request.keyword.substr(0, MaxShownKeyword))),
          FSlug(Slug(request.keyword)) {}

    // Across PageLayouts each Sites index 0 to 32 appears as a Site entry on exactly one page, in
    // order. Every Repeat, RepeatUpper, Relative, Https and Ftp entry names a site already shown
    // earlier on the same page or on an earlier one. Moving FOut out means a writer builds one
    // page, through Page or NoResults, once.
    std::string Page(int pageIndex) {
        Head();
        for (const TEntry &entry : PageLayouts[static_cast<std::size_t>(pageIndex)])
            Entry(entry);
        FOut += "</ol></div></div>\n";
        Pager(pageIndex);
        FOut += "</body></html>\n";
        return std::move(FOut);
    }

    // Head opens the result list, which is closed empty here; the message names the keyword as
    // typed.
    std::string NoResults() {
        Head();
        FOut += "</ol></div>\n<div id=res><p>Your search - <b>" + FPlainKeyword +
                "</b> - did not match any documents.</p>\n<p>Suggestions:</p><ul><li>Make sure all words "
                "are spelled correctly.</li><li>Try different keywords.</li><li>Try fewer keywords.</li>"
                "</ul></div>\n</body></html>\n";
        return std::move(FOut);
    }

private:
    std::string Host(const TSite &site) const { return ReplaceAll(site.host, "{s}", FSlug); }
    std::string Title(const char *title) const { return ReplaceAll(title, "{K}", FKeyword); }

    // The page title uses the plain keyword and the Images link the slug. The count is 1000 plus
    // the keyword's hash modulo 90000, so it lies between 1,000 and 90,999 and is the same for the
    // same keyword.
    void Head() {
        FOut += "<!doctype html><html><head><meta http-equiv=\"content-type\" content=\"text/html; "
                "charset=ISO-8859-1\"><title>" +
                HtmlEscape(FRequest.keyword.substr(0, MaxShownKeyword)) +
                " - Demo Search</title></head>\n<body><div id=header><a href=\"/\">Demo Search</a> "
                "<a href=\"/images?q=" +
                FSlug + "\">Images</a></div>\n";
        FOut += "<div id=resultStats>About " + WithThousands(1000 + Fnv1a(FRequest.keyword) % 90000) +
                " results</div>\n<div id=res><div id=ires><ol>\n";
    }

    // Link and title form the anchor and cite the shown address. The snippet always bolds a
    // footprint, "Smilies are On" when the request has none, and repeats the typed keyword;
    // attributes go right after class=g.
    void Block(const std::string &link, const std::string &title, const std::string &cite,
               std::string_view attributes = "") {
        const std::string footprint =
            FRequest.footprint.empty() ? std::string("Smilies are On") : HtmlEscape(FRequest.footprint);
        FOut += "<li class=g" + std::string(attributes) + "><h3 class=\"r\"><a href=\"" + link +
                "\" class=l onmousedown=\"return rwt(this,'','','res','1')\">" + title +
                "</a></h3><div class=\"s\"><div class=\"kv\"><cite>" + cite +
                "</cite></div><span class=\"st\">Welcome to our " + FPlainKeyword +
                " community. Posting rules: You may post new threads. <b>" + footprint +
                "</b>. Join the discussion today.</span></div></li>\n";
    }

    // host and path are built for every kind, even for boxes that keep site index 0. The thread
    // number is 1000 plus the site index, so site 5 gives t=1005.
    void Entry(const TEntry &entry) {
        const TSite &site = Sites[static_cast<std::size_t>(entry.site)];
        const std::string host = Host(site);
        const std::string path = ReplaceAll(site.path, "{s}", FSlug);
        const std::string thread =
            "/forum/showthread.php?t=" + std::to_string(1000 + entry.site) + "&amp;page=2";
        switch (entry.kind) {
        case EEntry::Site:
            Block("http://" + host + path, Title(site.title), host + path);
            break;
        // Same host as the earlier Site entry with this index, but on a thread page instead of the
        // board's path.
        case EEntry::Repeat:
            Block("http://" + host + thread, "Re: <b>" + FKeyword + "</b> questions - page 2", host + thread);
            break;
        case EEntry::RepeatUpper:
            Block("http://" + AsciiUpper(host) + "/archive/", FKeyword + " - Archived threads",
                  host + "/archive/");
            break;
        // Written without Block, so it has no snippet; its links are relative or point at a
        // gallery host outside the Sites table.
        case EEntry::ImageBox:
            // The engine's picture strip: its attributes carry a "b", so the whole box is passed by.
            FOut += "<li class=g id=imagebox_bigimages><h3 class=\"r\"><a href=\"/images?q=" + FSlug +
                    "\">Images for <b>" + FKeyword + "</b></a></h3><div><a href=\"http://www." + FSlug +
                    "gallery.example/photo1.jpg\"><img src=\"/thumb1.jpg\"></a></div></li>\n";
            break;
        case EEntry::NewsBox:
            FOut += "<li class=g id=newsbox><h3 class=\"r\"><a href=\"http://news." + FSlug +
                    "daily.example/today\">News for <b>" + FKeyword + "</b></a></h3></li>\n";
            break;
        case EEntry::ImageLink:
            // With an empty imagePrefix this place adds nothing to the page.
            if (!FImagePrefix.empty())
                Block(std::string(FImagePrefix) + ".com/images?q=%22" + FSlug + "%22&amp;hl=en",
                      "Images for <b>" + FKeyword + "</b>", "images for " + FPlainKeyword);
            break;
        case EEntry::Https:
            Block("https://" + host + "/members/", "<b>" + FKeyword + "</b> Members Area - Sign in",
                  "https://" + host + "/members/");
            break;
        case EEntry::Relative:
            // An engine-relative /url?q= link wrapping the site's address, not a direct http link.
            Block("/url?q=http://" + host + "/mirror/&amp;sa=U", FKeyword + " Forum Mirror",
                  host + "/mirror/");
            break;
        case EEntry::Ftp:
            // An ftp link on an "ftp." host of a site already shown.
            Block("ftp://ftp." + host + "/pub/", "Index of /pub - " + FKeyword + " archive",
                  "ftp." + host + "/pub/");
            break;
        }
    }

    // Page p starts at 100 × p, matching DevResultPage's division by 100. For pageIndex 2,
    // Previous points at start=100, Next at start=300, and the third cell is plain text. Previous
    // is left out on the first page and Next on the last; q is HTML-escaped because it sits in an
    // href.
    void Pager(int pageIndex) {
        const std::string base =
            "/search?q=" + HtmlEscape(EncodedQuery(FRequest)) + "&amp;num=100&amp;start=";
        FOut += "<table id=nav><tr>";
        if (pageIndex > 0)
            FOut +=
                "<td class=b><a href=\"" + base + std::to_string(100 * (pageIndex - 1)) +
                "\"><span class=csb style=\"background-position:0 0;width:53px\"></span>Previous</a></td>";
        for (int page = 0; page < DevResultPageCount; ++page) {
            if (page == pageIndex)
                FOut += "<td class=cur>" + std::to_string(page + 1) + "</td>";
            else
                FOut += "<td><a href=\"" + base + std::to_string(100 * page) + "\">" +
                        std::to_string(page + 1) + "</a></td>";
        }
        if (pageIndex + 1 < DevResultPageCount)
            FOut +=
                "<td class=b><a href=\"" + base + std::to_string(100 * (pageIndex + 1)) +
                "\"><span class=csb style=\"background-position:-76px 0;width:66px\"></span>Next</a></td>";
        FOut += "</tr></table>\n";
    }

    const TDevSearchRequest &FRequest;
    // Empty for the no-results page.
    std::string_view FImagePrefix;
    std::string FKeyword;      // shown form, escaped
    std::string FPlainKeyword; // as typed, escaped
    // Lower-case ASCII, filled into hosts, paths and the Images links.
    std::string FSlug;
    std::string FOut;
};

} // namespace

// "/search?q=%22rc+cars%22+%22Smilies+are+On%22&num=100&start=200" gives start 200, keyword "rc
// cars" and footprint "Smilies are On". A target without the prefix, without "&num=", or without a
// digit-only start after it gives nullopt.
std::optional<TDevSearchRequest> ParseDevSearchTarget(std::string_view target) {
    constexpr std::string_view Prefix = "/search?q=";
    constexpr std::string_view NumKey = "&num=";
    constexpr std::string_view StartKey = "&start=";
    if (!target.starts_with(Prefix))
        return std::nullopt;
    const std::string_view query = target.substr(Prefix.size());
    // The keyword may hold "&" (the program sends it raw), so the fixed tail is found from the end.
    const std::size_t numAt = query.rfind(NumKey);
    if (numAt == std::string_view::npos)
        return std::nullopt;
    // start is looked for only after the last "&num=", so an "&start=" inside the keyword is not
    // taken.
    const std::string_view tail = query.substr(numAt);
    const std::size_t startAt = tail.find(StartKey);
    if (startAt == std::string_view::npos)
        return std::nullopt;
    std::string_view startText = tail.substr(startAt + StartKey.size());
    // Any parameter after start is cut off.
    startText = startText.substr(0, startText.find('&'));
    // At most 12 digits, so start never exceeds 999999999999.
    if (startText.empty() || startText.size() > 12)
        return std::nullopt;
    TDevSearchRequest request;
    for (const char c : startText) {
        if (c < '0' || c > '9')
            return std::nullopt;
        request.start = request.start * 10 + (c - '0');
    }

    // q is "K" "F" (or "K" and a blank when no footprint was chosen); the footprint holds no
    // quote followed by a blank, so the last such pair ends the keyword.
    const std::string q = ReplaceAll(ReplaceAll(query.substr(0, numAt), "+", " "), "%22", "\"");
    const std::size_t keywordEnd = q.rfind("\" ");
    // keywordEnd 0 would make the opening quote also the closing one, so an empty keyword is
    // refused.
    if (q.empty() || q.front() != '"' || keywordEnd == std::string::npos || keywordEnd == 0)
        return std::nullopt;
    request.keyword = q.substr(1, keywordEnd - 1);
    std::string footprint = q.substr(keywordEnd + 2);
    // Without a footprint the rest is empty and stays so; a footprint lacking either quote is kept
    // as it stands.
    if (footprint.size() >= 2 && footprint.front() == '"' && footprint.back() == '"')
        footprint = footprint.substr(1, footprint.size() - 2);
    request.footprint = std::move(footprint);
    return request;
}

std::string DevResultPage(const TDevSearchRequest &request, std::string_view imagePrefix) {
    // start 250 gives page index 2; any start at or past 100 × DevResultPageCount gets the
    // no-results page.
    const long long pageIndex = request.start / 100;
    if (pageIndex >= DevResultPageCount)
        return DevNoResultsPage(request);
    return TPageWriter(request, imagePrefix).Page(static_cast<int>(pageIndex));
}

std::string DevNoResultsPage(const TDevSearchRequest &request) {
    // No image prefix, since the no-results page has no entries.
    return TPageWriter(request, {}).NoResults();
}

// Bytes below 32 are dropped, tabs and line breaks included, and bytes at or above 0x80 pass
// through: "Q&A <x>" gives "Q&amp;A &lt;x&gt;".
std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 32)
                escaped += c;
        }
    }
    return escaped;
}
