/*
 * Shows the first window of a setup run: a fixed-size dialog that shows progress while the setup
 * package is read and then, when the package offers several languages, lets the user choose one.
 * The timer's timeout calls Start, which reads the package through the wizard link, selects a
 * language, and either shows the language chooser or hands over to the wizard at once through
 * Next. SelectLanguage copies the chosen language into CurrentLanguage, which re-texts every
 * registered window, this one included through the listener installed by the constructor. Cancel,
 * Escape and the close box end the program with kvExitCancelled until the wizard has taken over.
 */
#include "installer/gui/KvLoadForm.h"

#include <QCloseEvent>
#include <QSignalBlocker>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "foundation/gui/XQtStrings.h"
#include "installer/KvXInst.h"
#include "installer/gui/KvInstApp.h"
#include "shared/KvXRes.h"

namespace kvinst {

namespace {

QString Word(const char* key) { return Win1252ToQString(CurrentLanguage.GetWord(key)); }

}  // namespace

TLoadForm::TLoadForm(TKvSetupWizardLink& wizard, QWidget* parent) : QDialog(parent), wizard_(wizard)
{
    setObjectName("LoadForm");
    // Only a title bar and close box are shown, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LoadingLabel = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    LanguageGroup = new QGroupBox(this);
    LanguageLabel = new QLabel(LanguageGroup);
    LanguageLabel->setWordWrap(true);
    LanguageList = new QComboBox(LanguageGroup);
    LanguageList->setObjectName("LanguageList");
    auto* groupLayout = new QVBoxLayout(LanguageGroup);
    groupLayout->addWidget(LanguageLabel);
    groupLayout->addWidget(LanguageList);
    // The group and the Next button stay hidden until Start finds at least two languages.
    LanguageGroup->hide();

    NextButton = new QPushButton(this);
    NextButton->setObjectName("NextButton");
    NextButton->setDefault(true);
    NextButton->hide();
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(NextButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LoadingLabel);
    layout->addWidget(ProgressBar);
    layout->addWidget(LanguageGroup);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(400, 210);

    Timer = new QTimer(this);
    Timer->setInterval(100);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TLoadForm::Start);
    connect(NextButton, &QPushButton::clicked, this, &TLoadForm::Next);
    connect(CancelButton, &QPushButton::clicked, this, &TLoadForm::Cancel);
    connect(LanguageList, &QComboBox::currentIndexChanged, this, &TLoadForm::SelectLanguage);

    // The destructor unregisters this listener, so a later language change cannot call Texts on a
    // destroyed form.
    listener_ = RegisterLanguageMethod([this] { Texts(); });
}

TLoadForm::~TLoadForm() { UnregisterLanguageObject(listener_); }

void TLoadForm::Texts()
{
    setWindowTitle(Word(kvres::CapInitializingSetup));
    LoadingLabel->setText(Word(kvres::CapLoading));
    LanguageLabel->setText(Word(kvres::TxtThisProgramAvailableLanguages));
    LanguageGroup->setTitle(Word(kvres::CapChooseLanguage));
    NextButton->setText(Word(kvres::CapNext) + " >");
    CancelButton->setText(Word(kvres::CapCancel));
}

void TLoadForm::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
}

void TLoadForm::Start()
{
    // Guarding with started_ makes Start run once even if the timer fires again or Start is called
    // directly.
    if (started_) return;
    started_ = true;
    Timer->stop();
    CentreOnScreen();
    show();
    const bool read = wizard_.ReadSetup([this](int64_t handled, int64_t count) { LoadProgress(handled, count); });
    // A Cancel while the package loaded, or a failed read, has asked the program to end.
    if (!read || ProgramTerminating()) return;

    const TKvXLanguageList& languages = wizard_.Languages();
    if (languages.Count() == 0) {
        // Without languages in the package, CurrentLanguage is left as it is and only the id
        // follows the default.
        CurrentLanguageId = wizard_.DefaultLanguage();
    } else {
        FillLanguages();
    }
    ProgressBar->setValue(ProgressBar->maximum());
    // With exactly one language, FillLanguages has already selected it, so the wizard starts
    // without asking.
    if (languages.Count() >= 2) {
        ProgressBar->hide();
        LoadingLabel->hide();
        LanguageGroup->show();
        NextButton->show();
        NextButton->setFocus();
    } else {
        Next();
    }
}

void TLoadForm::LoadProgress(int64_t handled, int64_t count)
{
    // The maximum is set on the first callback. For example, count 50 gives 52, so the bar stays
    // short of full until Start sets it to the maximum. The value is clamped to int because
    // QProgressBar takes int.
    if (handled == 0) ProgressBar->setMaximum(static_cast<int>(std::min<int64_t>(count + 2, INT32_MAX)));
    ProgressBar->setValue(static_cast<int>(std::min<int64_t>(handled, ProgressBar->maximum())));
    // Processing events lets the dialog repaint and lets Cancel be clicked during the read. This
    // is why Start checks ProgramTerminating afterwards.
    QCoreApplication::processEvents();
}

void TLoadForm::FillLanguages()
{
    const TKvXLanguageList& languages = wizard_.Languages();
    const int preferred = languages.IndexOfLangID(wizard_.DefaultLanguage());
    // If the package lacks the default language, the first one is chosen.
    const int selected = preferred >= 0 ? preferred : 0;
    {
        // Signals are blocked so clearing and filling the list does not call SelectLanguage for
        // each change. A single explicit call follows once the index is set.
        const QSignalBlocker block(LanguageList);
        LanguageList->clear();
        for (int i = 0; i < languages.Count(); ++i)
            LanguageList->addItem(Win1252ToQString(languages.GetItem(i)->GetLangName()));
        LanguageList->setCurrentIndex(selected);
    }
    SelectLanguage(selected);
}

void TLoadForm::SelectLanguage(int index)
{
    const TKvXLanguageList& languages = wizard_.Languages();
    // Guards against index -1, which an emptied combo box reports, and against stale indices.
    if (index < 0 || index >= languages.Count()) return;
    const TKvXLanguage* language = languages.GetItem(index);
    CurrentLanguageId = language->GetLangID();
    CurrentLanguage.Assign(language);  // re-texts every window
}

void TLoadForm::Next()
{
    // handedOver_ makes the wizard start once, whether Next comes from a click or from Start, and
    // never after the program was asked to end.
    if (handedOver_ || ProgramTerminating()) return;
    handedOver_ = true;
    wizard_.StartWizard();
    hide();
}

void TLoadForm::Cancel()
{
    TerminateProgram(kvExitCancelled);
    hide();
}

// Escape goes through Cancel, so it ends the program instead of only hiding the dialog.
void TLoadForm::reject() { Cancel(); }

void TLoadForm::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel; once the wizard has taken over, the hidden window just closes.
    if (!handedOver_) TerminateProgram(kvExitCancelled);
    event->accept();
}

}  // namespace kvinst
