// The runner the tool tests stand on: what reaches the program, what comes back, and that a
// program which floods both streams, ignores its input or never ends cannot stall or kill a test.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <system_error>

namespace {

using namespace std::chrono_literals;

// A shell lets each case script its own exit status, streams, signals and input handling.
const std::string Shell = "/bin/sh";

TEST(RunProgram, PassesArgumentsInputAndEnvironmentAndKeepsTheStreamsApart) {
    const std::string big(1 << 20, 'x');
    // The explicit length keeps the NUL and the 0xff byte; "\xff" stops at the space, giving 5 + 1
    // + 1 + 5 = 12 bytes.
    const std::string binary("line\n\0\xff rest", 12);
    // The variable is set in this process so that one case sees it inherited and another sees it
    // replaced; it is removed after the cases.
    setenv("VELLMARK_RUN_TEST", "inherited", 1);
    const struct {
        const char *name;
        std::string program;
        std::vector<std::string> arguments;
        TRunOptions options;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"status and streams", Shell, {"-c", "printf out; printf err >&2; exit 3"}, {}, 3, "out", "err"},
        {"arguments reach it verbatim",
         Shell,
         {"-c", "printf '[%s]' \"$@\"", "sh", "a b", "$HOME", "*", ""},
         {},
         0,
         "[a b][$HOME][*][]",
         ""},
        {"no input is an ended one", Shell, {"-c", "cat; echo done"}, {}, 0, "done\n", ""},
        {"input, bytes as they are", "/bin/cat", {}, {.input = binary}, 0, binary, ""},
        // cat writes back while it is still being fed: both pipes fill unless served together.
        {"input and output at once", "/bin/cat", {}, {.input = big}, 0, big, ""},
        {"input it never reads", Shell, {"-c", "exit 4"}, {.input = big}, 4, "", ""},
        {"both streams flooded",
         Shell,
         {"-c", "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o"},
         {},
         0,
         std::string(1 << 20, 'o'),
         std::string(1 << 20, 'e')},
        {"extra environment wins",
         Shell,
         {"-c", "printf %s \"$VELLMARK_RUN_TEST\""},
         {.extraEnvironment = {"VELLMARK_RUN_TEST=extra"}},
         0,
         "extra",
         ""},
        {"inherited environment", Shell, {"-c", "printf %s \"$VELLMARK_RUN_TEST\""}, {}, 0, "inherited", ""},
        {"ended by a signal", Shell, {"-c", "printf before; kill -TERM $$"}, {}, -1, "before", ""},
        {"cannot start", "/nonexistent/program", {}, {}, -1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = RunProgram(c.program, c.arguments, c.options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // With the default 60 s timeout, none of these cases may reach it.
        EXPECT_FALSE(run.timedOut);
    }
    unsetenv("VELLMARK_RUN_TEST");
}

TEST(RunProgram, KillsAProgramThatOutlivesTheTimeout) {
    // exec makes sleep the very process that RunProgram kills by its pid.
    const TProgramRun run = RunProgram(Shell, {"-c", "printf started; exec sleep 60"}, {.timeout = 300ms});
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.status, -1);
    // Output written before the timeout is still returned.
    EXPECT_EQ(run.out, "started");
}

TEST(ChildProcess, EndsAProgramStillRunningWithItself) {
    pid_t pid = -1;
    {
        TChildProcess child(Shell, {"-c", "exec sleep 60"},
                            {.out = TStreamSetup::Null, .err = TStreamSetup::Null});
        pid = child.Pid();
        // Within 50 ms the sleeping program has not ended: no status, and not reaped.
        EXPECT_EQ(child.WaitForExit(50ms), std::nullopt);
        EXPECT_FALSE(child.Reaped());
    }
    // Killed and reaped: the pid is no child of ours any more.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    // ECHILD shows the destructor reaped the pid rather than leaving a zombie.
    EXPECT_EQ(errno, ECHILD);
    // A program that cannot be started makes the constructor throw.
    EXPECT_THROW(TChildProcess("/nonexistent/program", {}), std::system_error);
}

} // namespace
