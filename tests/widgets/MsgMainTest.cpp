#include "widgets/MsgMain.h"
#include "widgets/SkinFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

struct TSeenBox {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text;
    QString title;
    bool frameless = false; // the window manager draws no frame, so adds no buttons
    QString caption;        // the skinned frame's caption
    bool closeButton = false;
};

// Answers the next modal box by answer() (a click on one of its buttons, say); closes it anyway
// after a few seconds so no test hangs.
void AnswerNextBox(std::function<void(QDialog &window, QMessageBox &box)> answer, TSeenBox &seen) {
    auto *poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, answer, &seen] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *box = window ? window->findChild<QMessageBox *>() : nullptr;
        if (box) {
            auto *frame = window->findChild<TSkinDialogFrame *>();
            seen = {true,
                    box->icon(),
                    box->standardButtons(),
                    box->text(),
                    window->windowTitle(),
                    window->windowFlags().testFlag(Qt::FramelessWindowHint),
                    frame ? frame->Caption()->text() : QString(),
                    frame && frame->CloseButton()};
            answer(*window, *box);
        } else if (!deadline->hasExpired()) {
            return;
        } else if (window) {
            window->reject();
        }
        poll->deleteLater();
        poll->stop();
    });
    poll->start(10);
}

void AnswerNextBox(QMessageBox::StandardButton answer, TSeenBox &seen) {
    AnswerNextBox([answer](QDialog &, QMessageBox &box) { box.button(answer)->click(); }, seen);
}

struct TBoxCase {
    const char *name;
    TMsgKind kind;
    TMsgButtons buttons;
    QMessageBox::StandardButton answer;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons shownButtons;
    bool result;
};

// Names the case in test listings.
void PrintTo(const TBoxCase &c, std::ostream *os) {
    *os << '"' << c.name << '"';
}

class MsgMainTest : public ::testing::TestWithParam<TBoxCase> {};

TEST_P(MsgMainTest, ShowsTheKindAndButtonsAndReportsTheAnswer) {
    const TBoxCase &c = GetParam();
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Vellmark 2.0"));
    TMsgMain msgMain(&owner);
    TSeenBox seen;
    AnswerNextBox(c.answer, seen);

    EXPECT_EQ(msgMain.Show(c.kind, "There is no update <b>now</b> \x96 try later.", c.buttons), c.result);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.shownButtons);
    EXPECT_EQ(seen.title, QStringLiteral("Vellmark 2.0"));
    // Windows-1252 text, shown as plain text.
    EXPECT_EQ(seen.text, QString::fromUtf8("There is no update <b>now</b> \xe2\x80\x93 try later."));
    // The frame as laid out: the title and a close button, nothing a window manager would add.
    EXPECT_TRUE(seen.frameless);
    EXPECT_EQ(seen.caption, QStringLiteral("Vellmark 2.0"));
    EXPECT_TRUE(seen.closeButton);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MsgMainTest,
    ::testing::Values(TBoxCase{"WarningOk", TMsgKind::Warning, TMsgButtons::Ok, QMessageBox::Ok,
                               QMessageBox::Warning, QMessageBox::Ok, true},
                      TBoxCase{"InformationOkCancelAccepted", TMsgKind::Information, TMsgButtons::OkCancel,
                               QMessageBox::Ok, QMessageBox::Information,
                               QMessageBox::Ok | QMessageBox::Cancel, true},
                      TBoxCase{"InformationOkCancelDeclined", TMsgKind::Information, TMsgButtons::OkCancel,
                               QMessageBox::Cancel, QMessageBox::Information,
                               QMessageBox::Ok | QMessageBox::Cancel, false}),
    [](const auto &info) { return info.param.name; });

// The caption's close button, and a close by the window manager, answer as Escape does.
TEST(MsgMain, ClosingTheFrameAnswersAsEscape) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Shop [*][*] Pro v2.0")); // as set for "Shop [*] Pro"
    TMsgMain msgMain(&owner);
    const struct {
        TMsgButtons buttons;
        bool byCaption;
        bool answer;
    } cases[] = {
        {TMsgButtons::OkCancel, true, false},
        {TMsgButtons::OkCancel, false, false},
        {TMsgButtons::Ok, true, true},
    };
    for (const auto &c : cases) {
        TSeenBox seen;
        AnswerNextBox(
            [&c](QDialog &window, QMessageBox &) {
                if (c.byCaption)
                    window.findChild<TSkinDialogFrame *>()->CloseButton()->click();
                else
                    window.close();
            },
            seen);
        EXPECT_EQ(msgMain.Show(TMsgKind::Information, "Leave?", c.buttons), c.answer);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.caption, QStringLiteral("Shop [*] Pro v2.0"));
    }
}

// The box works out its size as it is shown; it is centred over its owner with the size it
// ends up with, and with no frame a window manager would add.
TEST(MsgMain, TheBoxIsCentredOverItsOwner) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(100, 100, 884, 549);
    owner.show();
    QApplication::processEvents();
    TMsgMain msgMain(&owner);
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"the update prompt",
         "There is a new update: (version 2.1) available for your application!. Do you want download this "
         "update now?"},
        {"a short text", "Leave?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPoint centre;
        QSize size;
        TSeenBox seen;
        AnswerNextBox(
            [&](QDialog &window, QMessageBox &box) {
                QApplication::processEvents(); // whatever the box does once shown
                centre = window.geometry().center();
                size = window.size();
                box.button(QMessageBox::Ok)->click();
            },
            seen);
        msgMain.Show(TMsgKind::Information, c.text, TMsgButtons::OkCancel);
        ASSERT_TRUE(seen.found);
        const QPoint offset = centre - owner.geometry().center();
        EXPECT_LE(offset.manhattanLength(), 2)
            << offset.x() << "," << offset.y() << " size " << size.width() << "x" << size.height();
    }
}

// The user takes the frame's caption with the left button and drags it by offset.
void DragCaption(const TSkinDialogFrame &frame, QPoint offset) {
    QWidget *caption = frame.Caption();
    const QPoint grip = caption->rect().center();
    QTest::mousePress(caption, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + offset), QPointF(caption->mapToGlobal(grip) + offset),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &move);
    QTest::mouseRelease(caption, Qt::LeftButton, {}, grip + offset);
}

// A window manager places a window just shown a moment later: a box shown over it meanwhile (an
// updater refused at once) follows it, until the user moves the box.
TEST(SkinDialogFrame, TheDialogFollowsItsOwnerUntilTheUserMovesIt) {
    QWidget owner;
    owner.setGeometry(0, 0, 420, 230);
    owner.show();
    QApplication::processEvents();
    QDialog dialog(&owner);
    auto *client = new QWidget;
    client->setFixedSize(200, 100);
    auto *frame = new TSkinDialogFrame(dialog, client, false);
    dialog.show();
    QApplication::processEvents();
    owner.move(430, 310);
    QApplication::processEvents();
    EXPECT_LE((dialog.geometry().center() - owner.geometry().center()).manhattanLength(), 2);

    DragCaption(*frame, QPoint(30, 20));
    const QPoint placedByUser = dialog.pos();
    owner.move(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(dialog.pos(), placedByUser);
}

// Without a frame of the window manager's, the caption is where the user takes the dialog to move it.
TEST(SkinDialogFrame, DraggingTheCaptionMovesTheDialog) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("About..."));
    auto *client = new QWidget;
    client->setFixedSize(200, 100);
    auto *frame = new TSkinDialogFrame(dialog, client, false);
    dialog.move(100, 100);
    dialog.show();
    QApplication::processEvents();
    const QPoint start = dialog.pos();
    DragCaption(*frame, QPoint(30, 20));
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
    EXPECT_EQ(dialog.size(), QSize(202, 100 + TSkinDialogFrame::CaptionHeight + 2));
}

} // namespace
