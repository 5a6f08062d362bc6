/*
 * Lets the search code drive the main window through ISearchView. Most overrides read or write one
 * control of TfrmMain, or forward to one of its methods, and convert text between Windows-1252
 * byte strings and Qt strings. The view holds only a reference, so the window must outlive it.
 */
#pragma once

#include "search/SearchView.h"

class TfrmMain;

// The search's view of the main window: its search bar, status bar, lvwResults and stop flag.
class TMainSearchView final : public ISearchView {
public:
    explicit TMainSearchView(TfrmMain &window) : FWindow(window) {}

    std::string Keyword() const override;
    int TypeIndex() const override;
    int ItemsIndex() const override;
    bool StopFlag() const override;
    void SetStopFlag(bool stop) override;
    void SetMainStatusText(const std::string &text) override;
    void SetSecondStatusText(const std::string &text) override;
    std::int64_t GaugeMax() const override;
    void SetGaugeMax(std::int64_t maximum) override;
    void SetGaugeValue(std::int64_t value) override;
    int ResultRowCount() const override;
    void AppendResultRow(const TResultRow &row) override;
    void ClearResultRows() override;
    std::vector<TResultRow> ResultRows() const override;
    void SearchRunningChanged(bool running) override;
    void ProcessMessages() override;

private:
    TfrmMain &FWindow;
};
