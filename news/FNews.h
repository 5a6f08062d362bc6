#pragma once

#include "news/NewsList.h"

#include <QDialog>

#include <functional>
#include <string>

class IShellOpener;
class QFrame;
class QPushButton;
class QSplitter;
class QTreeWidget;
class THtmlView;
class TSkinData;

// The News button's answer when there is nothing to show.
inline constexpr const char *NoNewsText = "There's no news for this application!";

// What the News window asks of the main window, which owns the client and the settings file.
struct TNewsWindowServices {
    // The details request for a news id: true with the item's HTML document (Windows-1252).
    std::function<bool(const std::string &newsId, std::string &html)> GetNewsDetails;
    // Stores the id as the last read one.
    std::function<void(const std::string &newsId)> WriteLastNewsId;
};

// The News window: the news items in a list, the selected item's text below. Created for one
// showing and destroyed after it.
class TfrmNews final : public QDialog {
    Q_OBJECT
public:
    TfrmNews(const TNewsList &newsList, TNewsWindowServices services, IShellOpener &opener,
             const TSkinData &skin, QWidget *parent = nullptr);

    QFrame *panList = nullptr;
    QTreeWidget *lvwItems = nullptr;
    QSplitter *splNews = nullptr;
    THtmlView *prfEditorNews = nullptr;
    QFrame *panButtons = nullptr;
    QPushButton *btnExit = nullptr;

    bool Busy() const { return FBusy; }
    // The news id an item carries, never shown.
    static std::string ItemNewsId(const class QTreeWidgetItem &item);

    void lvwItemsChange();
    void btnExitClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls(IShellOpener &opener);
    void FormShow();

    const TNewsList &FNewsList;
    TNewsWindowServices FServices;
    bool FBusy = false;
};
