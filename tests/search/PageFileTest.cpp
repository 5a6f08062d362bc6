#include "search/PageFile.h"

#include "tests/support/TempDir.h"
#include "utils/FileError.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace {

TEST(PageFileTest, ReadPageFileIsBounded) {
    TTempDir dir;
    const std::string path = dir.File("page.html");
    WriteFileBytes(path, std::string(100, 'x') + "\n");
    EXPECT_EQ(ReadPageFile(path, 101).View(), std::string(100, 'x') + "\r\n");
    EXPECT_THROW(ReadPageFile(path, 100), EFileError);
    EXPECT_THROW(ReadPageFile(dir.File("missing.html")), EFileError);
    EXPECT_THROW(ReadPageFile(dir.Dir()), EFileError);
}

TEST(PageFileTest, DownloadFileRefusesToGrowPastItsLimit) {
    TTempDir dir;
    const std::string path = dir.File("test1.html");
    {
        TDownloadFile file(path, 10);
        std::ostream out(&file);
        out << "0123456789";
        file.Finish();
        EXPECT_FALSE(file.TooLarge());
    }
    EXPECT_EQ(ReadFileBytes(path), "0123456789");
    for (std::size_t chunk : {1u, 3u, 70000u}) {
        TDownloadFile file(path, 65536);
        std::ostream out(&file);
        out.exceptions(std::ios::badbit);
        const std::string piece(chunk, 'y');
        EXPECT_THROW(
            {
                for (int i = 0; i < 100000; ++i)
                    out.write(piece.data(), static_cast<std::streamsize>(piece.size())) << 'z';
                file.Finish();
            },
            std::exception)
            << chunk;
        EXPECT_TRUE(file.TooLarge()) << chunk;
        file.Discard();
        EXPECT_LE(ReadFileBytes(path).size(), 65536u);
    }
    EXPECT_THROW(TDownloadFile(dir.File("no/dir/test2.html"), 10), EFileError);
}

// Whatever was planted under the page file's name, the download goes into a new file of its own
// and never through a link; a name that cannot be taken fails as an uncreatable file does.
TEST(PageFileTest, DownloadFileNeverFollowsALinkPlantedUnderItsName) {
    TTempDir dir;
    TTempDir elsewhere;
    const std::string victim = elsewhere.File("victim.txt");
    WriteFileBytes(victim, "precious");
    const struct {
        const char *name;
        std::function<void(const std::string &path)> plant;
    } cases[] = {
        {"a link to a file", [&](const std::string &path) { std::filesystem::create_symlink(victim, path); }},
        {"a link to nothing yet",
         [&](const std::string &path) { std::filesystem::create_symlink(elsewhere.File("new.txt"), path); }},
        {"a hard link", [&](const std::string &path) { std::filesystem::create_hard_link(victim, path); }},
        {"a FIFO", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("test7.html");
        c.plant(path);
        {
            TDownloadFile file(path, 100);
            std::ostream out(&file);
            out << "page";
            file.Finish();
        }
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(ReadFileBytes(path), "page");
        EXPECT_EQ(ReadFileBytes(victim), "precious");
        EXPECT_FALSE(std::filesystem::exists(elsewhere.File("new.txt")));
        std::filesystem::remove(path);
    }
    // A directory under the name cannot be removed: the page file cannot be made.
    std::filesystem::create_directory(dir.File("test8.html"));
    EXPECT_THROW(TDownloadFile(dir.File("test8.html"), 100), EFileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("test8.html")));
}

// The file is read back through the descriptor that wrote it, and removed only while its name still
// names it: a file, FIFO or link put in its place meanwhile is neither read nor removed.
TEST(PageFileTest, DownloadFileIsReadBackAndRemovedAsTheFileItWrote) {
    TTempDir dir;
    const std::string path = dir.File("test3.html");
    const struct {
        const char *name;
        std::function<void()> replace; // what happens to the name while the file is written
        bool removed;                  // whether Remove takes the name
    } cases[] = {
        {"left alone", [] {}, true},
        {"replaced by a file",
         [&] {
             std::filesystem::remove(path);
             WriteFileBytes(path, "someone else's");
         },
         false},
        {"replaced by a FIFO",
         [&] {
             std::filesystem::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         false},
        {"replaced by a link to the file",
         [&] {
             std::filesystem::rename(path, dir.File("moved.html"));
             std::filesystem::create_symlink(dir.File("moved.html"), path);
         },
         false},
        {"removed", [&] { std::filesystem::remove(path); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDownloadFile file(path, 100);
        std::ostream out(&file);
        out << "line\nmore";
        c.replace();
        out.flush();
        file.Finish();
        EXPECT_EQ(file.ReadBackPage(100).View(), "line\r\nmore\r\n");
        EXPECT_EQ(file.ReadBackBytes(100), "line\nmore");
        EXPECT_THROW(file.ReadBackBytes(8), EFileError);
        const auto before = std::filesystem::symlink_status(path).type();
        file.Remove();
        if (c.removed) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
        } else {
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
        }
        EXPECT_THROW(file.ReadBackBytes(100), EFileError) << "read after removal";
        for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
            std::filesystem::remove(entry.path());
    }
}

} // namespace

// Two instances of one copy share page names. A download that failed keeps its file open until it
// removes the name, so the file another instance creates there meanwhile cannot take its inode
// number and be removed in its place (ext4 hands a freed number out again at once).
TEST(PageFileTest, AFailedDownloadNeverRemovesTheFileAnotherCreatedUnderItsName) {
    TTempDir dir;
    const std::string path = dir.File("test4.html");
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        TDownloadFile failed(path, 100);
        failed.Discard();
        EXPECT_THROW(failed.ReadBackBytes(100), EFileError);
        TDownloadFile other(path, 100); // takes the name over, as a second instance's does
        failed.Remove();
        ASSERT_TRUE(std::filesystem::exists(path)) << "the other instance's page was removed";
        other.Remove();
    }
}
