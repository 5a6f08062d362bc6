#pragma once

#include "updater/UpdateRun.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class TSkinData;
class TSkinGauge;

// The updater's one window: the steps of the update, the download's bytes on a bar, and Cancel
// until the install begins. Skinned and iconed like the copy it updates.
class TfrmUpdater final : public QWidget, public IUpdaterView {
    Q_OBJECT
public:
    // appDir ends with '/'; its mainskin.dat and main.ico apply when present.
    explicit TfrmUpdater(const std::string &appDir, QWidget *parent = nullptr);
    ~TfrmUpdater() override;

    void ShowStep(EUpdateStep step) override;
    void ShowProgress(std::uint64_t bytes, std::uint64_t total) override;
    void SetCancelEnabled(bool enabled) override;
    bool CancelRequested() const override { return FCancelRequested; }
    void ProcessMessages() override;
    void ShowWarning(const std::string &message) override;

    QLabel *lblTitle = nullptr;
    std::array<QLabel *, 4> lblSteps{};
    TSkinGauge *UpdateGauge = nullptr;
    QLabel *lblBytes = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void btnCancelClick();

    std::unique_ptr<TSkinData> FSkinData;
    bool FCancelRequested = false;
    bool FFinished = false;
};
