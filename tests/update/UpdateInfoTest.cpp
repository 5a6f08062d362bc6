// Reading the update information file and comparing its version with the program's.
#include "update/UpdateInfo.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::string_literals;

TEST(UpdateInfo, DecimalNumbersAreStrict) {
    const struct {
        // A number is an optional sign, then digits, then optionally a point followed by at least
        // one digit. Blanks are allowed only around it. So "2." and ".5" fail, and so do
        // exponents, hex, inf, nan, and a sign apart from its digits.
        std::string text;
        std::optional<float> number;
    } cases[] = {
        {"2.0", 2.0f},
        {"2.1", 2.1f},
        {"10", 10.0f},
        {" 2.1", 2.1f},
        {"2.1\t ", 2.1f},
        {"+2.5", 2.5f},
        {"-1", -1.0f},
        {"007.50", 7.5f},
        {"2,1", std::nullopt},
        {"2.1abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"2.", std::nullopt},
        {".5", std::nullopt},
        {"1e2", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"2..1", std::nullopt},
        {"2.1.3", std::nullopt},
        {"- 1", std::nullopt},
        {"1 2", std::nullopt},
        {"+-1", std::nullopt},
        {"v2", std::nullopt},
        // Beyond a 32-bit float's range: not a number, rather than an infinity or a wrapped value.
        {"1" + std::string(50, '0'), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(ParseDecimalFloat(c.text), c.number);
    }
    EXPECT_EQ(ParseDecimalDouble("1" + std::string(50, '0')), 1e50);
    // As a double, 2.0000001 stays distinct from 2.0, unlike the float comparison used for
    // versions.
    EXPECT_EQ(ParseDecimalDouble("2.0000001"), 2.0000001);
    EXPECT_EQ(ParseDecimalDouble("2,0"), std::nullopt);
}

TEST(UpdateInfo, ServerVersionIsComparedAsA32BitNumber) {
    const struct {
        const char *remote;
        bool newer;
    } cases[] = {
        {"2.0", false},
        {"2.1", true},
        {"2.05", true},
        {"10", true},
        {"1.9", false},
        {"2.10", true},
        {"2.00", false},
        {" 2.1 ", true},
        // The nearest float to 2.0000001 is 2.0; to 2.0000002 it is the next float above 2.
        {"2.0000001", false},
        {"2.0000002", true},
        {"", false},
        {"abc", false},
        {"2,1", false},
        {"2.1abc", false},
        {"-3", false},
        {"99999999999999999999999999999999999999999", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(IsNewerVersion(c.remote), c.newer);
        // The one-argument form compares with the program's version. Checking it against "2.0" in
        // the same loop pins that version at 2.0.
        EXPECT_EQ(IsNewerVersion(c.remote, "2.0"), c.newer);
    }
    // Numeric, not textual: 2.10 is below 2.9.
    EXPECT_FALSE(IsNewerVersion("2.10", "2.9"));
    EXPECT_TRUE(IsNewerVersion("2.9", "2.10"));
    EXPECT_EQ(RemoteVersionNumber("2.1"), 2.1f);
    // Text that does not parse counts as 0.
    EXPECT_EQ(RemoteVersionNumber("junk"), 0.0f);
    EXPECT_EQ(CurrentVersionNumber(AppVersion), 2.0);
}

TEST(UpdateInfo, ReadsNameAndVersionOfTheApplicationSection) {
    const struct {
        const char *name;
        std::string data;
        std::string appName;
        std::string version;
    } cases[] = {
        {"plain", "[APPLICATION]\r\nName=Vellmark\r\nVersion=2.1\r\n", "Vellmark", "2.1"},
        {"other case", "[application]\nversion=2.5\nNAME=v\n", "v", "2.5"},
        {"text as written", "[APPLICATION]\nVersion=2.10\n", "", "2.10"},
        {"blanks around", "[APPLICATION]\nVersion =  2.1 \t\nName\t= a b \n", "a b", "2.1"},
        {"no version key", "[APPLICATION]\nName=Vellmark\n", "Vellmark", ""},
        {"no section", "Name=Vellmark\nVersion=3\n", "", ""},
        {"other section", "[OTHER]\nVersion=9\n[APPLICATION]\nName=a\n", "a", ""},
        {"first value counts", "[APPLICATION]\nVersion=2.1\nVersion=9\n[Application]\nVersion=8\n", "",
         "2.1"},
        {"indented line is its own key", "[APPLICATION]\nName=a\n   Version=2.1\n", "a", "2.1"},
        {"indented section", "  [APPLICATION]\n\tVersion=2.2", "", "2.2"},
        {"CR line ends", "[APPLICATION]\rName=a\rVersion=2.3\r", "a", "2.3"},
        {"LF CR read as two line ends", "[APPLICATION]\n\rVersion=2.3\n\r", "", "2.3"},
        {"byte order mark", "\xEF\xBB\xBF[APPLICATION]\nVersion=2.4\n", "", "2.4"},
        {"comments", "; note\n[APPLICATION]\n# Version=9\nVersion=2.1 ; newest\n", "", "2.1"},
        {"reading stops at NUL", "[APPLICATION]\nName=a\n\0Version=3\n"s, "a", ""},
        {"lines without a value", "[APPLICATION]\ngarbage\n[broken\nVersion=2.6\n", "", "2.6"},
        {"overlong line left out", "[APPLICATION]\nVersion=2.1" + std::string(300, ' ') + "\n", "", ""},
        // Cut into pieces, this line would end in a line of its own "Version=9.9".
        {"overlong line not split", "[APPLICATION]\nName=" + std::string(194, 'x') + "Version=9.9\n", "", ""},
        {"long value that fits", "[APPLICATION]\nName=" + std::string(150, 'n') + "\nVersion=2.1\n",
         std::string(150, 'n'), "2.1"},
        {"empty", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TUpdateInfo info = ParseUpdateInfo(c.data);
        EXPECT_EQ(info.Name, c.appName);
        EXPECT_EQ(info.Version, c.version);
    }
}

TEST(UpdateInfo, FileReadingIsBounded) {
    TTempDir dir;
    const std::string body = "[APPLICATION]\r\nVersion=2.1\r\n";
    // fits is exactly MaxUpdateInfoBytes long. One more byte makes both the file reader and the
    // parser yield no version, rather than reading a prefix.
    const std::string fits = body + std::string(MaxUpdateInfoBytes - body.size(), '\n');
    WriteFileBytes(dir.File("fits.inf"), fits);
    WriteFileBytes(dir.File("large.inf"), fits + "\n");
    EXPECT_EQ(ReadUpdateInfoFile(dir.File("fits.inf")).Version, "2.1");
    EXPECT_EQ(ReadUpdateInfoFile(dir.File("large.inf")).Version, "");
    EXPECT_EQ(ParseUpdateInfo(fits + "\n").Version, "");
    EXPECT_EQ(ReadUpdateInfoFile(dir.File("missing.inf")).Version, "");
    // A directory where the file should be reads as no information rather than failing.
    std::filesystem::create_directory(dir.File("dir.inf"));
    EXPECT_EQ(ReadUpdateInfoFile(dir.File("dir.inf")).Version, "");
}

// LC_NUMERIC of a comma-decimal locale for one test. Only C.UTF-8 may be installed, so the
// locale is compiled into a temporary directory and found through LOCPATH.
class TCommaDecimalLocale final {
public:
    TCommaDecimalLocale() {
        const char *current = std::setlocale(LC_NUMERIC, nullptr);
        // setlocale with nullptr only queries. The name is copied because later setlocale calls
        // may overwrite the returned string.
        FPrevious = current ? current : "C";
        const char *previousPath = std::getenv("LOCPATH");
        FPreviousLocPath = previousPath ? std::optional<std::string>(previousPath) : std::nullopt;
    }
    ~TCommaDecimalLocale() {
        std::setlocale(LC_NUMERIC, FPrevious.c_str());
        if (FPreviousLocPath)
            setenv("LOCPATH", FPreviousLocPath->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    TCommaDecimalLocale(const TCommaDecimalLocale &) = delete;
    TCommaDecimalLocale &operator=(const TCommaDecimalLocale &) = delete;

    // Empty when the locale is in force, else why not.
    std::string Enter() {
        const std::string localedef = FindLocaledef();
        if (localedef.empty())
            return "localedef was not found on PATH (it comes with libc-bin; the locale sources with "
                   "the locales package)";
        // localedef's exit status is only reported if setlocale then fails. Loading the locale is
        // the real test of whether it was built.
        const TProgramRun run =
            RunProgram(localedef, {"-i", "de_DE", "-f", "UTF-8", FDir.File("de_DE.UTF-8")});
        // LOCPATH must point at the compiled locale before setlocale, so the C library looks in
        // the temporary directory.
        setenv("LOCPATH", FDir.Path().c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            return "de_DE.UTF-8 could not be built (localedef exit status " + std::to_string(run.status) +
                   "; is the locales package installed?): " + run.err;
        // Setting the locale is not trusted alone: its decimal point must really be a comma for
        // the test to mean anything.
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
            return std::string("the locale is set but its decimal point is \"") +
                   std::localeconv()->decimal_point + "\"";
        return {};
    }

private:
    static std::string FindLocaledef() {
        const char *path = std::getenv("PATH");
        // When PATH is unset, /usr/bin and /bin are searched. Empty PATH entries are skipped
        // instead of being read as the current directory.
        std::stringstream dirs(path ? path : "/usr/bin:/bin");
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const std::string candidate = dir + "/localedef";
            if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return {};
    }

    // FDir is declared first, so it is destroyed last: the destructor's body has switched the
    // locale back before the compiled locale's directory goes.
    TTempDir FDir;
    std::string FPrevious;
    std::optional<std::string> FPreviousLocPath;
};

TEST(UpdateInfo, VersionsReadThePointWhateverTheLocale) {
    TCommaDecimalLocale locale;
    const std::string problem = locale.Enter();
    ASSERT_EQ(problem, "") << "the locale case needs a comma-decimal locale";
    // The locale is really in force: the C library's own reading now wants a comma.
    EXPECT_EQ(std::strtod("2,5", nullptr), 2.5);

    EXPECT_EQ(ParseDecimalFloat("2.1"), 2.1f);
    EXPECT_EQ(ParseDecimalFloat("2,1"), std::nullopt);
    EXPECT_EQ(ParseDecimalDouble(AppVersion), 2.0);
    const TUpdateInfo info = ParseUpdateInfo("[APPLICATION]\r\nVersion=2.05\r\n");
    EXPECT_EQ(info.Version, "2.05");
    EXPECT_TRUE(IsNewerVersion(info.Version));
    EXPECT_FALSE(IsNewerVersion("1.9"));
    // Under this locale, a comma version is still no number and so not newer.
    EXPECT_FALSE(IsNewerVersion("2,5"));
}

} // namespace
