#include "app/MainSearchView.h"

#include "app/FMain.h"
#include "widgets/Gauge.h"
#include "widgets/ListView.h"
#include "widgets/StatusPanel.h"
#include "widgets/TextCodec.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

std::string TMainSearchView::Keyword() const {
    return QStringToCp1252(FWindow.edtKeyword->text());
}

int TMainSearchView::TypeIndex() const {
    return FWindow.cbxType->currentIndex();
}

int TMainSearchView::ItemsIndex() const {
    return FWindow.cbxItems->currentIndex();
}

bool TMainSearchView::StopFlag() const {
    return FWindow.StopFlag();
}

void TMainSearchView::SetStopFlag(bool stop) {
    FWindow.SetStopFlag(stop);
}

void TMainSearchView::SetMainStatusText(const std::string &text) {
    FWindow.MainStatusPanel->setText(Cp1252ToQString(text));
}

void TMainSearchView::SetSecondStatusText(const std::string &text) {
    FWindow.SecondStatusPanel->setText(Cp1252ToQString(text));
}

std::int64_t TMainSearchView::GaugeMax() const {
    return FWindow.MainGauge->MaxValue();
}

void TMainSearchView::SetGaugeMax(std::int64_t maximum) {
    FWindow.MainGauge->SetMaxValue(maximum);
}

void TMainSearchView::SetGaugeValue(std::int64_t value) {
    FWindow.MainGauge->SetValue(value);
}

int TMainSearchView::ResultRowCount() const {
    return FWindow.lvwResults->rowCount();
}

void TMainSearchView::AppendResultRow(const TResultRow &row) {
    FWindow.lvwResults->AddRow({Cp1252ToQString(row.pos), Cp1252ToQString(row.title),
                                Cp1252ToQString(row.domain), Cp1252ToQString(row.keyword)});
}

void TMainSearchView::ClearResultRows() {
    FWindow.lvwResults->ClearRows();
}

std::vector<TResultRow> TMainSearchView::ResultRows() const {
    // Every Windows-1252 byte has its own character, so the cells give the row's bytes back.
    const TSkinListView &table = *FWindow.lvwResults;
    std::vector<TResultRow> rows;
    rows.reserve(static_cast<std::size_t>(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row)
        rows.push_back({QStringToCp1252(table.CellText(row, 0)), QStringToCp1252(table.CellText(row, 1)),
                        QStringToCp1252(table.CellText(row, 2)), QStringToCp1252(table.CellText(row, 3))});
    return rows;
}

void TMainSearchView::SearchRunningChanged(bool running) {
    // A click while a search runs is refused; the button shows it. Disabled with the focus, it
    // would hand the focus on to Stop, and a second Enter would stop the search it just started:
    // the focus goes to the keyword box instead, where Enter does nothing while a search runs.
    if (running && FWindow.focusWidget() == FWindow.btnSearch)
        FWindow.edtKeyword->setFocus();
    FWindow.btnSearch->setEnabled(!running);
}

void TMainSearchView::ProcessMessages() {
    FWindow.ProcessMessages();
}
