// The archive walker's name rules; its refusals run whole in UpdateRunTest.
#include "updater/PackageArchive.h"

#include <gtest/gtest.h>

namespace {

TEST(PackageArchive, NamesAreMadeRelativeAndPlain) {
    const struct {
        const char *name;
        bool accepted;
        const char *path;
    } cases[] = {
        {"vellmark", true, "vellmark"},
        {"./vellmark", true, "vellmark"},
        {"a//b/./c/", true, "a/b/c"},
        {".", true, ""},
        {"./", true, ""},
        {"/etc/passwd", false, ""},
        {"a/../b", false, ""},
        {"..", false, ""},
        {"../x", false, ""},
        {"a/..", false, ""},
        {"..a/b..", true, "..a/b.."},
        {"", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "junk";
        EXPECT_EQ(NormalizeEntryPath(c.name, path), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(path, c.path);
        }
    }
}

TEST(PackageArchive, TheBrandsFiles) {
    for (const char *brand :
         {"dbsettings.dat", "mainskin.dat", "main.ico", "banner1.dat", "banner12.dat", "banner007.dat"})
        EXPECT_TRUE(IsBrandFileName(brand)) << brand;
    for (const char *other : {"vellmark", "Updater.exe", "banner.dat", "bannerx.dat", "banner1.dat.bak",
                              "Main.ico", "dbsettings.sim", "banner1.gif"})
        EXPECT_FALSE(IsBrandFileName(other)) << other;
}

} // namespace
