// vellmark-tool: the command-line companion for developers and resellers.
#include "tools/ToolCommand.h"
#include "tools/ToolInterrupt.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// A function-local static, built on first use, so registrations from other files' static
// initialisers can add to it whatever order those files start in.
std::vector<TToolCommand> &Registry() {
    static std::vector<TToolCommand> commands;
    return commands;
}

void PrintUsage(std::FILE *out) {
    std::fprintf(out, "usage: vellmark-tool COMMAND ARGUMENTS...\n\ncommands:\n");
    // The sort works on a copy, so the registry keeps registration order while help lists commands
    // by name.
    std::vector<TToolCommand> commands = ToolCommands();
    std::sort(commands.begin(), commands.end(),
              [](const TToolCommand &a, const TToolCommand &b) { return a.name < b.name; });
    for (const TToolCommand &command : commands)
        std::fprintf(out, "  %s %s\n      %s\n", command.name.c_str(), command.usage.c_str(),
                     command.summary.c_str());
}

} // namespace

TToolCommandRegistration::TToolCommandRegistration(TToolCommand command) {
    Registry().push_back(std::move(command));
}

const std::vector<TToolCommand> &ToolCommands() {
    return Registry();
}

int main(int argc, char **argv) {
    // With no command, usage goes to stderr with status 2; an explicit help request goes to stdout
    // with status 0.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string name = argv[1];
    const auto &commands = ToolCommands();
    // If two commands register the same name, the first one registered is found.
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const TToolCommand &c) { return c.name == name; });
    if (command == commands.end()) {
        std::fprintf(stderr, "vellmark-tool: unknown command '%s'\n\n", name.c_str());
        PrintUsage(stderr);
        return 2;
    }
    try {
        // The command gets only the arguments after its name; any std::exception it throws reaches
        // the catch below and exits with status 1.
        const int status = command->run(std::vector<std::string>(argv + 2, argv + argc));
        // Stopped by a signal, as a shell expects to see it, once the command has cleaned up.
        return InterruptSignal() != 0 ? 128 + InterruptSignal() : status;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "vellmark-tool %s: %s\n", name.c_str(), error.what());
        return 1;
    }
}
