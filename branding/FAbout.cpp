#include "branding/FAbout.h"

#include "branding/BrandingValues.h"
#include "utils/AppInfo.h"
#include "widgets/Skin.h"
#include "widgets/SkinFrame.h"
#include "widgets/TextCodec.h"
#include "widgets/WindowTitle.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

constexpr int ClientWidth = 368;
constexpr int ClientHeight = 211;

template <typename TControl> TControl *Named(TControl *control, const char *name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

TfrmAbout::TfrmAbout(const TBrandingValues &branding, const TSkinData &skin, QWidget *parent)
    : QDialog(parent) {
    CreateControls();
    skin.Apply(*this);
    FormCreate(branding);
}

void TfrmAbout::CreateControls() {
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("About..."));
    // The controls stand at their design places in the client area; the skinned frame around it
    // has a caption and no buttons, and the dialog cannot be resized. It opens centred on the screen.
    Client = Named(new QWidget, "ClientArea");
    Client->setFixedSize(ClientWidth, ClientHeight);
    Frame = new TSkinDialogFrame(*this, Client, false, TSkinDialogFrame::TPlacement::OnScreen);
    QWidget *const client = Client;

    lblProductName = Named(new QLabel(QStringLiteral("Product Name"), client), "lblProductName");
    QFont bold = lblProductName->font();
    bold.setBold(true);
    lblProductName->setFont(bold);
    lblProductVersion = Named(new QLabel(QStringLiteral("Product Version"), client), "lblProductVersion");
    lblCopyright1 = Named(new QLabel(QStringLiteral("Copyright"), client), "lblCopyright1");
    // Labels size themselves to their text, from their design place; a long text is cut at the
    // dialog's edge rather than wrapped over the next line.
    const QPoint places[] = {{9, 7}, {9, 32}, {9, 58}};
    QLabel *labels[] = {lblProductName, lblProductVersion, lblCopyright1};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setTextFormat(Qt::PlainText);
        labels[i]->move(places[i]);
    }

    bsSkinPanel1 = Named(new QFrame(client), "bsSkinPanel1");
    bsSkinPanel1->setFrameShape(QFrame::NoFrame);
    bsSkinPanel1->setGeometry(8, 88, 348, 71);
    constexpr int barWidth = 19;
    memAbout = Named(new QPlainTextEdit(bsSkinPanel1), "memAbout");
    memAbout->setReadOnly(true);
    memAbout->setFrameShape(QFrame::NoFrame);
    memAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memAbout->setGeometry(0, 0, bsSkinPanel1->width() - barWidth, bsSkinPanel1->height());
    bsSkinScrollBar1 = Named(new QScrollBar(Qt::Vertical, bsSkinPanel1), "bsSkinScrollBar1");
    bsSkinScrollBar1->setGeometry(bsSkinPanel1->width() - barWidth, 0, barWidth, bsSkinPanel1->height());
    bsSkinScrollBar1->setRange(0, 100);
    ConnectScrollBar();

    editAbout = Named(new QPushButton(QStringLiteral("Ok"), client), "editAbout");
    editAbout->setGeometry(129, 171, 87, 21);
    editAbout->setDefault(true);
    editAbout->setFocus();
    connect(editAbout, &QPushButton::clicked, this, [this] { editAboutClick(); });
}

void TfrmAbout::ConnectScrollBar() {
    // The bar beside the text scrolls it: it takes the text's own range and follows it both ways.
    QScrollBar *textBar = memAbout->verticalScrollBar();
    connect(textBar, &QScrollBar::rangeChanged, bsSkinScrollBar1, &QScrollBar::setRange);
    connect(textBar, &QScrollBar::valueChanged, bsSkinScrollBar1, &QScrollBar::setValue);
    connect(bsSkinScrollBar1, &QScrollBar::valueChanged, textBar, &QScrollBar::setValue);
}

void TfrmAbout::FormCreate(const TBrandingValues &branding) {
    setWindowTitle(LiteralWindowTitle(Cp1252ToQString("About " + branding.ApplicationName + "...")));
    lblProductName->setText(Cp1252ToQString(branding.ApplicationName));
    lblProductVersion->setText(Cp1252ToQString(std::string("Product Version: ") + AppVersion));
    lblCopyright1->setText(
        Cp1252ToQString("Copyright (c) " + branding.CopyrightYears + " " + branding.CopyrightCompany));
    for (QLabel *label : {lblProductName, lblProductVersion, lblCopyright1})
        label->resize(std::min(label->sizeHint().width(), ClientWidth - label->x()),
                      label->sizeHint().height());
    // The text box breaks lines at CR, LF and CR LF alike.
    QString text = Cp1252ToQString(branding.AboutText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memAbout->setPlainText(text);
}

void TfrmAbout::editAboutClick() {
    reject();
}
