#pragma once

#include "news/NewsList.h"
#include "utils/AppInfo.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IBrowserCommandSource;
class TAppDirectory;
class IClock;
class IMessageBox;
class IProgramStarter;
class IShellOpener;
class THttpClient;
class TGifView;
class THtmlView;
class TImageView;
class TLinkLabel;
class TMainSearchView;
class TMessageHint;
class TUpdateCheck;
struct TBrandingLoad;
struct TNewsResult;
class TMsgMain;
class TPageFetcher;
class TRandomGenerator;
class TSearchDriver;
class TSkinData;
class TSkinGauge;
class TSkinListView;
class TSkinPageControl;
class TStatusPanel;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmMain;

// The status text when the keyword box left out characters the search cannot send.
inline constexpr const char *KeywordCharactersLeftOutText =
    "Characters the search cannot send were left out of the keyword.";

// What the save dialog (bsSkinSaveDialog1) is set up with before it is shown.
struct TSaveDialogRequest {
    QString Title;
    QString Filter;   // one entry in QFileDialog's form, "description (mask)"
    QString FileName; // the name it starts with
};
// Shows the save dialog modally over owner: the confirmed file name, or nothing when cancelled.
using TSaveDialog = std::function<std::optional<QString>(QWidget &owner, const TSaveDialogRequest &request)>;

// What the main window works with. Anything left empty gets the production default, so tests
// can answer the message boxes, record program starts and fake the desktop.
struct TMainServices {
    IMessageBox *MessageBox = nullptr; // default: the window's own skinned box
    IShellOpener *ShellOpener = nullptr;
    IProgramStarter *ProgramStarter = nullptr;
    IBrowserCommandSource *BrowserCommands = nullptr;
    IClock *Clock = nullptr;
    std::string ApplicationDir; // with a trailing '/'; default: the executable's directory
    // Whether the user may write ApplicationDir (default: tested) and the per-user state root
    // its written files go to otherwise (default: from the environment).
    std::optional<bool> ApplicationDirWritable;
    std::string StateHome;
    // The search engine's web host and the link prefix of its image results, and the update
    // folder; default: the build's.
    std::string SearchHost;
    std::string ImageSearchPrefix;
    std::string UpdateBaseURL;
    // Default: a non-native QFileDialog, which follows the window's skin.
    TSaveDialog SaveDialog;
    // Shows a window modally (the About and News windows); default: its exec(). Tests answer it.
    std::function<void(QDialog &window)> ShowModal;
};

// The main window: a page control with the welcome page and the search page. It applies what the
// core decides; its layout is built in FMainLayout.cpp, the search's view of it is TMainSearchView.
class TfrmMain final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(TMainServices services = {}, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Controls, named as in the window layout. The welcome page and its controls are null once
    // the page has been destroyed (no welcome page to show).
    TSkinPageControl *pgcPrinc = nullptr;
    QWidget *stsWelcome = nullptr;
    THtmlView *prfWelcome = nullptr;
    QFrame *bsSkinPanel14 = nullptr;
    QPushButton *bsSkinButton1 = nullptr;
    QWidget *stsMain = nullptr;
    QFrame *bsSkinPanel1 = nullptr;
    QPushButton *btnMakeMoney = nullptr;
    QPushButton *btnAbout = nullptr;
    QPushButton *btnNews = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnHelp = nullptr;
    QFrame *panBanner = nullptr;
    TImageView *imgBanner = nullptr;
    TGifView *gifBanner = nullptr;
    QFrame *bsSkinPanel4 = nullptr;
    QLineEdit *edtKeyword = nullptr;
    QComboBox *cbxItems = nullptr;
    QComboBox *cbxType = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *bsSkinButton2 = nullptr;
    QPushButton *btnClear = nullptr;
    TSkinListView *lvwResults = nullptr;
    QFrame *panLinks = nullptr;
    TLinkLabel *lblLink1URL = nullptr;
    TLinkLabel *lblLink2URL = nullptr;
    QFrame *bsSkinStatusBar1 = nullptr;
    TStatusPanel *MainStatusPanel = nullptr;
    TStatusPanel *SecondStatusPanel = nullptr;
    TSkinGauge *MainGauge = nullptr;
    // The message poll's timer: 2000 ms, disabled at first, one tick per enabling.
    QTimer *Timer1 = nullptr;
    // The balloon that announces a new message.
    TMessageHint *LMDMessageHint1 = nullptr;

    // Non-visual parts.
    IMessageBox &msgMain() const { return *FServices.MessageBox; }
    TSkinData &bsSkinData1() const { return *FSkinData; }
    THttpClient &IdHTTP1() const { return *FIdHTTP1; }
    THttpClient &IdHTTP2() const { return *FIdHTTP2; }

    IShellOpener &ShellOpener() const { return *FServices.ShellOpener; }
    IProgramStarter &ProgramStarter() const { return *FServices.ProgramStarter; }
    IBrowserCommandSource &BrowserCommands() const { return *FServices.BrowserCommands; }
    IClock &Clock() const { return *FServices.Clock; }
    const std::string &ApplicationDir() const { return FServices.ApplicationDir; }
    // Every path beside the executable, and where the files the program writes go.
    const TAppDirectory &AppDirectory() const { return *FAppDirectory; }
    const std::string &UpdateBaseURL() const { return FServices.UpdateBaseURL; }
    // The random generator of the promotions and the search, reseeded from Clock().
    TRandomGenerator &Random() const { return *FRandom; }

    // The text of the welcome page chosen by the branding load; empty when there is none.
    const std::string &WelcomeHtml() const { return FWelcomeHtml; }
    // Where a click on the banner goes; empty: nowhere.
    const std::string &BannerClickAddress() const { return FBannerClickAddress; }
    // Null before the window's creation has made it and after the window is gone.
    TNewsList *NewsList() const { return FNewsList.get(); }

    // Set by Stop and by closing the window, cleared by Search; long operations test it.
    bool StopFlag() const { return FStopFlag; }
    void SetStopFlag(bool stop) { FStopFlag = stop; }

    // Dispatches the pending events of the window; any handler may run inside.
    void ProcessMessages();

    // Writes lvwResults to exactly fileName; a failure is shown by msgMain.
    void SaveResultsToCsv(const QString &fileName);
    // Asks the update server; Silent hides the boxes that say there is nothing to do.
    void CheckUpdates(bool silent);
    // Shows text in the balloon at the centre of btnNews.
    void ShowNewsHint(const std::string &text);

    // Event handlers, one per user event.
    void bsSkinButton1Click();
    void btnSearchClick();
    void btnStopClick();
    void bsSkinButton2Click();
    void btnClearClick();
    void btnMakeMoneyClick();
    void btnAboutClick();
    void btnNewsClick();
    void btnUpdateClick();
    void btnHelpClick();
    void imgBannerClick();
    void gifBannerClick();
    void Timer1Timer();
    // IdHTTP2's progress events; the work mode does not matter.
    void IdHTTP2WorkBegin(std::int64_t expected);
    void IdHTTP2Work(std::int64_t soFar);
    void IdHTTP2WorkEnd();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    QWidget *CreateWelcomePage();
    QWidget *CreateSearchPage();
    QFrame *CreateToolbar();
    QFrame *CreateBanner();
    QFrame *CreateSearchBar();
    QFrame *CreateLinks();
    QFrame *CreateStatusBar();
    void ConnectHandlers();

    void CreateSearch();
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void FormDestroy();
    void LoadBrandingSettings();
    void ApplyBranding(TBrandingLoad &load);
    void ShowBanner(TBrandingLoad &load);
    void ShowModal(QDialog &window);
    // Runs a request on IdHTTP1 with News and Check Updates refusing clicks meanwhile.
    template <typename TRequest> auto UseIdHTTP1(TRequest &&request);
    void UpdateRequestButtons();
    // Shows the result's message, if it carries one; answers whether the request succeeded.
    bool ShowNewsResult(const TNewsResult &result);
    bool RequestNewsDetails(const std::string &newsId, std::string &html);
    void EnableTimer1();
    void CenterBanner();
    void DestroyWelcomePage();

    TMainServices FServices;
    std::unique_ptr<TAppDirectory> FAppDirectory;
    std::unique_ptr<TMsgMain> FOwnMsgMain;
    std::unique_ptr<TSkinData> FSkinData;
    std::unique_ptr<THttpClient> FIdHTTP1;
    std::unique_ptr<THttpClient> FIdHTTP2;
    std::unique_ptr<TRandomGenerator> FRandom;
    std::unique_ptr<TMainSearchView> FSearchView;
    // Declared after IdHTTP2 and gone before it: both hold on to it.
    std::unique_ptr<TPageFetcher> FPageFetcher;
    std::unique_ptr<TSearchDriver> FSearchDriver;
    std::unique_ptr<TNewsList> FNewsList;
    std::unique_ptr<TUpdateCheck> FUpdateCheck;
    std::string FWelcomeHtml;
    std::string FBannerClickAddress;
    int FIdHTTP1Requests = 0;
    bool FNewsWindowOpen = false; // its details requests use IdHTTP1 whenever the user clicks
    bool FStopFlag = false;
    bool FClosed = false; // set by closing; unlike the stop flag, no search clears it
    bool FShown = false;
};
