/*
 * Keeps cookies from Set-cookie header values in memory and builds the Cookie header for later
 * requests. Store splits one header value into its name=value pair and attributes, settles domain,
 * path and expiry, removes any cookie with the same name, domain and path, and appends the new
 * one, dropping the oldest at MaxCookies. CookieHeader erases expired cookies first, then picks
 * cookies by host or domain match and path prefix. ParseCookieDate reads an Expires date word by
 * word, in any order.
 */
#include "net/CookieStore.h"

#include "utils/TextUtils.h"

#include <algorithm>
#include <cstdint>

namespace {

// An address rather than a name: it has no parent domains.
bool IsIpAddress(std::string_view host) {
    // An IPv6 address holds a colon; an IPv4 address is only digits and dots.
    return host.find(':') != std::string_view::npos ||
           host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Domain-match (RFC 6265): host is domain itself, or a name that ends in "." + domain. Both are
// lower-case. A substring test would send www.example.com's cookies to www.example.com.evil.example.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (domain.empty())
        return false;
    if (host == domain)
        return true;
    return !IsIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits only, at most 18 of them, so the value always fits.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
    // Eighteen digits top out below 10^18, under the int64 maximum of about 9.2 * 10^18, so the
    // loop cannot overflow.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

int MonthIndex(std::string_view word) {
    static constexpr std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters count, so "Nov", "November" and "nov" all give index 10.
    if (word.size() < 3)
        return -1;
    const std::string lower = AsciiLower(word.substr(0, 3));
    for (int i = 0; i < 12; ++i)
        if (lower == months[i])
            return i;
    return -1;
}

bool ParseTime(std::string_view word, int &hour, int &minute, int &second) {
    if (word.size() != 8 || word[2] != ':' || word[5] != ':')
        return false;
    const auto h = ParseDigits(word.substr(0, 2));
    const auto m = ParseDigits(word.substr(3, 2));
    const auto s = ParseDigits(word.substr(6, 2));
    // A second of 60 is let through for a leap second.
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60)
        return false;
    hour = static_cast<int>(*h);
    minute = static_cast<int>(*m);
    second = static_cast<int>(*s);
    return true;
}

} // namespace

std::optional<std::time_t> ParseCookieDate(std::string_view text) {
    int day = -1, month = -1, year = -1, hour = -1, minute = 0, second = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find_first_of(" ,-\t", pos);
        const std::string_view word = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (word.empty())
            continue;
        // Only the first word of the form hh:mm:ss sets the time.
        if (hour < 0 && ParseTime(word, hour, minute, second))
            continue;
        if (const auto number = ParseDigits(word)) {
            // The first one- or two-digit number from 1 to 31 is the day, and a later two- or
            // four-digit number is the year. "Sun, 06 Nov 1994 08:49:37 GMT" gives day 6, year
            // 1994; asctime's "Sun Nov  6 08:49:37 1994" gives the same.
            if (day < 0 && word.size() <= 2 && *number >= 1 && *number <= 31)
                day = static_cast<int>(*number);
            else if (year < 0 && (word.size() == 2 || word.size() == 4))
                year = static_cast<int>(*number);
            continue;
        }
        if (month < 0) {
            const int index = MonthIndex(word);
            if (index >= 0)
                month = index;
        }
    }
    if (day < 0 || month < 0 || year < 0 || hour < 0)
        return std::nullopt;
    // Two-digit years: 0 to 69 mean 2000 to 2069, 70 to 99 mean 1970 to 1999, so "06-Nov-94" gives
    // 1994.
    if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC, so the local time zone does not enter the result.
    return timegm(&parts);
}

void TCookieStore::Store(std::string_view headerValue, const std::string &host, const std::string &directory,
                         std::time_t now) {
    // The text before the first ';' is the name=value pair; pos marks where the attributes begin,
    // or npos when there are none.
    std::size_t pos = headerValue.find(';');
    const std::string_view pair = headerValue.substr(0, pos);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return;
    TCookie cookie;
    cookie.name = std::string(TrimBlanks(pair.substr(0, equals)));
    // Sent back exactly as set, quotes included: servers read them as part of the value.
    cookie.value = std::string(TrimBlanks(pair.substr(equals + 1)));
    // A pair without '=' or with an empty name stores nothing.
    if (cookie.name.empty())
        return;
    // Without a valid Domain attribute the cookie belongs to the lower-cased request host only.
    cookie.domain = AsciiLower(host);
    cookie.path = directory;

    // Max-Age is kept apart and applied after the loop, so it wins over Expires whatever their
    // order.
    std::optional<std::time_t> maxAgeExpiry;
    while (pos != std::string_view::npos) {
        const std::size_t start = pos + 1;
        pos = headerValue.find(';', start);
        const std::string_view attribute =
            headerValue.substr(start, pos == std::string_view::npos ? headerValue.npos : pos - start);
        const auto eq = attribute.find('=');
        const std::string_view name = TrimBlanks(attribute.substr(0, eq));
        const std::string_view attributeValue =
            eq == std::string_view::npos ? "" : TrimBlanks(attribute.substr(eq + 1));
        if (EqualsNoCase(name, "secure")) {
            cookie.secure = true;
        } else if (EqualsNoCase(name, "path")) {
            if (!attributeValue.empty() && attributeValue.front() == '/')
                cookie.path = std::string(attributeValue);
        } else if (EqualsNoCase(name, "domain")) {
            std::string domain = AsciiLower(attributeValue);
            // ".example.com" becomes "example.com".
            if (!domain.empty() && domain.front() == '.')
                domain.erase(0, 1);
            // An empty Domain (or a lone dot) names no domain: the attribute is ignored, the
            // cookie stays with its host (RFC 6265).
            if (domain.empty())
                continue;
            // A server may widen a cookie to a parent domain of its own host, never to another one
            // (ample.com is no parent of www.example.com) nor to a bare top-level name.
            if (domain.find('.') == std::string::npos || !DomainMatches(cookie.domain, domain))
                return;
            cookie.domain = domain;
            cookie.hostOnly = false;
        } else if (EqualsNoCase(name, "expires")) {
            if (const auto when = ParseCookieDate(attributeValue))
                cookie.expires = *when;
        } else if (EqualsNoCase(name, "max-age")) {
            // "Max-Age=-5" yields now - 1, which deletes the cookie below. Positive values are
            // capped at 2^40 seconds so now + seconds cannot overflow. Values that are not digits
            // are ignored.
            const bool negative = !attributeValue.empty() && attributeValue.front() == '-';
            if (const auto seconds = ParseDigits(negative ? attributeValue.substr(1) : attributeValue))
                maxAgeExpiry =
                    negative ? now - 1
                             : now + static_cast<std::time_t>(std::min<std::int64_t>(*seconds, 1LL << 40));
        }
    }
    if (maxAgeExpiry)
        cookie.expires = maxAgeExpiry;

    // The old cookie is removed even when the new one has already expired, which is how a server
    // deletes a cookie.
    const auto same = std::find_if(FCookies.begin(), FCookies.end(), [&](const TCookie &c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    if (same != FCookies.end())
        FCookies.erase(same);
    if (cookie.expires && *cookie.expires <= now)
        return; // an expiry in the past deletes the cookie
    // Cookies are appended, so the front one is the oldest stored.
    if (FCookies.size() >= MaxCookies)
        FCookies.erase(FCookies.begin());
    FCookies.push_back(std::move(cookie));
}

std::string TCookieStore::CookieHeader(const std::string &host, const std::string &directory,
                                       std::time_t now) {
    std::erase_if(FCookies, [&](const TCookie &c) { return c.expires && *c.expires <= now; });
    const std::string lowerHost = AsciiLower(host);
    std::string header;
    for (const TCookie &cookie : FCookies) {
        if (cookie.secure || cookie.value.empty())
            continue;
        // A host-only cookie needs the exact host; a domain cookie also goes to subdomains, so a
        // cookie for "example.com" goes to "a.example.com".
        if (cookie.hostOnly ? lowerHost != cookie.domain : !DomainMatches(lowerHost, cookie.domain))
            continue;
        // A plain prefix test: path "/a" also matches directory "/ab/".
        if (directory.compare(0, cookie.path.size(), cookie.path) != 0)
            continue;
        if (!header.empty())
            header += "; ";
        header += cookie.name;
        header += '=';
        header += cookie.value;
    }
    return header;
}
