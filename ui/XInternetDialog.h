// TXInternetDialog: the External Programs window, where the user picks the web browser and
// the mail program (or the desktop's defaults), with their parameters, and tries them out.
// The window edits copies of the four program settings (BrowserPath, BrowserParams,
// MailProgramPath, MailProgramParams of XShellUtils.h) and writes them only on OK; a test
// swaps the edited values in for its one call and puts the settings back. Programs are
// started with an argument vector, never through a shell.
//
// Each Execute builds a TXInternetDlg, runs it and releases it; the caller saves the
// settings afterwards. Texts come from the foundation's language. GUI thread only.
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <string>

#include "ui/XDialogForms.h"
#include "ui/XDialogs.h"
#include "ui/XFileDialog.h"
#include "ui/XMenuButton.h"
#include "ui/XMiniLabel.h"

// The web address that the browser test opens and the address the mail test writes to (the
// main window sets them at start).
extern std::string XInternetTestURL;
extern std::string XInternetTestMail;

class TXInternetDlg : public TDFR {
    Q_OBJECT
public:
    explicit TXInternetDlg(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* BFindBtn = nullptr;
    QPushButton* BAutoBtn = nullptr;
    QPushButton* BTestBtn = nullptr;
    TXMiniLabel* BLabel = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* BParamEdit = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* MFindBtn = nullptr;
    QPushButton* MAutoBtn = nullptr;
    TXMenuButton* MTestBtn = nullptr;
    TXMiniLabel* MLabel = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* MParamEdit = nullptr;
    QMenu* TestMenu = nullptr;
    QAction* actTestMailClient = nullptr;
    QAction* actTestSendMail = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TOpenDialog OpenDialog1;

    // The working copies.
    std::string BrowserPath;
    std::string BrowserParams;
    std::string MailProgramPath;
    std::string MailProgramParams;

    void FindBtnClick(QPushButton* sender);
    void AutoBtnClick(QPushButton* sender);
    void BTestBtnClick();
    void actTestMailClientExecute();
    void actTestSendMailExecute();
    void OKBtnClick();

protected:
    void InitForm() override;

private:
    void ShowBrowser();
    void ShowMailProgram();
};

class TXInternetDialog : public TXCustomDialog {
    QB_DECLARE_CLASS(TXInternetDialog)
public:
    explicit TXInternetDialog(TComponent* owner = nullptr);
    ~TXInternetDialog() override;

    void LanguageChanged() override;
    bool Execute() override;
    // The window while Execute runs; null otherwise.
    TXInternetDlg* InternetForm() const { return internetForm_; }

private:
    void ReleaseForm();
    QPointer<TXInternetDlg> internetForm_;
};

namespace xkey {
inline constexpr const char* InetTitle = "ycinettitlex";       // title of the window
inline constexpr const char* InetExplainA = "ytinetexplaa";    // explanation, first paragraph
inline constexpr const char* InetExplainB = "ytinetexplab";    // explanation, second paragraph
inline constexpr const char* InetExplainC = "ytinetexplac";    // explanation, third paragraph
inline constexpr const char* InetBrowser = "ycinetbrowsr";     // group box: web browser
inline constexpr const char* InetMailer = "ycinetmailer";      // group box: mail program
inline constexpr const char* InetChoose = "ycinetchoose";      // button: choose a program
inline constexpr const char* InetAuto = "ycinetautoxx";        // button: use the default
inline constexpr const char* InetTest = "ycinettestxx";        // button: try it
inline constexpr const char* InetParams = "ycinetparams";      // label: parameters
inline constexpr const char* InetAutomatic = "ycinetautomt";   // shown when the default is used
inline constexpr const char* InetRunMailer = "ycinetrunmai";   // test menu: start the mail program
inline constexpr const char* InetSendMail = "ycinetsendml";    // test menu: write a test mail
inline constexpr const char* InetPickTitle = "ycinetpickpr";   // title of the program chooser
inline constexpr const char* InetPrograms = "yfinetprogrm";    // filter text: programs
inline constexpr const char* InetAllFiles = "yfinetallfil";    // filter text: all files
}  // namespace xkey
