/*
 * Shows the updater's progress window: four step lines, a gauge with a byte count and a Cancel
 * button, styled with the copy's skin and icon. The caller drives it through ShowStep,
 * ShowProgress, SetCancelEnabled and ShowWarning, and calls ProcessMessages so clicks and repaints
 * get through. The window keeps two flags. FFinished is set by the Done step or a warning, and
 * only then may the window be closed. FCancelRequested records a click on Cancel; the window does
 * nothing else with it.
 */
#include "updater/FUpdater.h"

#include "branding/BrandingLoad.h"
#include "branding/SkinFile.h"
#include "platform/AppDir.h"
#include "widgets/Gauge.h"
#include "widgets/MsgMain.h"
#include "widgets/Pictures.h"
#include "widgets/Skin.h"
#include "widgets/TextCodec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Index 3, the install line, also carries the waiting text while the program is being waited for.
constexpr std::array<const char *, 4> StepTexts = {"Update information", "Download", "Verification",
                                                   "Install"};

// The index of the line a step belongs to; the wait for the program belongs to the install.
std::size_t StepLine(EUpdateStep step) {
    // Done maps to 4, past every line, so ShowStep checks all four lines and bolds none; the
    // trailing 0 covers a value outside the enum.
    switch (step) {
    case EUpdateStep::Information:
        return 0;
    case EUpdateStep::Download:
        return 1;
    case EUpdateStep::Verification:
        return 2;
    case EUpdateStep::Waiting:
    case EUpdateStep::Install:
        return 3;
    case EUpdateStep::Done:
        return StepTexts.size();
    }
    return 0;
}

QString Megabytes(std::uint64_t bytes) {
    // Binary megabytes with one decimal: 5,767,168 bytes gives "5.5 MB".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

TfrmUpdater::TfrmUpdater(const std::string &appDir, QWidget *parent)
    : QWidget(parent), FSkinData(std::make_unique<TSkinData>()) {
    setObjectName(QStringLiteral("TfrmUpdater"));
    setWindowTitle(QStringLiteral("Update"));
    setFixedSize(420, 230);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    lblTitle = new QLabel(QStringLiteral("Updating the program"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    layout->addWidget(lblTitle);
    for (std::size_t i = 0; i < StepTexts.size(); ++i) {
        lblSteps[i] = new QLabel(this);
        lblSteps[i]->setObjectName(QStringLiteral("lblStep%1").arg(i + 1));
        layout->addWidget(lblSteps[i]);
    }
    UpdateGauge = new TSkinGauge(this);
    UpdateGauge->setObjectName(QStringLiteral("UpdateGauge"));
    // Holds no range until ShowProgress first gives a total.
    UpdateGauge->SetMaxValue(0);
    layout->addWidget(UpdateGauge);
    auto *bottom = new QHBoxLayout();
    lblBytes = new QLabel(this);
    lblBytes->setObjectName(QStringLiteral("lblBytes"));
    bottom->addWidget(lblBytes, 1);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(83, 25);
    // Stays off until SetCancelEnabled turns it on; until then a click does nothing and a close is
    // only ignored.
    btnCancel->setEnabled(false);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    ShowStep(EUpdateStep::Information);

    // The copy's own look: the reseller's skin and icon, read as the program reads them, with the
    // same bounds and the same allow-list.
    const TAppDirectory copy(appDir, true);
    // When no skin is read, Apply below still applies the default data FSkinData was created with.
    if (const std::optional<std::string> skin = ReadSkinFile(copy.ProgramFile(SkinFileName))) {
        // By its size, as the program does: a NUL byte does not end a style sheet.
        const std::string allowed = SkinWithAllowedDeclarations(*skin);
        FSkinData->Replace(QString::fromUtf8(allowed.data(), static_cast<qsizetype>(allowed.size())));
    }
    FSkinData->Apply(*this);
    const QIcon icon = LoadWindowIcon(copy.ProgramFile(IconFileName));
    // Without a usable icon the window keeps the default one.
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    }
}

TfrmUpdater::~TfrmUpdater() = default;

void TfrmUpdater::ShowStep(EUpdateStep step) {
    const std::size_t current = StepLine(step);
    for (std::size_t i = 0; i < StepTexts.size(); ++i) {
        QString text = QString::fromLatin1(StepTexts[i]);
        if (i == 3 && step == EUpdateStep::Waiting)
            text += QStringLiteral(": waiting for the program to close");
        const QString mark = i < current    ? QStringLiteral("\u2713  ")
                             : i == current ? QStringLiteral("\u25B6  ")
                                            : QStringLiteral("     ");
        lblSteps[i]->setText(mark + text);
        QFont font = lblSteps[i]->font();
        font.setBold(i == current);
        lblSteps[i]->setFont(font);
        lblSteps[i]->setEnabled(i <= current);
    }
    if (step == EUpdateStep::Done) {
        FFinished = true;
        lblTitle->setText(QStringLiteral("The update is installed"));
    }
}

void TfrmUpdater::ShowProgress(std::uint64_t bytes, std::uint64_t total) {
    // The maximum is set again on each call, so the total may change between calls.
    UpdateGauge->SetMaxValue(static_cast<std::int64_t>(total));
    UpdateGauge->SetValue(static_cast<std::int64_t>(bytes));
    lblBytes->setText(Megabytes(bytes) + QStringLiteral(" of ") + Megabytes(total));
}

void TfrmUpdater::SetCancelEnabled(bool enabled) {
    btnCancel->setEnabled(enabled);
}

void TfrmUpdater::ProcessMessages() {
    QApplication::processEvents();
}

void TfrmUpdater::ShowWarning(const std::string &message) {
    // After a warning nothing more runs, so the window must then accept a close.
    FFinished = true;
    // The message is the updater's own text, at most quoting a name it has checked.
    std::fprintf(stderr, "Updater.exe: %s\n", message.c_str());
    TMsgMain box(this);
    box.Show(TMsgKind::Warning, message, TMsgButtons::Ok);
}

void TfrmUpdater::btnCancelClick() {
    if (!btnCancel->isEnabled())
        return;
    // Disabling the button makes a second click or close return early in the test above.
    FCancelRequested = true;
    btnCancel->setEnabled(false);
    lblTitle->setText(QStringLiteral("Cancelling..."));
}

void TfrmUpdater::closeEvent(QCloseEvent *event) {
    // Closing asks for what Cancel does; once the install has begun it must run to its end.
    if (!FFinished) {
        btnCancelClick();
        event->ignore();
        return;
    }
    event->accept();
}
