// vellmark-devserver: the search engine, the news service and the update server of the program on
// one loopback port, so the whole program runs on a machine without internet and the tests can
// drive it end to end.
#include "platform/BuildConfig.h"
#include "tools/DevNews.h"
#include "tools/DevSearchPages.h"
#include "utils/FilePaths.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <pthread.h>
#include <sys/socket.h>

namespace {

// Name of the search session cookie: ServeSearch sets it on the first result page a client gets
// without a known one, and refuses any later page (start above 0) that does not send it back.
constexpr const char *CookieName = "VMSID";
// Route prefix for the package files; Route appends a name pattern to it, so the regular
// expression there only allows names directly inside this folder.
constexpr const char *UpdateFolderPath = "/liveupdate/vellmark/";
// Route registers this exact path before the folder pattern, which would also match it, so the
// offer or the served mainappupdate.inf comes from its own handler.
constexpr const char *UpdateFilePath = "/liveupdate/vellmark/mainappupdate.inf";
// Used for the result pages and the 503 page of the "fail" keyword.
constexpr const char *HtmlType = "text/html; charset=ISO-8859-1";

// Defaults for a bare run: port 0 makes main take any free port, and maxRequests also sizes the
// search session set in main.
struct TOptions {
    int port = 0;
    long idleSeconds = 600;
    long maxRequests = 10000;
    TDevNewsAccount account{"vellmark-demo", "VMDEMO", "BM"};
    std::string newsDir = VELLMARK_DEMO_NEWS_DIR;
    std::string imagePrefix = BuildConfig::ImageSearchPrefix;
    std::string updateVersion = "2.1";
    std::string updateDir; // a folder made by make-update: served instead of the bare offer
    bool quiet = false;
};

// The defaults printed here come from the same build values TOptions uses, so the help text cannot
// disagree with them.
void PrintUsage(std::FILE *out) {
    std::fprintf(out,
                 "usage: vellmark-devserver [OPTIONS]\n"
                 "Plays the search engine, news service and update server on 127.0.0.1.\n\n"
                 "  --port N            port to listen on (default: a free one)\n"
                 "  --idle-seconds N    stop after N seconds without a request (default 600)\n"
                 "  --max-requests N    stop after serving N requests (default 10000)\n"
                 "  --publisher ID      publisher id the news service expects (default vellmark-demo)\n"
                 "  --product CODE      product code the news service expects (default VMDEMO)\n"
                 "  --tier CODE         tier code the news service expects: BM, BP or BG (default BM)\n"
                 "  --news-dir DIR      folder of the news items (default %s)\n"
                 "  --image-prefix P    start of image-search links (default %s)\n"
                 "  --update-version V  version in mainappupdate.inf (default 2.1)\n"
                 "  --update-dir DIR    serve the update folder from DIR (mainappupdate.inf and the\n"
                 "                      package, as vellmark-tool make-update writes them) instead\n"
                 "                      of an unsigned offer of --update-version\n"
                 "  --quiet             no line per request on stderr\n\n"
                 "Search keywords \"empty\" (no results) and \"fail\" (503 from the second page) show\n"
                 "the program's handling of those cases.\n",
                 VELLMARK_DEMO_NEWS_DIR, BuildConfig::ImageSearchPrefix);
}

// Takes plain digits only, with no sign or blanks, so "-1" and " 5" are rejected; leading zeros
// are read, "007" gives 7. At most 9 digits keeps the value below 10^9, so it cannot overflow a
// long even where long has 32 bits.
std::optional<long> ParseNumber(const std::string &text, long minimum, long maximum) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// "2", "2.1", "10.05": what the update check reads as a number with a point.
bool IsVersionText(const std::string &text) {
    // With no point the fraction is taken as "1", so "2" passes as a whole number. "2." leaves an
    // empty fraction and "2.1.3" leaves "1.3", and ParseNumber rejects both.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "1" : text.substr(point + 1);
    // The size check rejects zero-padded whole parts that ParseNumber accepts: "00009.1" reads as
    // 9 but has 5 digits.
    return ParseNumber(whole, 0, 9999) && ParseNumber(fraction, 0, 99999999) && whole.size() <= 4;
}

// Fills options from the command line; false (after a message) when it cannot be read.
bool ParseOptions(int argc, char **argv, TOptions &options, bool &help) {
    // --help ends the scan at once, so options after it are not checked; options before it have
    // already been checked and stored.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            help = true;
            return true;
        }
        if (name == "--quiet") {
            options.quiet = true;
            continue;
        }
        // The options that take a value; any other name, including a stray argument without
        // dashes, is refused before a value is read.
        static const std::unordered_set<std::string> Known = {
            "--port", "--idle-seconds", "--max-requests", "--publisher",      "--product",
            "--tier", "--news-dir",     "--image-prefix", "--update-version", "--update-dir"};
        if (Known.count(name) == 0) {
            std::fprintf(stderr, "vellmark-devserver: unknown option %s (see --help)\n", name.c_str());
            return false;
        }
        // A value-taking option as the last argument has nothing after it and fails here instead
        // of reading past argv.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vellmark-devserver: %s needs a value (see --help)\n", name.c_str());
            return false;
        }
        const std::string value = argv[++i];
        // Checks the value against the option's range, then casts it to the field's own type (int
        // for the port, long for the rest); the range check comes first, so the cast cannot
        // truncate.
        auto number = [&](long minimum, long maximum, auto &target) {
            const std::optional<long> parsed = ParseNumber(value, minimum, maximum);
            if (!parsed) {
                std::fprintf(stderr, "vellmark-devserver: %s wants a number from %ld to %ld, not '%s'\n",
                             name.c_str(), minimum, maximum, value.c_str());
                return false;
            }
            target = static_cast<std::remove_reference_t<decltype(target)>>(*parsed);
            return true;
        };
        bool ok = true;
        if (name == "--port")
            ok = number(0, 65535, options.port);
        else if (name == "--idle-seconds")
            ok = number(1, 86400, options.idleSeconds);
        else if (name == "--max-requests")
            ok = number(1, 100000000, options.maxRequests);
        else if (name == "--publisher")
            options.account.publisherId = value;
        else if (name == "--product")
            options.account.productCode = value;
        else if (name == "--tier")
            options.account.tierCode = value;
        else if (name == "--news-dir")
            options.newsDir = value;
        else if (name == "--image-prefix")
            options.imagePrefix = value;
        else if (name == "--update-dir")
            options.updateDir = value;
        else {
            // Only --update-version reaches this branch, as it is the one Known name left. The
            // value is stored even when invalid, but the false result below ends parsing and main
            // exits with 2.
            ok = IsVersionText(value);
            if (!ok)
                std::fprintf(stderr,
                             "vellmark-devserver: --update-version wants a version such as 2.1, not '%s'\n",
                             value.c_str());
            options.updateVersion = value;
        }
        // Parsing stops at the first bad option, so only one error is reported.
        if (!ok)
            return false;
    }
    return true;
}

// The value of one cookie in a Cookie header ("a=1; b=2"); empty when it is not there.
std::string CookieValue(std::string_view header, std::string_view name) {
    // Splits at each ';', trims the pair and compares the text before its first '='. For "a=1;
    // VMSID=dev3x17" this returns "dev3x17". Pairs without '=' are skipped, and with a repeated
    // name the first one wins.
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        const std::string_view pair = TrimBlanks(header.substr(0, end));
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
        if (end == std::string_view::npos)
            break;
        header.remove_prefix(end + 1);
    }
    return {};
}

// The search engine's session: a cookie on the first page a client gets, required on the pages
// after it, as the real engine's result pages behave for a client that drops cookies.
class TSearchSessions final {
public:
    // The cap bounds the set's memory. main passes the request bound, and each issue is made while
    // serving a request the bound admitted, so the set fills no faster than requests are counted.
    explicit TSearchSessions(std::size_t maxSessions) : FMaxSessions(maxSessions) {}

    // Called from the server's worker threads at the same time, hence the lock. An absent cookie
    // arrives as an empty string, and that is never issued, since issued values start with "dev".
    bool Known(const std::string &value) {
        std::lock_guard lock(FMutex);
        return FIssued.count(value) != 0;
    }
    // The counter grows on every call, so two values issued in one run never repeat, even within
    // the same second. Values issued once the cap is full are still handed out but not remembered,
    // so their next page would get 400.
    std::string Issue() {
        std::lock_guard lock(FMutex);
        std::string value = "dev" + std::to_string(++FCounter) + "x" + std::to_string(std::time(nullptr));
        if (FIssued.size() < FMaxSessions)
            FIssued.insert(value);
        return value;
    }

private:
    std::mutex FMutex;
    std::size_t FMaxSessions;
    unsigned long FCounter = 0;
    std::unordered_set<std::string> FIssued;
};

// The steps run in this order: parse the target, check or issue the session, then apply the
// keyword cases. So "fail" and "empty" also need the cookie on later pages.
void ServeSearch(const TOptions &options, TSearchSessions &sessions, const httplib::Request &request,
                 httplib::Response &response) {
    const std::optional<TDevSearchRequest> search = ParseDevSearchTarget(request.target);
    if (!search) {
        response.status = 400;
        response.set_content("vellmark-devserver: a result-page request reads "
                             "/search?q=%22KEYWORD%22+%22FOOTPRINT%22&num=100&start=N\n",
                             "text/plain");
        return;
    }
    // Only a first page (start 0) may arrive without a known session. It gets a new one, and the
    // page itself is still served in this same response.
    if (!sessions.Known(CookieValue(request.get_header_value("Cookie"), CookieName))) {
        if (search->start > 0) {
            response.status = 400;
            response.set_content(std::string("vellmark-devserver: the ") + CookieName +
                                     " cookie set with the first result page did not come back with this "
                                     "request; the client must send its cookies on every later page\n",
                                 "text/plain");
            return;
        }
        response.set_header("Set-Cookie",
                            std::string(CookieName) + "=" + sessions.Issue() + "; path=/; HttpOnly");
    }
    // Lower-casing makes "FAIL" and "Empty" behave like "fail" and "empty".
    const std::string keyword = AsciiLower(search->keyword);
    // The first page of "fail" is served normally with results; only the pages after it fail,
    // which lets the program see a search break partway through.
    if (keyword == "fail" && search->start > 0) {
        response.status = 503;
        response.set_content("<html><body><h1>503 Service Unavailable</h1></body></html>\n", HtmlType);
        return;
    }
    response.set_content(keyword == "empty" ? DevNoResultsPage(*search)
                                            : DevResultPage(*search, options.imagePrefix),
                         HtmlType);
}

// Gathers the text fields of a multipart form, at most 16 fields of up to 4096 bytes each, and
// passes them with the script name matched by the route to DevNewsReply. Any other body, a file
// part or a broken limit leaves the field list empty.
void ServeNews(const TDevNewsStore &store, const TOptions &options, const httplib::Request &request,
               httplib::Response &response, const httplib::ContentReader &reader) {
    constexpr std::size_t MaxFields = 16;
    constexpr std::size_t MaxValueBytes = 4096;
    std::vector<std::pair<std::string, std::string>> fields;
    bool readable = false;
    if (request.is_multipart_form_data()) {
        bool fileParts = false;
        readable = reader(
            [&](const httplib::MultipartFormData &part) {
                // A file part is remembered rather than refused here, and the whole form is then
                // dropped once reading ends.
                fileParts = fileParts || !part.filename.empty();
                // Returning false stops the reader, which makes reader() return false; the
                // collected fields are then cleared.
                if (fields.size() == MaxFields)
                    return false;
                fields.emplace_back(part.name, std::string());
                return true;
            },
            [&](const char *data, std::size_t length) {
                // Data with no part header before it, or a value growing past 4096 bytes, also
                // ends reading as unreadable.
                if (fields.empty() || fields.back().second.size() + length > MaxValueBytes)
                    return false;
                fields.back().second.append(data, length);
                return true;
            });
        // The program sends text fields only.
        readable = readable && !fileParts;
    } else {
        // A non-multipart body is read and thrown away. readable stays false, so DevNewsReply gets
        // no fields.
        reader([](const char *, std::size_t) { return true; });
    }
    if (!readable)
        fields.clear();
    response.status = 200;
    response.set_content(DevNewsReply(store, options.account, request.matches[1].str(), fields), "text/html");
}

// A file of the update folder, read afresh for each request so a package made again is served.
void ServeUpdateFile(const TOptions &options, const std::string &name, httplib::Response &response) {
    // 600 MiB, passed to ReadFileBytes as the most it reads for one file.
    constexpr std::size_t MaxServedBytes = 600u << 20;
    // The route's pattern keeps slashes out of name and forbids a leading dot, so the path names
    // an entry directly inside updateDir.
    const std::string path = options.updateDir + "/" + name;
    // Without --update-dir every package name is 404; the mainappupdate.inf route answers that
    // case with its own offer instead.
    if (options.updateDir.empty() || !IsRegularFile(path)) {
        response.status = 404;
        return;
    }
    try {
        response.set_content(ReadFileBytes(path, MaxServedBytes), "application/octet-stream");
    } catch (const EFileError &) {
        response.status = 500;
    }
}

// Requests seen and the time of the last one, for the request bound and the idle stop.
class TActivity final {
public:
    // Touching at construction makes the idle time count from start-up, not from the first
    // request.
    explicit TActivity(long maxRequests) : FMaxRequests(maxRequests) { Touch(); }

    // False once the request bound is passed.
    bool CountRequest() {
        // The counter grows even past the bound, so with maxRequests 3 requests 1 to 3 return
        // true, the 4th returns false, and LimitPassed turns true for Watch.
        Touch();
        return ++FRequests <= FMaxRequests;
    }
    bool LimitPassed() const { return FRequests > FMaxRequests; }
    // The time is stored as a raw tick count in an atomic so the worker threads and the watcher
    // thread can share it without a lock; Idle rebuilds a duration from it.
    void Touch() { FLast = std::chrono::steady_clock::now().time_since_epoch().count(); }
    std::chrono::steady_clock::duration Idle() const {
        return std::chrono::steady_clock::now().time_since_epoch() -
               std::chrono::steady_clock::duration(FLast.load());
    }

private:
    long FMaxRequests;
    std::atomic<long> FRequests{0};
    std::atomic<std::chrono::steady_clock::rep> FLast{0};
};

void Route(httplib::Server &server, const TOptions &options, const TDevNewsStore &news,
           TSearchSessions &sessions, TActivity &activity) {
    // Runs before route matching, so every request counts against the bound, even unknown paths.
    // Over the bound it answers 503 itself, and Watch then stops the server.
    server.set_pre_routing_handler([&activity](const httplib::Request &, httplib::Response &response) {
        if (activity.CountRequest())
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 503;
        response.set_content("vellmark-devserver: request limit reached; stopping\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get("/search", [&](const httplib::Request &request, httplib::Response &response) {
        ServeSearch(options, sessions, request, response);
    });
    // The capture group yields the script name that ServeNews passes on as request.matches[1]. The
    // reader form of the handler lets ServeNews read the body itself, part by part.
    server.Post(
        "/news/(getlastnews\\.php|getnewsdetails\\.php)",
        [&](const httplib::Request &request, httplib::Response &response,
            const httplib::ContentReader &reader) { ServeNews(news, options, request, response, reader); });
    server.Get(UpdateFilePath, [&](const httplib::Request &, httplib::Response &response) {
        // With no update folder the offer is built from --update-version, with CRLF line ends in
        // the INI layout the update check reads.
        if (options.updateDir.empty())
            response.set_content(
                "[APPLICATION]\r\nName=Vellmark\r\nVersion=" + options.updateVersion + "\r\n", "text/plain");
        else
            ServeUpdateFile(options, "mainappupdate.inf", response);
    });
    // The first character excludes '.' and '-', so names such as "..", hidden files and
    // option-like names never match.
    server.Get(std::string(UpdateFolderPath) + "([A-Za-z0-9_][A-Za-z0-9._-]*)",
               [&](const httplib::Request &request, httplib::Response &response) {
                   ServeUpdateFile(options, request.matches[1].str(), response);
               });
    // Only empty bodies are filled, so texts set by handlers, such as the search 400 and the limit
    // 503, reach the client unchanged.
    server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            response.set_content(response.status == 404 ? "404 Not Found\n"
                                                        : std::to_string(response.status) + "\n",
                                 "text/plain");
    });
    // Touching again once a request is done makes the idle time run from the end of the last
    // request, not from its start.
    server.set_logger(
        [&options, &activity](const httplib::Request &request, const httplib::Response &response) {
            activity.Touch();
            if (!options.quiet)
                std::fprintf(stderr, "devserver: %s %s -> %d\n", request.method.c_str(),
                             request.target.c_str(), response.status);
        });
}

// Waits for SIGINT or SIGTERM, the idle time or the request bound, then stops the server. The
// signals are blocked in every thread, so they arrive here and nowhere else.
void Watch(httplib::Server &server, const TOptions &options, const TActivity &activity,
           const std::atomic<bool> &listenEnded, const sigset_t &signals) {
    // A stop before the accept loop runs would be lost.
    while (!server.is_running() && !listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // 200 ms between checks, so the idle time and the request bound are looked at about five times
    // a second even when no signal comes.
    const timespec step{0, 200 * 1000 * 1000};
    // The loop also ends when listen_after_bind returns by itself, for example when the accept
    // loop fails, and main sets listenEnded.
    while (!listenEnded) {
        // The signals are blocked in all threads, so sigtimedwait takes them here; a timeout gives
        // -1, which matches neither signal.
        const int signal = sigtimedwait(&signals, nullptr, &step);
        const char *reason = nullptr;
        if (signal == SIGINT || signal == SIGTERM)
            reason = signal == SIGINT ? "SIGINT" : "SIGTERM";
        else if (activity.LimitPassed())
            reason = "request limit reached";
        else if (activity.Idle() > std::chrono::seconds(options.idleSeconds))
            reason = "idle time over";
        if (reason) {
            std::fprintf(stderr, "vellmark-devserver: stopping (%s)\n", reason);
            // Makes listen_after_bind in main return, and main then joins this thread.
            server.stop();
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    TOptions options;
    bool help = false;
    // Exit code 2 marks a command-line error, 1 a listen failure.
    if (!ParseOptions(argc, argv, options, help))
        return 2;
    if (help) {
        PrintUsage(stdout);
        return 0;
    }

    std::vector<std::string> warnings;
    // A news folder that loads with warnings still starts the server; the warnings are only
    // printed.
    const TDevNewsStore news = TDevNewsStore::LoadFolder(options.newsDir, warnings);
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "vellmark-devserver: news: %s\n", warning.c_str());

    // Before any thread starts, so the server's threads inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server or watcher thread is made, as a thread created later takes the
    // mask of the thread that creates it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Ignored so that a client closing its connection mid-reply makes the write fail instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    // The library's default adds SO_REUSEPORT, which lets a second devserver share a fixed port
    // and split the requests of one program between two servers; a taken port must be refused.
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        // SO_REUSEADDR alone still lets the port be bound again soon after an earlier server
        // closed it.
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Request bodies above 64 KiB, far more than the news form's 16 fields of 4 KiB need, are
    // refused by the library.
    server.set_payload_max_length(64 * 1024);
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(5);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    // Sized by the request bound, so the session set can remember a session for every request the
    // bound admits.
    TSearchSessions sessions(static_cast<std::size_t>(options.maxRequests));
    TActivity activity(options.maxRequests);
    Route(server, options, news, sessions, activity);

    int port = options.port;
    // bind_to_any_port returns the port it chose, or -1 when it fails, hence the check for port <=
    // 0 below.
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        // Prints the asked-for port, which is 0 when any free port was wanted.
        std::fprintf(stderr, "vellmark-devserver: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // A caller learns the chosen port from this line; the flush sends it at once when stdout is a
    // pipe and not a terminal.
    std::printf("listening on http://127.0.0.1:%d/\n", port);
    std::fflush(stdout);

    std::atomic<bool> listenEnded{false};
    // The watcher starts after binding, and Watch waits for the accept loop to run before it may
    // call stop.
    std::thread watcher([&] { Watch(server, options, activity, listenEnded, signals); });
    const bool listened = server.listen_after_bind();
    // Set only after listening ends, whether by stop or by failure, so the watcher leaves its loop
    // and the join below does not hang.
    listenEnded = true;
    watcher.join();
    // A stop by signal, idle time or request bound counts as success.
    return listened ? 0 : 1;
}
