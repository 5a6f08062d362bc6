// Saves a picture of the main window, to look at the layout without a desktop:
//   vellmark-snapshot OUT.png [search|welcome|results]
#include "app/Application.h"
#include "app/FMain.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"
#include "widgets/Gauge.h"
#include "widgets/ListView.h"
#include "widgets/StatusPanel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    // The output path is required, and the process exits with 2 without it; any scene other than
    // "welcome" or "results" gives the plain search window.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [search|welcome|results]\n", argv[0]);
        return 2;
    }
    const std::string scene = argc > 2 ? argv[2] : "search";
    TMainServices services;
    // The welcome scene is a copy branded with one welcome page, in a directory of its own.
    QTemporaryDir brandDir;
    // The temporary directory lives until main returns, after the picture is saved; ApplicationDir
    // ends in "/" because file names are appended to it directly.
    services.ApplicationDir = QFile::encodeName(brandDir.path()).toStdString() + "/";
    if (scene == "welcome") {
        const std::string plain = services.ApplicationDir + "settings.txt";
        // The settings text holds the welcome page between Welcome1 tags; EncryptToFile writes its
        // encrypted form as dbsettings.dat in the same directory.
        WriteFileBytes(plain,
                       "<%%Welcome1%%><html><body><h1>Welcome to Vellmark</h1><p>Find forums that talk "
                       "about your keyword.</p><table border=1><tr><td>One</td><td>Two</td></tr></table>"
                       "<p><a href=\"http://example.com/\">Our offers</a></p></body></html>"
                       "<%%/Welcome1%%>\r\n");
        EncryptToFile(plain, services.ApplicationDir + "dbsettings.dat");
    }
    TfrmMain window(services);
    if (scene == "results") {
        // Twelve rows fill the list past its visible height; selectRow(2) highlights the third
        // row, and the gauge shows 420 of 1000, i.e. 42%.
        for (int i = 1; i <= 12; ++i)
            window.lvwResults->AddRow(
                {QString::number(i), QStringLiteral("Forum number %1 about gardening").arg(i),
                 QStringLiteral("http://forum%1.example.com").arg(i), QStringLiteral("gardening")});
        window.lvwResults->selectRow(2);
        window.MainStatusPanel->setText(
            QStringLiteral("Getting URL: http://www.google.com/search?q=%22gardening%22..."));
        window.SecondStatusPanel->setText(QStringLiteral("12 items"));
        window.MainGauge->SetMaxValue(1000);
        window.MainGauge->SetValue(420);
    }
    window.show();
    QElapsedTimer waited;
    waited.start();
    // Events are processed for about 500 ms so layout and painting settle before the window is
    // grabbed.
    while (waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Exits with 0 when the image was saved and 1 when it was not.
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
