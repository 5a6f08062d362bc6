#pragma once

#include <QDialog>

class QLabel;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class TSkinData;
class TSkinDialogFrame;
struct TBrandingValues;

// The About dialog: the branded product name, the version, the reseller's copyright line and free
// text. Created for one showing and destroyed after it.
class TfrmAbout final : public QDialog {
    Q_OBJECT
public:
    TfrmAbout(const TBrandingValues &branding, const TSkinData &skin, QWidget *parent = nullptr);

    // The skinned frame and the client area it holds, 368 x 211, where the controls stand.
    TSkinDialogFrame *Frame = nullptr;
    QWidget *Client = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *lblProductVersion = nullptr;
    QLabel *lblCopyright1 = nullptr;
    QFrame *bsSkinPanel1 = nullptr;
    QPlainTextEdit *memAbout = nullptr;
    QScrollBar *bsSkinScrollBar1 = nullptr;
    QPushButton *editAbout = nullptr;

    void editAboutClick();

private:
    void CreateControls();
    void FormCreate(const TBrandingValues &branding);
    void ConnectScrollBar();
};
