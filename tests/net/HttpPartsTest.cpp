// The client's parts that need no socket: URLs, redirect targets, cookies, the response reader.
#include "net/CookieStore.h"
#include "net/HttpClient.h"
#include "net/HttpResponseReader.h"
#include "net/HttpUrl.h"

#include <gtest/gtest.h>

namespace {

struct TUrlCase {
    std::string url;
    std::string host;
    int port;
    std::string target;
    std::string directory;
    std::string hostHeader;
};

// Each row is parsed and checked part by part. The path and query come back byte for byte, with no
// percent-decoding or re-encoding, so %22 and the space in "/x y" stay as they are. The scheme
// matches in any case, but the host keeps its case. The fragment and user info are dropped. The
// directory is the target up to and including its last slash, and it is "/" when the target has no
// slash beyond the first.
TEST(HttpUrlTest, SplitsWithoutEncoding) {
    const std::vector<TUrlCase> cases = {
        {"http://www.google.com/search?q=%22x%22+y&num=100", "www.google.com", 80,
         "/search?q=%22x%22+y&num=100", "/", "www.google.com"},
        {"HTTP://Host.Example:8080/a/b/c.php?x=/y#frag", "Host.Example", 8080, "/a/b/c.php?x=/y", "/a/b/",
         "Host.Example:8080"},
        {"http://h", "h", 80, "/", "/", "h"},
        {"http://h?q=1", "h", 80, "/?q=1", "/", "h"},
        {"http://h:80/dir/", "h", 80, "/dir/", "/dir/", "h"},
        {"http://user:pw@h:81/x y", "h", 81, "/x y", "/", "h:81"},
        {"gopher://h:70/", "h", 70, "/", "/", "h:70"},
        {"http://[::1]:8000/v", "::1", 8000, "/v", "/", "[::1]:8000"},
    };
    // Each expectation streams the input URL, so a failure names the row that broke.
    for (const TUrlCase &c : cases) {
        const THttpUrl url = ParseHttpUrl(c.url);
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.target, c.target) << c.url;
        EXPECT_EQ(url.directory, c.directory) << c.url;
        EXPECT_EQ(HostHeaderValue(url), c.hostHeader) << c.url;
    }
}

// Every input here must throw ENetError. The cases are: https even on port 80, any scheme but the
// accepted ones, a missing scheme, an empty host, an empty, zero, too large or non-digit port, CR
// LF inside the URL, a space in the host, and an unclosed IPv6 bracket.
TEST(HttpUrlTest, RefusesWhatCannotBeRequested) {
    for (const char *url : {"https://www.google.com/", "https://h:80/", "ftp://h/", "www.google.com/search",
                            "http:///x", "http://h:/", "http://h:0/", "http://h:65536/", "http://h:8a/",
                            "http://h/a\r\nX: y", "http://h x/", "http://[::1/"})
        EXPECT_THROW(ParseHttpUrl(url), ENetError) << url;
}

// Relative locations resolve against the base's directory "/a/" without removing dot segments, so
// "../up" stays in the path. A query-only location keeps the base path. A fragment is dropped. An
// empty location gives the base back unchanged.
TEST(HttpUrlTest, ResolvesRedirectTargets) {
    const THttpUrl base = ParseHttpUrl("http://h:81/a/b.php?q=1");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"next.php", "http://h:81/a/next.php"}, {"/root?x", "http://h:81/root?x"},
        {"../up", "http://h:81/a/../up"},       {"?other", "http://h:81/a/b.php?other"},
        {"http://o/p", "http://o:80/p"},        {"x#frag", "http://h:81/a/x"},
        {"", "http://h:81/a/b.php?q=1"},
    };
    for (const auto &[location, expected] : cases) {
        const THttpUrl url = ResolveRedirect(base, location);
        EXPECT_EQ(url.scheme + "://" + url.host + ":" + std::to_string(url.port) + url.target, expected)
            << location;
    }
    // A redirect to https is refused just as ParseHttpUrl refuses it.
    EXPECT_THROW(ResolveRedirect(base, "https://h/"), ENetError);
}

TEST(CookieStoreTest, MatchesDomainPathExpiryAndSecurity) {
    TCookieStore store;
    const std::time_t now = 1700000000;
    store.Store("a=1", "www.google.com", "/", now);
    store.Store("b=2; Domain=.google.com; Path=/search", "www.google.com", "/", now);
    store.Store("c=3; domain=other.com", "www.google.com", "/", now); // not the setter's domain
    // Inside the host's name, but no parent of it.
    for (const char *domain : {"ogle.com", "com", ".com", "w.google.com", "google"})
        store.Store(std::string("x=9; Domain=") + domain, "www.google.com", "/", now);
    store.Store("d=4; Max-Age=60", "www.google.com", "/", now);
    store.Store("e=5; secure", "www.google.com", "/", now);
    store.Store("f=; path=/", "www.google.com", "/", now);
    store.Store("noequals", "www.google.com", "/", now);
    EXPECT_EQ(store.CookieHeader("www.google.com", "/", now), "a=1; d=4");
    // The host is compared without regard to case, and the request path "/search/" lies under b's
    // Path "/search".
    EXPECT_EQ(store.CookieHeader("WWW.GOOGLE.COM", "/search/", now), "a=1; b=2; d=4");
    EXPECT_EQ(store.CookieHeader("news.google.com", "/search/", now), "b=2");
    // "d" was stored with Max-Age=60, so 61 seconds later it is no longer sent.
    EXPECT_EQ(store.CookieHeader("www.google.com", "/", now + 61), "a=1");
    // The same name from the same host replaces the value. "b" is then set again with an expires
    // date long before "now", which removes it even though this Domain has no leading dot.
    store.Store("a=replaced", "www.google.com", "/", now);
    store.Store("b=x; Domain=google.com; Path=/search; expires=Thu, 01-Jan-1970 00:00:01 GMT",
                "www.google.com", "/", now);
    EXPECT_EQ(store.CookieHeader("www.google.com", "/search/", now), "a=replaced");
}

// Each row sets one cookie in a fresh store and asks for a later request's header. Without Domain,
// only the setting host matches, with case ignored; a prefix, suffix or subdomain of it does not.
// With Domain, that domain and its subdomains match on a dot boundary. An empty or "." Domain
// counts as none, and a later non-empty Domain still applies. For a numeric address, Domain must
// name the whole address.
TEST(CookieStoreTest, GoesOnlyToItsHostOrDomain) {
    const struct {
        const char *setter;    // the host that set it
        const char *setCookie; // its header value
        const char *host;      // a later request's host
        bool sent;
    } cases[] = {
        // Without Domain: that host alone.
        {"www.example.com", "a=1", "www.example.com", true},
        {"www.example.com", "a=1", "WWW.Example.COM", true},
        {"www.example.com", "a=1", "www.example.com.attacker.example", false},
        {"www.example.com", "a=1", "xwww.example.com", false},
        {"www.example.com", "a=1", "news.www.example.com", false},
        {"www.example.com", "a=1", "example.com", false},
        // With Domain: that domain and its subdomains.
        {"www.example.com", "a=1; Domain=.example.com", "example.com", true},
        {"www.example.com", "a=1; Domain=.example.com", "news.example.com", true},
        {"www.example.com", "a=1; Domain=example.com", "a.b.example.com", true},
        {"www.example.com", "a=1; Domain=.example.com", "notexample.com", false},
        {"www.example.com", "a=1; Domain=.example.com", "example.com.attacker.example", false},
        {"www.example.com", "a=1; Domain=.example.com", "com", false},
        {"www.example.com", "a=1; Domain=www.example.com", "sub.www.example.com", true},
        // An empty Domain is no Domain: the cookie stays with its host alone.
        {"www.example.com", "a=1; Domain=", "www.example.com", true},
        {"www.example.com", "a=1; Domain=", "news.example.com", false},
        {"www.example.com", "a=1; Domain=.", "www.example.com", true},
        {"www.example.com", "a=1; Domain = ; Path=/", "www.example.com", true},
        {"www.example.com", "a=1; Domain", "www.example.com", true},
        {"www.example.com", "a=1; Domain=; Domain=.example.com", "news.example.com", true},
        // An address has no parent domains: a Domain can only name it whole.
        {"127.0.0.1", "a=1", "127.0.0.1", true},
        {"127.0.0.1", "a=1; Domain=0.0.1", "127.0.0.1", false},
        {"127.0.0.1", "a=1; Domain=0.0.1", "10.0.0.1", false},
        {"127.0.0.1", "a=1; Domain=127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "a=1", "1127.0.0.1", false},
    };
    for (const auto &c : cases) {
        TCookieStore store;
        // Time 0 is used for both storing and asking, so expiry plays no part. Path "/" makes only
        // the host decide.
        store.Store(c.setCookie, c.setter, "/", 0);
        EXPECT_EQ(store.CookieHeader(c.host, "/", 0), c.sent ? "a=1" : "")
            << c.setCookie << " set by " << c.setter << ", request to " << c.host;
    }
}

// The value is sent back as it was set. Quotes are kept, even unbalanced ones. Spaces around the
// value before ";" are trimmed. Every "=" after the first belongs to the value.
TEST(CookieStoreTest, ValueGoesBackAsItWasSet) {
    const std::pair<const char *, const char *> cases[] = {
        {"q=\"quoted val\"", "q=\"quoted val\""},   {"q=\"\"", "q=\"\""},   {"q=\"open", "q=\"open"},
        {"q= \"padded\" ; path=/", "q=\"padded\""}, {"q=a=b==", "q=a=b=="},
    };
    for (const auto &[setCookie, header] : cases) {
        TCookieStore store;
        store.Store(setCookie, "www.google.com", "/", 0);
        EXPECT_EQ(store.CookieHeader("www.google.com", "/", 0), header) << setCookie;
    }
}

// 1000 distinct names from one host must leave the store holding exactly TCookieStore::MaxCookies
// cookies. Which cookies are dropped is not checked here.
TEST(CookieStoreTest, StaysBounded) {
    TCookieStore store;
    for (int i = 0; i < 1000; ++i)
        store.Store(std::string("n").append(std::to_string(i)).append("=v"), "h", "/", 0);
    EXPECT_EQ(store.Size(), TCookieStore::MaxCookies);
}

// Three date forms must all give the same time: the comma form with a four-digit year, the dashed
// form with a full weekday and a two-digit year, and the asctime form with a space-padded day. A
// date without a time, an unknown month, free text or an empty string gives no value.
TEST(CookieStoreTest, ParsesTheCommonDateForms) {
    const std::time_t expected = 1086088447; // 2004-06-01 11:14:07 UTC
    for (const char *text :
         {"Tue, 01 Jun 2004 11:14:07 GMT", "Tuesday, 01-Jun-04 11:14:07 GMT", "Tue Jun  1 11:14:07 2004"})
        EXPECT_EQ(ParseCookieDate(text), expected) << text;
    for (const char *text : {"", "tomorrow", "Tue, 01 Jun 2004", "01 Foo 2004 11:14:07"})
        EXPECT_FALSE(ParseCookieDate(text).has_value()) << text;
}

// StatusCodeOf takes exactly the second space-separated word and requires it to be all digits. A
// double space leaves that word empty, so the result is -1. A missing word, a sign or a number too
// large also give -1.
TEST(HttpStatusTest, CodeIsTheSecondWord) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"HTTP/1.1 200 OK", 200},        {"HTTP/1.0 404", 404}, {"HTTP/1.1  200 OK", -1},
        {"HTTP/1.1 2x0 OK", -1},         {"HTTP/1.1", -1},      {"HTTP/1.1 -200 OK", -1},
        {"HTTP/1.1 99999999999 OK", -1},
    };
    for (const auto &[line, code] : cases)
        EXPECT_EQ(StatusCodeOf(line), code) << line;
}

// Hands out its bytes a few at a time, as a slow connection would.
class TTrickleSource final : public IByteSource {
public:
    // ReadSome returns 0 once every byte has been handed out, which is how the end of input shows
    // to the reader.
    TTrickleSource(std::string bytes, std::size_t step) : FBytes(std::move(bytes)), FStep(step) {}
    std::size_t ReadSome(char *buffer, std::size_t size) override {
        // n is the smallest of the caller's room, the step and the bytes left. For example, with
        // step 7, 10 bytes left and a 4096-byte buffer, n is 7; the next call gets the last 3.
        const std::size_t n = std::min({size, FStep, FBytes.size() - FAt});
        FBytes.copy(buffer, n, FAt);
        FAt += n;
        return n;
    }

private:
    std::string FBytes;
    std::size_t FStep;
    std::size_t FAt = 0;
};

// TCollect gathers the body bytes and writes the progress calls as text: "B" plus the expected
// count for WorkBegin and "E" for WorkEnd. Work calls leave no trace.
class TCollect final : public IBodySink {
public:
    void Write(const char *data, std::size_t size) override { body.append(data, size); }
    void WorkBegin(std::int64_t expected) override { events += "B" + std::to_string(expected); }
    void Work(std::int64_t) override {}
    void WorkEnd() override { events += "E"; }
    std::string body;
    std::string events;
};

// The same chunked response is fed 1, 2, 7 or 1000 bytes at a time, and the head, the body and the
// events must not change. The hex sizes 4, 5 and e (14) each give one begin/end pair, hence
// "B4EB5EB14E", and the final 0 chunk gives none. The CR LFs inside the 14-byte chunk are body
// data.
TEST(HttpResponseReaderTest, SameResultWhateverTheSegmentation) {
    const std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: a=b\r\n\r\n"
                                 "4\r\nWiki\r\n5\r\npedia\r\ne\r\n in\r\n\r\nchunks.\r\n0\r\n\r\n";
    for (const std::size_t step : {1u, 2u, 7u, 1000u}) {
        TTrickleSource source(response, step);
        THttpResponseReader reader(source);
        const THttpResponseHead head = reader.ReadHead();
        EXPECT_EQ(head.code, 200);
        // The header was sent as "Set-Cookie" but is found under its lower-case name.
        ASSERT_NE(head.Find("set-cookie"), nullptr);
        EXPECT_EQ(*head.Find("set-cookie"), "a=b");
        TCollect sink;
        reader.ReadBody(FramingOf(head), sink);
        EXPECT_EQ(sink.body, "Wikipedia in\r\n\r\nchunks.") << step;
        EXPECT_EQ(sink.events, "B4EB5EB14E") << step;
        // The reader must have consumed the response exactly, up to the final CR LF, with nothing
        // left buffered.
        EXPECT_FALSE(reader.HasBufferedBytes());
    }
}

TEST(HttpResponseReaderTest, LineLimitCountsBytesWithoutTheLineEnd) {
    // "X: " plus MaxLineLength - 3 bytes is a header line of exactly MaxLineLength bytes, and it
    // must be accepted. One more "v" must throw. Both steps are tried, so the limit holds whether
    // the line arrives one byte at a time or in a single read.
    const std::string atLimit = "X: " + std::string(THttpResponseReader::MaxLineLength - 3, 'v');
    for (const std::size_t step : {1u, 4096u}) {
        TTrickleSource good("HTTP/1.1 200 OK\r\n" + atLimit + "\r\n\r\n", step);
        THttpResponseReader goodReader(good);
        EXPECT_EQ(goodReader.ReadHead().headers.size(), 1u);
        TTrickleSource bad("HTTP/1.1 200 OK\r\n" + atLimit + "v\r\n\r\n", step);
        THttpResponseReader badReader(bad);
        EXPECT_THROW(badReader.ReadHead(), ENetError);
    }
}

} // namespace
