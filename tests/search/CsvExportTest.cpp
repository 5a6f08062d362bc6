/*
 * Tests the export of search results to CSV. ResultsCsvText builds the whole text: a fixed header,
 * CR LF line ends, and every field in quotes with inner quotes doubled. A title or domain that
 * begins with a formula character gets an apostrophe in front of it. SaveResultsToCsv writes that
 * text to exactly the path it is given and replaces any older file completely. On failure it shows
 * a single warning that names the display name, and it leaves the old file and no other file
 * behind. EnsureCsvExtension adds ".csv" to a name unless the name already ends in ".csv", in any
 * letter case.
 */
#include "search/CsvExport.h"

#include "platform/MessageBox.h"
#include "search/SearchView.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

// Records every text it is asked to show and returns true, while failing the test if a message is
// anything other than a warning with an OK button.
class TRecordingMessageBox final : public IMessageBox {
public:
    bool Show(TMsgKind kind, const std::string &text, TMsgButtons buttons) override {
        shown.push_back(text);
        EXPECT_EQ(kind, TMsgKind::Warning);
        EXPECT_EQ(buttons, TMsgButtons::Ok);
        return true;
    }
    std::vector<std::string> shown;
};

// Every export must begin with these bytes: four quoted captions, separated by commas and ended by
// CR LF.
const std::string Header = "\"Pos\",\"Title\",\"URL Domain\",\"Keyword used\"\r\n";

TEST(CsvExportTest, HeaderOnlyForAnEmptyTable) {
    TTempDir dir;
    TRecordingMessageBox box;
    // An empty row list still counts as a successful save, and the file gets the header.
    ASSERT_TRUE(SaveResultsToCsv(dir.File("empty.csv"), "empty.csv", {}, box));
    const std::string written = ReadFileBytes(dir.File("empty.csv"));
    // The 41 characters of the captions, then CR LF, and nothing else: no byte-order mark.
    EXPECT_EQ(written, std::string("\"Pos\",\"Title\",\"URL Domain\",\"Keyword used\"\r\n"));
    EXPECT_EQ(written.size(), 43u);
}

TEST(CsvExportTest, WritesExactlyTheNameItIsGiven) {
    // Appending ".csv" is the save dialog's rule; the export itself names nothing.
    TTempDir dir;
    // The names cover no extension, a different extension, "CSV" in the middle of the name, and a
    // space, so any added suffix or renaming would show.
    for (const char *name : {"results", "results.txt", "results.CSV.bak", "with space"}) {
        TRecordingMessageBox box;
        EXPECT_TRUE(SaveResultsToCsv(dir.File(name), name, {{"1", "T", "http://a.example", "k"}}, box))
            << name;
        EXPECT_EQ(ReadFileBytes(dir.File(name)).substr(0, Header.size()), Header) << name;
    }
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The sorted listing holds only the four given names, so no ".csv" variant and no temporary
    // file was created next to them.
    EXPECT_EQ(names, (std::vector<std::string>{"results", "results.CSV.bak", "results.txt", "with space"}));
}

TEST(CsvExportTest, EveryFieldQuotedInnerQuotesDoubledBytesKept) {
    const std::vector<TResultRow> rows = {{"7", "Say \"hi\" here", "http://host.example", "forum"},
                                          {"8", " Caf\xE9, \"x\" ", "http://b.example", ""}};
    // Tracing the first row, the title Say "hi" here becomes "Say ""hi"" here". In the second row
    // the spaces, the comma and the high byte stay inside the quotes unchanged. The empty keyword
    // becomes "".
    EXPECT_EQ(ResultsCsvText(rows),
              Header + "\"7\",\"Say \"\"hi\"\" here\",\"http://host.example\",\"forum\"\r\n" +
                  "\"8\",\" Caf\xE9, \"\"x\"\" \",\"http://b.example\",\"\"\r\n");
}

TEST(CsvExportTest, CellsFromWebPagesNeverRunAsFormulas) {
    const struct {
        const char *cell;
        const char *written; // between the field's quotes
    } cases[] = {
        {"=HYPERLINK(\"http://evil.example\",\"x\")", "'=HYPERLINK(\"\"http://evil.example\"\",\"\"x\"\")"},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab first", "'\tTab first"},
        {"\rCR first", "'\rCR first"},
        // Only the first byte counts; elsewhere these are plain text.
        {"A=B", "A=B"},
        {" =1", " =1"},
        {"'quoted", "'quoted"},
        {"", ""},
    };
    for (const auto &c : cases) {
        // The same text fills the title, domain and keyword, so one row compares the guarded form
        // with the form that only has its quotes doubled.
        const std::string text = ResultsCsvText({{"3", c.cell, c.cell, c.cell}});
        const std::string field = std::string("\"") + c.written + "\"";
        // Title and domain come from pages; the keyword is the user's own and stays as typed.
        EXPECT_EQ(text, Header + "\"3\"," + field + "," + field + ",\"" + ReplaceAll(c.cell, "\"", "\"\"") +
                            "\"\r\n")
            << c.cell;
    }
}

TEST(CsvExportTest, WritesAndReplacesWithoutLeftovers) {
    TTempDir dir;
    const std::string path = dir.File("results.csv");
    // The older content is longer than the new content, so an exact byte match proves the file was
    // fully replaced and not overwritten in place.
    WriteFileBytes(path, "older and longer content than the new file\r\n");
    TRecordingMessageBox box;
    const std::vector<TResultRow> rows = {{"1", "T", "http://a.example", "k"}};
    EXPECT_TRUE(SaveResultsToCsv(path, path, rows, box));
    EXPECT_EQ(ReadFileBytes(path), ResultsCsvText(rows));
    EXPECT_TRUE(box.shown.empty());
    // Exactly one entry remains in the directory, so no temporary or backup file was left beside
    // the result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(CsvExportTest, FailureWarnsAndLeavesTheOldFile) {
    // Directory permissions do not stop root, so for root the failure this test needs cannot
    // happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    TTempDir dir;
    const std::string path = dir.File("results.csv");
    WriteFileBytes(path, "old");
    // Read and execute permission without write permission keeps the old file readable, while
    // nothing new can be created in the directory or renamed into it.
    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TRecordingMessageBox box;
    EXPECT_FALSE(SaveResultsToCsv(path, path, {{"1", "T", "http://a.example", "k"}}, box));
    ASSERT_EQ(box.shown.size(), 1u);
    // The second argument is the name that the warning shows; here it is the full path.
    EXPECT_EQ(box.shown[0], "The results could not be saved to \"" + path + "\".");
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(CsvExportTest, FailureCasesWarnAndLeaveNoTemporaryFile) {
    TTempDir dir;
    WriteFileBytes(dir.File("plain-file"), "x");
    std::filesystem::create_directories(dir.Path() / "folder.csv" / "inside");
    // Three ways to fail: a parent directory that does not exist, a parent that is a regular file,
    // and a target name that is a directory with content.
    for (const char *name : {"no/such/dir/results.csv", "plain-file/results.csv", "folder.csv"}) {
        TRecordingMessageBox box;
        EXPECT_FALSE(SaveResultsToCsv(dir.File(name), name, {{"1", "T", "http://a.example", "k"}}, box))
            << name;
        ASSERT_EQ(box.shown.size(), 1u) << name;
        // The warning shows the short display name, not the full path that was passed as the first
        // argument.
        EXPECT_EQ(box.shown[0], "The results could not be saved to \"" + std::string(name) + "\".");
    }
    // Only what was there before: the replaced target was a folder, which stays.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "folder.csv" / "inside"));
}

TEST(CsvExportTest, CsvExtensionAppendedUnlessPresent) {
    // For example, "results.txt" becomes "results.txt.csv" and "a.csv.bak" gains ".csv" because
    // only the ending counts. "/home/u/csv" also gains ".csv" because it has no dot before "csv".
    const std::pair<const char *, const char *> cases[] = {
        {"results", "results.csv"},         {"results.txt", "results.txt.csv"},
        {"RESULTS.CSV", "RESULTS.CSV"},     {"/home/u/a.Csv", "/home/u/a.Csv"},
        {"/home/u/csv", "/home/u/csv.csv"}, {"a.csv.bak", "a.csv.bak.csv"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(EnsureCsvExtension(in), out) << in;
}

} // namespace
