/*
 * Implements the External Programs window and its component. InitForm copies the four global
 * program settings into the window's fields. Choose and Use System Default change only those
 * copies. A test swaps the copies into the globals for one call through TSwappedSetting, and only
 * OK writes them back for good. Execute creates, runs and releases the window in the same way as
 * the folder dialog, so Cancel leaves the globals untouched.
 */
#include "ui/XInternetDialog.h"

#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XMessageTexts.h"
#include "foundation/XShellUtils.h"
#include "foundation/XStrUtils.h"
#include "foundation/gui/XQtStrings.h"

QB_IMPLEMENT_CLASS(TXInternetDialog, TXCustomDialog)

std::string XInternetTestURL;
std::string XInternetTestMail;

namespace {

// Kind 't' is a text, 'f' a filter text and any other kind a caption; an empty lookup falls back
// to the English text.
std::string Text(char kind, const char* key, const char* english)
{
    std::string value;
    switch (kind) {
    case 't': value = Lg.Txt(key); break;
    case 'f': value = Lg.Fmt(key); break;
    default: value = Lg.Cap(key); break;
    }
    return value.empty() ? english : value;
}

QString QText(char kind, const char* key, const char* english) { return Win1252ToQString(Text(kind, key, english)); }

// Puts a program setting back when the test is over, whatever happened.
class TSwappedSetting {
public:
    // Saves the current value and then assigns the new one; the destructor restores it even when
    // the call in between throws. Copying is deleted, so each setting is restored exactly once.
    TSwappedSetting(std::string& setting, const std::string& value) : setting_(setting), saved_(setting)
    {
        setting_ = value;
    }
    ~TSwappedSetting() { setting_ = saved_; }
    TSwappedSetting(const TSwappedSetting&) = delete;
    TSwappedSetting& operator=(const TSwappedSetting&) = delete;

private:
    std::string& setting_;
    std::string saved_;
};

QRect Scaled(int left, int top, int width, int height)
{
    return QRect(ScalePixels(left), ScalePixels(top), ScalePixels(width), ScalePixels(height));
}

}  // namespace

// ---- TXInternetDlg ----

TXInternetDlg::TXInternetDlg(QWidget* parent) : TDFR(parent) {}

void TXInternetDlg::InitForm()
{
    setFixedSize(ScalePixels(400), ScalePixels(414));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(Scaled(8, 8, 384, 153));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setBackgroundRole(QPalette::Window);
    QFont small = Memo1->font();
    small.setPointSize(8);
    Memo1->setFont(small);

    // Builds one group box with its choose and default buttons, path label and parameter edit. It
    // is called at tops 167 and 273, and with a box height of 102 this leaves a 4-pixel gap. The
    // test buttons are added afterwards, as the two groups use different button types.
    const auto side = [this](int top, QGroupBox*& box, QPushButton*& find, QPushButton*& automatic, TXMiniLabel*& label,
                             QLabel*& paramLabel, QLineEdit*& params) {
        box = new QGroupBox(this);
        box->setGeometry(Scaled(8, top, 384, 102));
        find = new QPushButton(box);
        find->setGeometry(Scaled(8, 19, 140, 23));
        automatic = new QPushButton(box);
        automatic->setGeometry(Scaled(154, 19, 140, 23));
        label = new TXMiniLabel(box);
        label->setGeometry(Scaled(8, 51, 368, 15));
        label->SetMinimizeType(miPathEllipsis);
        label->ShowAccelChar = false;
        paramLabel = new QLabel(box);
        paramLabel->move(ScalePixels(8), ScalePixels(75));
        params = new QLineEdit(box);
        params->setGeometry(Scaled(84, 72, 292, 21));
    };
    side(167, GroupBox1, BFindBtn, BAutoBtn, BLabel, Label1, BParamEdit);
    side(273, GroupBox2, MFindBtn, MAutoBtn, MLabel, Label2, MParamEdit);
    BTestBtn = new QPushButton(GroupBox1);
    BTestBtn->setGeometry(Scaled(301, 19, 75, 23));
    TestMenu = new QMenu(this);
    actTestMailClient = TestMenu->addAction(QString());
    actTestSendMail = TestMenu->addAction(QString());
    MTestBtn = new TXMenuButton(GroupBox2);
    MTestBtn->setGeometry(Scaled(301, 19, 75, 23));
    MTestBtn->SetDropDownMenu(TestMenu);
    // Forcing the drop-down makes every click on the mail Test button open its menu of two tests.
    MTestBtn->SetForceDropDown(true);
    OKBtn = new QPushButton(this);
    OKBtn->setGeometry(Scaled(235, 383, 75, 23));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setGeometry(Scaled(317, 383, 75, 23));

    // The program settings as they are now.
    BrowserPath = ::BrowserPath;
    BrowserParams = ::BrowserParams;
    MailProgramPath = ::MailProgramPath;
    MailProgramParams = ::MailProgramParams;
    // The labels and edits are filled only after the copies are set, because ShowBrowser and
    // ShowMailProgram read them.
    ShowBrowser();
    ShowMailProgram();

    Memo1->setPlainText(
        QText('t', xkey::InetExplainA,
              "Quellbox opens web pages and writes mail with the programs chosen here.") +
        "\n\n" +
        QText('t', xkey::InetExplainB,
              "Choose Use System Default to let the desktop pick its default web browser and mail program.") +
        "\n\n" +
        QText('t', xkey::InetExplainC,
              "The parameters are given to the program before the address. Use Test to try your choice."));
    GroupBox1->setTitle(QText('c', xkey::InetBrowser, "Web Browser"));
    GroupBox2->setTitle(QText('c', xkey::InetMailer, "E-Mail Program"));
    const QString choose = QText('c', xkey::InetChoose, "Choose Program") + "...";
    BFindBtn->setText(choose);
    MFindBtn->setText(choose);
    const QString automatic = QText('c', xkey::InetAuto, "Use System Default");
    BAutoBtn->setText(automatic);
    MAutoBtn->setText(automatic);
    const QString test = QText('c', xkey::InetTest, "Test");
    BTestBtn->setText(test);
    MTestBtn->setText(test);
    const QString params = QText('c', xkey::InetParams, "Parameters:");
    Label1->setText(params);
    Label1->adjustSize();
    Label2->setText(params);
    Label2->adjustSize();
    OKBtn->setText(Win1252ToQString(Text('c', CapButtonOK.Key, CapButtonOK.English)));
    CancelBtn->setText(Win1252ToQString(Text('c', CapButtonCancel.Key, CapButtonCancel.English)));
    actTestMailClient->setText(QText('c', xkey::InetRunMailer, "Start the E-Mail Program"));
    actTestSendMail->setText(QText('c', xkey::InetSendMail, "Write a Test Message"));

    OpenDialog1.Title = Text('c', xkey::InetPickTitle, "Choose a Program");
    // Programs here carry no extension: the program entry lists every file.
    OpenDialog1.Filter = JoinFilterEntries({MakeFilterEntry(Text('f', xkey::InetPrograms, "Programs"), "*"),
                                            MakeFilterEntry(Text('f', xkey::InetAllFiles, "All files"), "*")});
    // Starts on the first entry, the programs filter.
    OpenDialog1.FilterIndex = 0;
    OpenDialog1.Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;

    connect(BFindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(BFindBtn); });
    connect(MFindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(MFindBtn); });
    connect(BAutoBtn, &QPushButton::clicked, this, [this] { AutoBtnClick(BAutoBtn); });
    connect(MAutoBtn, &QPushButton::clicked, this, [this] { AutoBtnClick(MAutoBtn); });
    connect(BTestBtn, &QPushButton::clicked, this, [this] { BTestBtnClick(); });
    connect(actTestMailClient, &QAction::triggered, this, [this] { actTestMailClientExecute(); });
    connect(actTestSendMail, &QAction::triggered, this, [this] { actTestSendMailExecute(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// An empty path means the desktop's default. The label then shows the placeholder, and the
// parameter edit is emptied and disabled along with its label.
void TXInternetDlg::ShowBrowser()
{
    const bool chosen = !BrowserPath.empty();
    BLabel->SetCaption(chosen ? BrowserPath : Text('c', xkey::InetAutomatic, "(the desktop's default)"));
    BParamEdit->setText(chosen ? Win1252ToQString(BrowserParams) : QString());
    BParamEdit->setEnabled(chosen);
    Label1->setEnabled(chosen);
}

void TXInternetDlg::ShowMailProgram()
{
    const bool chosen = !MailProgramPath.empty();
    MLabel->SetCaption(chosen ? MailProgramPath : Text('c', xkey::InetAutomatic, "(the desktop's default)"));
    MParamEdit->setText(chosen ? Win1252ToQString(MailProgramParams) : QString());
    MParamEdit->setEnabled(chosen);
    Label2->setEnabled(chosen);
}

// Cancelling the chooser changes nothing. A new path keeps whatever parameters are in the edit and
// enables it.
void TXInternetDlg::FindBtnClick(QPushButton* sender)
{
    if (!OpenDialog1.Execute()) return;
    if (sender == BFindBtn) {
        BrowserPath = OpenDialog1.FileName;
        BLabel->SetCaption(BrowserPath);
        BParamEdit->setEnabled(true);
        Label1->setEnabled(true);
    } else if (sender == MFindBtn) {
        MailProgramPath = OpenDialog1.FileName;
        MLabel->SetCaption(MailProgramPath);
        MParamEdit->setEnabled(true);
        Label2->setEnabled(true);
    }
}

// Clears both the path and the parameters, so a later choice of program starts with empty
// parameters.
void TXInternetDlg::AutoBtnClick(QPushButton* sender)
{
    if (sender == BAutoBtn) {
        BrowserPath.clear();
        BrowserParams.clear();
        ShowBrowser();
    } else if (sender == MAutoBtn) {
        MailProgramPath.clear();
        MailProgramParams.clear();
        ShowMailProgram();
    }
}

void TXInternetDlg::BTestBtnClick()
{
    // The typed parameters go into the copy before the swap, so the test runs with what the edit
    // shows. The two swaps are undone in reverse order when the method returns.
    BrowserParams = QStringToWin1252(BParamEdit->text());
    const TSwappedSetting path(::BrowserPath, BrowserPath);
    const TSwappedSetting params(::BrowserParams, BrowserParams);
    OpenURL(XInternetTestURL, std::string(), true);
}

void TXInternetDlg::actTestMailClientExecute()
{
    MailProgramParams = QStringToWin1252(MParamEdit->text());
    const TSwappedSetting path(::MailProgramPath, MailProgramPath);
    const TSwappedSetting params(::MailProgramParams, MailProgramParams);
    RunMailProgram();
}

void TXInternetDlg::actTestSendMailExecute()
{
    MailProgramParams = QStringToWin1252(MParamEdit->text());
    const TSwappedSetting path(::MailProgramPath, MailProgramPath);
    const TSwappedSetting params(::MailProgramParams, MailProgramParams);
    SendMail(XInternetTestMail, std::string(), true);
}

void TXInternetDlg::OKBtnClick()
{
    // Both edits are read even when disabled; a disabled edit was emptied by ShowBrowser or
    // ShowMailProgram, so its parameters become empty.
    BrowserParams = QStringToWin1252(BParamEdit->text());
    MailProgramParams = QStringToWin1252(MParamEdit->text());
    ::BrowserPath = BrowserPath;
    ::BrowserParams = BrowserParams;
    ::MailProgramPath = MailProgramPath;
    ::MailProgramParams = MailProgramParams;
    done(mrOk);
}

// ---- TXInternetDialog ----

TXInternetDialog::TXInternetDialog(TComponent* owner) : TXCustomDialog(owner) { LanguageChanged(); }

TXInternetDialog::~TXInternetDialog() { ReleaseForm(); }

// Sets the default caption before the base class does its own language work.
void TXInternetDialog::LanguageChanged()
{
    SetDefaultCaption(Text('c', xkey::InetTitle, "External Programs"));
    TXCustomDialog::LanguageChanged();
}

void TXInternetDialog::ReleaseForm()
{
    TXInternetDlg* form = internetForm_;
    internetForm_ = nullptr;
    if (!form) return;
    if (Form() == form) SetForm(nullptr);
    if (form->isVisible()) form->done(mrCancel);
    form->deleteLater();
}

bool TXInternetDialog::Execute()
{
    TXInternetDlg* form = TDFR::Create<TXInternetDlg>();
    internetForm_ = form;
    SetForm(form);
    const std::shared_ptr<bool> alive = AliveToken();
    bool ok = false;
    try {
        ok = TXCustomDialog::Execute();
    } catch (...) {
        if (*alive) ReleaseForm();
        throw;
    }
    // A false token means the object must not be touched any more, so Execute returns false at
    // once.
    if (!*alive) return false;
    ReleaseForm();
    return ok;
}
