// The updater's window: Cancel and closing ask to cancel only while Cancel is offered; once the
// install has begun the window cannot be closed until the update has ended.
#include "tests/support/TempDir.h"
#include "updater/FUpdater.h"
#include "utils/Gzip.h"
#include "utils/TextLines.h"
#include "widgets/Gauge.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(UpdaterWindow, CancelIsAskedOnlyWhileItIsOffered) {
    TfrmUpdater window("/nonexistent/");
    window.show();
    QTest::mouseClick(window.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(window.CancelRequested()) << "Cancel is off until the run offers it";

    window.SetCancelEnabled(true);
    window.close();
    EXPECT_TRUE(window.isVisible()) << "closing asks for a cancel, it does not end the run";
    EXPECT_TRUE(window.CancelRequested());
    EXPECT_FALSE(window.btnCancel->isEnabled());
}

TEST(UpdaterWindow, TheInstallCannotBeClosedAwayUntilItEnds) {
    TfrmUpdater window("/nonexistent/");
    window.show();
    window.ShowStep(EUpdateStep::Install);
    window.SetCancelEnabled(false);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.CancelRequested());
    window.ShowStep(EUpdateStep::Done);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(UpdaterWindow, ShowsTheStepAndTheBytes) {
    TfrmUpdater window("/nonexistent/");
    window.ShowStep(EUpdateStep::Download);
    window.ShowProgress(3u << 20, 12u << 20);
    EXPECT_EQ(window.UpdateGauge->Percent(), 25);
    EXPECT_EQ(window.lblBytes->text(), QStringLiteral("3.0 MB of 12.0 MB"));
    EXPECT_TRUE(window.lblSteps[0]->text().startsWith(QStringLiteral("\u2713")));
    EXPECT_TRUE(window.lblSteps[1]->text().startsWith(QStringLiteral("\u25B6")));
    EXPECT_TRUE(window.lblSteps[1]->font().bold());
    EXPECT_FALSE(window.lblSteps[2]->isEnabled());
    window.ShowStep(EUpdateStep::Waiting);
    EXPECT_EQ(window.lblSteps[3]->text(),
              QStringLiteral("\u25B6  Install: waiting for the program to close"));
}

// The copy's skin is read whole, as the program reads it: a NUL byte in a comment ends nothing.
TEST(UpdaterWindow, TheCopysSkinAppliesPastANulByte) {
    TTempDir copy;
    WriteFileBytes(copy.File("mainskin.dat"),
                   GzipCompress(std::string("/* \0 */ QLabel#lblTitle { color: #123456; }", 43)).value());
    TfrmUpdater window(copy.Dir());
    window.lblTitle->ensurePolished();
    EXPECT_EQ(window.lblTitle->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
}

} // namespace
