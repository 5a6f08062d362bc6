#include "app/FMain.h"

#include "app/CrashReporter.h"
#include "app/MainSearchView.h"
#include "branding/BrandingLoad.h"
#include "branding/BrandingValues.h"
#include "branding/CopySettings.h"
#include "branding/FAbout.h"
#include "net/HttpClient.h"
#include "news/FNews.h"
#include "news/NewsClient.h"
#include "news/NewsPoll.h"
#include "platform/AppDir.h"
#include "platform/BrowserCommand.h"
#include "platform/BuildConfig.h"
#include "platform/Clock.h"
#include "platform/ProgramStarter.h"
#include "search/CsvExport.h"
#include "search/PageFetcher.h"
#include "search/ResultsTable.h"
#include "search/SearchDriver.h"
#include "update/UpdateCheck.h"
#include "utils/FileError.h"
#include "utils/Random.h"
#include "utils/UUtils.h"
#include "widgets/Cp1252Validator.h"
#include "widgets/HtmlView.h"
#include "widgets/ImageViews.h"
#include "widgets/LinkLabel.h"
#include "widgets/MessageHint.h"
#include "widgets/MsgMain.h"
#include "widgets/PageControl.h"
#include "widgets/Pictures.h"
#include "widgets/Skin.h"
#include "widgets/StatusPanel.h"
#include "widgets/TextCodec.h"
#include "widgets/WindowTitle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// A dialog filter is written "description|mask"; QFileDialog reads the mask from the parentheses
// at the end of the description.
QString NameFilter(std::string_view filter) {
    const std::size_t bar = filter.find('|');
    QString description = Cp1252ToQString(filter.substr(0, bar));
    if (bar == std::string_view::npos)
        return description;
    const QString mask = QStringLiteral("(") + Cp1252ToQString(filter.substr(bar + 1)) + QStringLiteral(")");
    if (!description.endsWith(mask))
        description += QLatin1Char(' ') + mask;
    return description;
}

std::optional<QString> ExecuteSaveDialog(QWidget &owner, const TSaveDialogRequest &request) {
    QFileDialog dialog(&owner, request.Title);
    dialog.setObjectName(QStringLiteral("bsSkinSaveDialog1"));
    // The platform's own dialog would ignore the skin; the file is replaced without a question.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.Filter);
    dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

TfrmMain::TfrmMain(TMainServices services, QWidget *parent)
    : QWidget(parent), FServices(std::move(services)) {
    if (!FServices.ShellOpener)
        FServices.ShellOpener = &SystemShellOpener();
    if (!FServices.ProgramStarter)
        FServices.ProgramStarter = &SystemProgramStarter();
    if (!FServices.BrowserCommands)
        FServices.BrowserCommands = &SystemBrowserCommandSource();
    if (!FServices.Clock)
        FServices.Clock = &SystemClock();
    if (FServices.ApplicationDir.empty())
        FServices.ApplicationDir = ApplicationDirectory();
    FAppDirectory = std::make_unique<TAppDirectory>(FServices.ApplicationDir,
                                                    FServices.ApplicationDirWritable, FServices.StateHome);
    if (FServices.SearchHost.empty())
        FServices.SearchHost = BuildConfig::SearchHost;
    if (FServices.ImageSearchPrefix.empty())
        FServices.ImageSearchPrefix = BuildConfig::ImageSearchPrefix;
    if (FServices.UpdateBaseURL.empty())
        FServices.UpdateBaseURL = ::UpdateBaseURL;
    if (!FServices.SaveDialog)
        FServices.SaveDialog = ExecuteSaveDialog;
    if (!FServices.ShowModal)
        FServices.ShowModal = [](QDialog &window) { window.exec(); };
    if (!FServices.MessageBox) {
        FOwnMsgMain = std::make_unique<TMsgMain>(this);
        FServices.MessageBox = FOwnMsgMain.get();
    }

    FRandom = std::make_unique<TRandomGenerator>(*FServices.Clock);
    FSearchView = std::make_unique<TMainSearchView>(*this);
    FIdHTTP1 = std::make_unique<THttpClient>(*FServices.Clock);
    FIdHTTP2 = std::make_unique<THttpClient>(*FServices.Clock);
    LimitLikeGeneralClient(*FIdHTTP1);
    FIdHTTP1->SetMessagePump([this] { ProcessMessages(); });
    FIdHTTP2->SetMessagePump([this] { ProcessMessages(); });
    // Before anything that can fail, so Search, Stop and the progress events always find them.
    CreateSearch();
    FUpdateCheck = std::make_unique<TUpdateCheck>(TUpdateContext{
        *FIdHTTP1, *FServices.MessageBox, *FServices.ProgramStarter, FServices.UpdateBaseURL, *FAppDirectory,
        [this] { ProcessMessages(); }, [this] { close(); }, [this] { return FClosed; }});

    CreateControls();
    ConnectHandlers();

    // An error in the window's creation is reported and the window is still shown.
    RunGuarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    RunGuarded([this] { FormDestroy(); });
}

void TfrmMain::ConnectHandlers() {
    // Each handler runs guarded, so an error in it never unwinds through the button's code.
    const auto wire = [this](QPushButton *button, void (TfrmMain::*handler)()) {
        connect(button, &QPushButton::clicked, this, Guarded([this, handler] { (this->*handler)(); }));
    };
    wire(bsSkinButton1, &TfrmMain::bsSkinButton1Click);
    wire(btnSearch, &TfrmMain::btnSearchClick);
    wire(btnStop, &TfrmMain::btnStopClick);
    wire(bsSkinButton2, &TfrmMain::bsSkinButton2Click);
    wire(btnClear, &TfrmMain::btnClearClick);
    wire(btnMakeMoney, &TfrmMain::btnMakeMoneyClick);
    wire(btnAbout, &TfrmMain::btnAboutClick);
    wire(btnNews, &TfrmMain::btnNewsClick);
    wire(btnUpdate, &TfrmMain::btnUpdateClick);
    wire(btnHelp, &TfrmMain::btnHelpClick);
    connect(imgBanner, &TImageView::Clicked, this, Guarded([this] { imgBannerClick(); }));
    connect(gifBanner, &TGifView::Clicked, this, Guarded([this] { gifBannerClick(); }));
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    // Enter in the keyword box searches, as in a search bar; a click would be refused during a search.
    connect(edtKeyword, &QLineEdit::returnPressed, this, [this] {
        if (btnSearch->isEnabled())
            btnSearch->click();
    });
    if (const auto *keyword = qobject_cast<const TCp1252Edit *>(edtKeyword))
        connect(keyword, &TCp1252Edit::CharactersLeftOut, this,
                [this] { MainStatusPanel->setText(Cp1252ToQString(KeywordCharactersLeftOutText)); });
}

// ---- Window events ----------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    RunGuarded([this] { FormResize(); });
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    RunGuarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TfrmMain::keyPressEvent(QKeyEvent *event) {
    // Enter left over by the focused control presses the default button, as in a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && bsSkinButton1 && bsSkinButton1->isVisible() && bsSkinButton1->isEnabled()) {
        bsSkinButton1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    // The band is laid out late while its page is hidden: keep the views centred whenever it changes.
    if (watched == panBanner && event->type() == QEvent::Resize)
        RunGuarded([this] { CenterBanner(); });
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::CreateSearch() {
    FPageFetcher = std::make_unique<TPageFetcher>(*FIdHTTP2, *FSearchView, *FRandom, *FAppDirectory);
    FSearchDriver = std::make_unique<TSearchDriver>(*FSearchView, *FPageFetcher, *FRandom, *FServices.Clock,
                                                    FServices.SearchHost, FServices.ImageSearchPrefix);
    // The client raises these from inside a request; an error in them fails that request.
    FIdHTTP2->OnWorkBegin = [this](TWorkMode, std::int64_t expected) { IdHTTP2WorkBegin(expected); };
    FIdHTTP2->OnWork = [this](TWorkMode, std::int64_t soFar) { IdHTTP2Work(soFar); };
    FIdHTTP2->OnWorkEnd = [this](TWorkMode) { IdHTTP2WorkEnd(); };
}

void TfrmMain::FormCreate() {
    gifBanner->setGeometry(imgBanner->geometry());
    // Our choice: an error in the branding load is reported, and the creation still finishes, so
    // the timer rule holds and the news list exists for the News button and the poll.
    RunGuarded([this] { LoadBrandingSettings(); });
    if (FWelcomeHtml.empty())
        EnableTimer1();
    FNewsList = std::make_unique<TNewsList>();
}

void TfrmMain::FormShow() {
    // Visiting every page once lays out the hidden ones before the user sees them.
    for (int i = 0; i < pgcPrinc->count(); ++i) {
        pgcPrinc->setCurrentIndex(i);
        ProcessMessages();
    }
    pgcPrinc->setCurrentIndex(0);
    if (!FWelcomeHtml.empty()) {
        pgcPrinc->SetTabHeaderVisible(pgcPrinc->indexOf(stsWelcome), false);
        pgcPrinc->setCurrentIndex(0);
        const QString html = Cp1252ToQString(FWelcomeHtml);
        try {
            prfWelcome->WriteHtml(html);
        } catch (...) {
            // A page that cannot be shown leaves the view as it was.
        }
    } else {
        DestroyWelcomePage();
    }
    pgcPrinc->SetTabHeaderVisible(pgcPrinc->indexOf(stsMain), false);
    pgcPrinc->setCurrentIndex(0);
    if (pgcPrinc->currentWidget() == stsMain)
        edtKeyword->setFocus();
    else
        bsSkinButton1->setFocus();
    FormResize();
}

void TfrmMain::FormResize() {
    CenterBanner();
}

void TfrmMain::FormClose() {
    // A failed disconnect must not keep the window open. The search client is disconnected too:
    // a page download that stalls would otherwise keep the closed program running unseen.
    for (THttpClient *client : {FIdHTTP1.get(), FIdHTTP1.get(), FIdHTTP2.get()}) {
        try {
            client->Disconnect();
        } catch (...) {
        }
    }
    FStopFlag = true;
    FClosed = true;
    ProcessMessages();
}

void TfrmMain::FormDestroy() {
    FNewsList.reset();
}

void TfrmMain::bsSkinButton1Click() {
    pgcPrinc->setCurrentIndex(1);
    edtKeyword->setFocus();
    if (!FWelcomeHtml.empty())
        EnableTimer1();
}

// ---- Operations -------------------------------------------------------------------------------

void TfrmMain::ProcessMessages() {
    QCoreApplication::processEvents();
    // The events just dispatched post their own (a typed key posts the edit box's repaint): deliver
    // those too, so what the user did shows now rather than one wait later. Events posted while
    // these are delivered wait for the next pump, so this cannot spin.
    QCoreApplication::sendPostedEvents();
}

void TfrmMain::LoadBrandingSettings() {
    // A window starts from empty values, as the process does (tests create several windows).
    Branding() = TBrandingValues();
    std::optional<TBrandingLoad> load = ::LoadBrandingSettings(*FAppDirectory, *FRandom);
    if (load)
        ApplyBranding(*load);
}

void TfrmMain::ApplyBranding(TBrandingLoad &load) {
    const TBrandingSettings &settings = load.Settings;
    Branding() = settings.Values;
    setWindowTitle(LiteralWindowTitle(Cp1252ToQString(settings.Caption)));
    btnNews->setVisible(settings.NewsButtonVisible);
    btnMakeMoney->setText(Cp1252ToQString(settings.MakeMoneyCaption));

    const TPromotions &promotions = load.Promotions;
    FWelcomeHtml = promotions.WelcomeHtml;
    FBannerClickAddress = promotions.BannerClickAddress;
    if (promotions.BannerHandCursor)
        for (QWidget *view : {static_cast<QWidget *>(imgBanner), static_cast<QWidget *>(gifBanner)})
            view->setCursor(Qt::PointingHandCursor);
    ShowBanner(load);

    panLinks->setVisible(promotions.LinksVisible);
    lblLink1URL->SetCaption(promotions.Link1Caption);
    lblLink1URL->SetURL(promotions.Link1Address);
    lblLink2URL->SetCaption(promotions.Link2Caption);
    lblLink2URL->SetURL(promotions.Link2Address);

    if (load.Skin) {
        // A style sheet is written in UTF-8, whatever the settings' code page.
        FSkinData->Replace(QString::fromUtf8(load.Skin->data(), static_cast<qsizetype>(load.Skin->size())));
        FSkinData->Apply(*this);
    }
    if (!load.IconFile.empty()) {
        // Only the entries a window needs are decoded, within the picture bounds.
        const QIcon icon = LoadWindowIcon(load.IconFile);
        if (!icon.availableSizes().isEmpty()) {
            QApplication::setWindowIcon(icon);
            setWindowIcon(icon);
        }
    }
}

void TfrmMain::ShowBanner(TBrandingLoad &load) {
    TPromotions &promotions = load.Promotions;
    if (promotions.BannerShown()) {
        const TDecodedBanner banner = LoadBanner(promotions.BannerFile, promotions.BannerFormat);
        bool shown = false;
        // A GIF whose frames together are past the animation bound comes as its first frame, still.
        if (!banner.Animation.isEmpty()) {
            shown = banner.Shown() && gifBanner->LoadFromData(banner.Animation);
            if (shown) {
                imgBanner->hide();
                gifBanner->show();
                panBanner->setFixedHeight(gifBanner->height() + 10);
            }
        } else {
            shown = banner.Shown() && !banner.Still.isNull();
            if (shown) {
                gifBanner->hide();
                imgBanner->show();
                imgBanner->SetPicture(QPixmap::fromImage(banner.Still));
                panBanner->setFixedHeight(imgBanner->height() + 10);
            }
        }
        if (!shown)
            MarkBannerUndecodable(promotions);
    }
    panBanner->setVisible(promotions.BannerShown());
}

void TfrmMain::EnableTimer1() {
    // Enabling a running timer leaves its tick where it is.
    if (!Timer1->isActive())
        Timer1->start();
}

void TfrmMain::CenterBanner() {
    // C++ division truncates toward zero, as the centring wants; views larger than the band get
    // negative positions and are clipped by it.
    for (QWidget *view : {static_cast<QWidget *>(imgBanner), static_cast<QWidget *>(gifBanner)}) {
        const int left = panBanner->width() / 2 - view->width() / 2;
        const int top = panBanner->height() / 2 - view->height() / 2;
        view->move(left, top);
    }
}

void TfrmMain::DestroyWelcomePage() {
    const int index = pgcPrinc->indexOf(stsWelcome);
    if (index < 0)
        return;
    pgcPrinc->removeTab(index);
    delete stsWelcome; // the page owns its controls; they go with it
    stsWelcome = nullptr;
    prfWelcome = nullptr;
    bsSkinPanel14 = nullptr;
    bsSkinButton1 = nullptr;
}

// ---- Search -----------------------------------------------------------------------------------

void TfrmMain::btnSearchClick() {
    FSearchDriver->SearchClick();
}

void TfrmMain::btnStopClick() {
    FSearchDriver->StopClick();
}

void TfrmMain::IdHTTP2WorkBegin(std::int64_t expected) {
    FPageFetcher->WorkBegin(expected);
}

void TfrmMain::IdHTTP2Work(std::int64_t soFar) {
    FPageFetcher->Work(soFar);
}

void TfrmMain::IdHTTP2WorkEnd() {
    FPageFetcher->WorkEnd();
}

void TfrmMain::btnClearClick() {
    ClearResults(*FSearchView);
}

void TfrmMain::bsSkinButton2Click() {
    const TSaveDialogRequest request{Cp1252ToQString(SaveResultsDialogTitle),
                                     NameFilter(SaveResultsDialogFilter), QString()};
    // The dialog's answer gets ".csv" when it has none; the extension test looks at ASCII only.
    if (const std::optional<QString> fileName = FServices.SaveDialog(*this, request))
        SaveResultsToCsv(QFile::decodeName(
            QByteArray::fromStdString(EnsureCsvExtension(QFile::encodeName(*fileName).toStdString()))));
}

void TfrmMain::SaveResultsToCsv(const QString &fileName) {
    // The path goes to the file system in its encoding; the warning names the file as the user
    // sees it.
    ::SaveResultsToCsv(QFile::encodeName(fileName).toStdString(), QStringToCp1252(fileName),
                       FSearchView->ResultRows(), msgMain());
}

// ---- Promotions and About ----------------------------------------------------------------------

void TfrmMain::btnMakeMoneyClick() {
    OpenUrlInBrowser(Branding().AffiliateURL, BrowserCommands(), ProgramStarter());
}

void TfrmMain::btnHelpClick() {
    OpenUrlInBrowser(Branding().AppHelpURL, BrowserCommands(), ProgramStarter());
}

void TfrmMain::imgBannerClick() {
    if (!FBannerClickAddress.empty())
        OpenUrlInBrowser(FBannerClickAddress, BrowserCommands(), ProgramStarter());
}

void TfrmMain::gifBannerClick() {
    imgBannerClick();
}

void TfrmMain::btnAboutClick() {
    TfrmAbout about(Branding(), *FSkinData, this);
    ShowModal(about);
}

void TfrmMain::ShowModal(QDialog &window) {
    FServices.ShowModal(window);
}

// ---- News, the poll and the update check ------------------------------------------------------

template <typename TRequest> auto TfrmMain::UseIdHTTP1(TRequest &&request) {
    // Two requests never share the client: while one runs, the buttons that start another refuse.
    struct TUse {
        TfrmMain &window;
        explicit TUse(TfrmMain &w) : window(w) {
            ++window.FIdHTTP1Requests;
            window.UpdateRequestButtons();
        }
        ~TUse() {
            --window.FIdHTTP1Requests;
            window.UpdateRequestButtons();
        }
    } use(*this);
    return request();
}

void TfrmMain::UpdateRequestButtons() {
    const bool idle = FIdHTTP1Requests == 0;
    btnNews->setEnabled(idle);
    btnUpdate->setEnabled(idle);
}

bool TfrmMain::ShowNewsResult(const TNewsResult &result) {
    if (!result.Message.empty())
        msgMain().Show(TMsgKind::Warning, result.Message, TMsgButtons::Ok);
    return result.Ok;
}

void TfrmMain::btnNewsClick() {
    FNewsList->clear();
    bool ok = false;
    if (const std::optional<TNewsRequest> request = NewsRequestFor(Branding()))
        ok = ShowNewsResult(UseIdHTTP1([&] { return GetNewsList(*FIdHTTP1, *request, *FNewsList); }));
    if (ok && !FNewsList->empty()) {
        // A settings file that cannot be rewritten is reported here: the error must not unwind
        // through the list's selection handling.
        TfrmNews news(
            *FNewsList,
            {[this](const std::string &id, std::string &html) { return RequestNewsDetails(id, html); },
             [this](const std::string &id) { RunGuarded([&] { WriteLastNewsId(*FAppDirectory, id); }); }},
            ShellOpener(), *FSkinData, this);
        const QScopedValueRollback<bool> open(FNewsWindowOpen, true);
        ShowModal(news);
    } else {
        msgMain().Show(TMsgKind::Information, NoNewsText, TMsgButtons::Ok);
    }
}

bool TfrmMain::RequestNewsDetails(const std::string &newsId, std::string &html) {
    const std::optional<TNewsRequest> request = NewsRequestFor(Branding());
    if (!request)
        return false;
    return ShowNewsResult(UseIdHTTP1([&] { return GetNewsDetails(*FIdHTTP1, *request, newsId, html); }));
}

void TfrmMain::Timer1Timer() {
    // First of all: one tick per enabling, and no second tick inside a long-running first one.
    Timer1->stop();
    // A closed program starts no new traffic; Stop, which sets the stop flag too, ends only a search.
    if (FClosed)
        return;
    if (FIdHTTP1Requests > 0 || FIdHTTP1->Busy() || FUpdateCheck->Running() || FNewsWindowOpen) {
        // The client is carrying another request, or the News window may start one at any click:
        // poll once it is free rather than not at all.
        Timer1->start();
        return;
    }
    const std::optional<std::string> hint = UseIdHTTP1([this] {
        return PollNewestMessage(*FIdHTTP1, Branding(), [this] {
            // An unreadable settings file counts as no message read yet, like a missing one.
            try {
                return ReadLastNewsId(*FAppDirectory);
            } catch (const EFileError &) {
                return std::string();
            }
        });
    });
    // Closed while the poll ran: no balloon over a closed window, no new traffic.
    if (FClosed)
        return;
    if (hint)
        ShowNewsHint(*hint);
    CheckUpdates(true);
}

void TfrmMain::ShowNewsHint(const std::string &text) {
    const QPoint centre(btnNews->width() / 2, btnNews->height() / 2);
    // The balloon keeps only the start of a long title: converting the rest would cost memory
    // and time for nothing. One byte is one character, so one past the cut still shows it.
    const std::string_view shown = std::string_view(text).substr(0, TBalloon::MaxTextLength + 1);
    LMDMessageHint1->ShowMessage(Cp1252ToQString(shown), btnNews->mapToGlobal(centre));
}

void TfrmMain::btnUpdateClick() {
    CheckUpdates(false);
}

void TfrmMain::CheckUpdates(bool silent) {
    UseIdHTTP1([&] { return FUpdateCheck->CheckUpdates(silent); });
}
