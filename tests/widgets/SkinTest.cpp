// The built-in skin is what every skin is measured by: the allow-list keeps all of it.
#include "widgets/Skin.h"
#include "branding/SkinFile.h"

#include <gtest/gtest.h>

namespace {

TEST(Skin, TheBuiltInSkinComesThroughTheAllowListWhole) {
    const std::string sheet = BuiltInSkin().toStdString();
    std::vector<TSkinDrop> dropped;
    EXPECT_EQ(SkinWithAllowedDeclarations(sheet, &dropped), sheet);
    for (const TSkinDrop &drop : dropped)
        ADD_FAILURE() << "line " << drop.Line << ": " << drop.What;
}

} // namespace
