/*
 * Parses the icon-png command's arguments and hands the conversion to WriteIconPng. Its error text
 * becomes exit status 1; bad usage exits with 2.
 */
#include "tools/IconPng.h"
#include "tools/ToolCommand.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int RunIconPng(const std::vector<std::string> &arguments) {
    int size = 0;
    if (arguments.size() == 3)
        size = std::atoi(arguments[1].c_str());
    // Comparing with to_string(size) refuses text that atoi reads loosely: 64px, 064 and +64 all
    // fail, as does any size outside 16 to 1024.
    if (arguments.size() != 3 || size < 16 || size > 1024 || arguments[1] != std::to_string(size)) {
        std::fprintf(stderr, "usage: vellmark-tool icon-png ICO SIZE OUT.png (SIZE from 16 to 1024)\n");
        return 2;
    }
    if (const std::optional<std::string> error = WriteIconPng(arguments[0], size, arguments[2])) {
        std::fprintf(stderr, "vellmark-tool icon-png: %s\n", error->c_str());
        return 1;
    }
    return 0;
}

const TToolCommandRegistration
    iconPngCommand({"icon-png", "ICO SIZE OUT.png",
                    "write an icon (main.ico) as a SIZE x SIZE PNG for a desktop's icon theme", RunIconPng});

} // namespace
