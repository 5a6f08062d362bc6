// vellmark-tool news: the program's news requests for the brand of a settings file, made with the
// same tier row, values and client profile, printed so a reseller can check the service.
#include "branding/BrandingSettings.h"
#include "branding/NewsTiers.h"
#include "branding/SettingsFile.h"
#include "net/HttpClient.h"
#include "news/NewsClient.h"
#include "platform/Clock.h"
#include "tools/ToolCommand.h"
#include "utils/LineEscape.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *Usage = "usage: vellmark-tool news FILE list | last | details ID\n";

int Fail(const std::string &message) {
    std::fprintf(stderr, "vellmark-tool news: %s\n", message.c_str());
    return 1;
}

bool WriteOut(const std::string &out) {
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
}

// The brand's values as the program loads them; empty (after saying why) when there are none.
std::optional<TBrandingValues> ReadValues(const std::string &path) {
    const auto settings = ReadSettingsContainer(path);
    if (!settings) {
        Fail("no such file: " + path);
        return std::nullopt;
    }
    if (!ContainerDecrypted(settings->Outcome)) {
        Fail(path + ": " + DescribeOutcome(settings->Outcome));
        return std::nullopt;
    }
    if (settings->Outcome != TContainerOutcome::Ok)
        std::fprintf(stderr, "vellmark-tool news: warning: %s: %s\n", path.c_str(),
                     DescribeOutcome(settings->Outcome));
    return ReadBrandingSettings(settings->Text).Values;
}

// What the program would show goes out exactly as it reads, so scripts can compare it.
int Finish(const TNewsResult &result, const std::string &out) {
    if (!result.Message.empty()) {
        std::fprintf(stderr, "%s\n", result.Message.c_str());
        return 1;
    }
    if (!result.Ok)
        return Fail("the request failed; the program shows no message for this reply");
    if (!WriteOut(out))
        return Fail("cannot write the output");
    return 0;
}

int RunNews(const std::vector<std::string> &arguments) {
    const bool details = arguments.size() == 3 && arguments[1] == "details";
    if (!details && (arguments.size() != 2 || (arguments[1] != "list" && arguments[1] != "last"))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const auto values = ReadValues(arguments[0]);
    if (!values)
        return 1;
    const TNewsTierRow *row = FindNewsTierRow(values->BranderType);
    if (!row || row->Code.empty())
        return Fail("BranderType \"" + EscapeForLine(values->BranderType) + "\" makes no news request");
    const std::optional<TNewsRequest> request = NewsRequestFor(*values);
    if (!request)
        return Fail("BranderType \"" + EscapeForLine(values->BranderType) +
                    "\" has no publisher id: no news request");

    // IdHTTP1's profile: the system clock for the form boundary, the default connect time-out and
    // its time limits.
    THttpClient client(SystemClock());
    LimitLikeGeneralClient(client);
    std::string out;
    if (arguments[1] == "list") {
        TNewsList list;
        const TNewsResult result = GetNewsList(client, *request, list);
        for (const std::string &record : list)
            out += EscapeForLine(record) + "\n";
        return Finish(result, out);
    }
    if (arguments[1] == "last") {
        std::string newsId;
        std::string title;
        const TNewsResult result = GetLastNewsCode(client, *request, false, newsId, title);
        out = "id=" + EscapeForLine(newsId) + "\ntitle=" + EscapeForLine(title) + "\n";
        return Finish(result, out);
    }
    const TNewsResult result = GetNewsDetails(client, *request, arguments[2], out);
    return Finish(result, out);
}

const TToolCommandRegistration
    newsCommand({"news", "FILE list | last | details ID",
                 "ask the news service of FILE's brand as the program does; print the records, the newest "
                 "message or the decoded document",
                 &RunNews});

} // namespace
