// vellmark-tool extract: what the search would take out of a saved result page, for when the
// engine's markup changes.
#include "platform/BuildConfig.h"
#include "search/PageFile.h"
#include "search/ResultExtraction.h"
#include "tools/ToolCommand.h"
#include "utils/WorkBuffer.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

int RunExtract(const std::vector<std::string> &arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: vellmark-tool extract PAGEFILE\n");
        return 2;
    }
    TWorkBuffer page(ReadPageFile(arguments[0]));

    // Written as the scan goes (stdout is buffered): a list held whole would add a third of the
    // page to the memory the page itself takes.
    const auto put = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
    ScanResultPage(page, BuildConfig::ImageSearchPrefix, [&](const TCandidate &candidate) {
        put(candidate.link);
        put("\t");
        put(candidate.title);
        put("\t");
        put(ExtractDomain(candidate.link));
        put("\n");
    });
    put(HasNextPage(page) ? "next: yes\n" : "next: no\n");

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vellmark-tool extract: cannot write the output\n");
        return 1;
    }
    return 0;
}

const TToolCommandRegistration registration({"extract", "PAGEFILE",
                                             "List the results the search takes from a saved result page "
                                             "(link, title, domain), then whether it has a next page",
                                             RunExtract});

} // namespace
