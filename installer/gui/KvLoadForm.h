// TLoadForm: the setup program's start window. It loads the setup package through the wizard
// (showing the setup data's load progress), offers the package's languages when there are two
// or more, and hands over to the wizard on Next; Cancel, Esc or the close box end the program.
//
// Its texts follow the current language (a listener registered for its lifetime). The timer
// (100 ms, single shot) is started by the program entry; tests may call Start directly.
// GUI thread only. The wizard link is not owned and must outlive the window.
#pragma once

#include <QDialog>

#include <cstdint>

#include "installer/gui/KvSetupStart.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kvinst {

class TLoadForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadForm(TKvSetupWizardLink& wizard, QWidget* parent = nullptr);
    ~TLoadForm() override;

    // What the timer does (once): show the window, read the setup, offer the languages or go
    // on to the wizard.
    void Start();
    // The setup data's load progress: the first report (nothing handled yet) sets the bar's
    // maximum to count + 2; each sets its position to handled and lets window events through.
    void LoadProgress(int64_t handled, int64_t count);
    // Next: the wizard starts and this window hides.
    void Next();
    // Cancel: the program ends.
    void Cancel();

    QTimer* Timer = nullptr;
    QLabel* LoadingLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QGroupBox* LanguageGroup = nullptr;
    QLabel* LanguageLabel = nullptr;
    QComboBox* LanguageList = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Texts();
    void FillLanguages();
    void SelectLanguage(int index);
    void CentreOnScreen();

    TKvSetupWizardLink& wizard_;
    TMethodObject* listener_ = nullptr;
    bool started_ = false;
    bool handedOver_ = false;
};

}  // namespace kvinst
