// TXAboutDialog: the about box (program name, version, two lines of text, a copyright line,
// a web or mail link and the program's icon). Each Execute builds a TXAboutDlg, runs it and
// releases it; texts come from the foundation's language. GUI thread only.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <string>

#include "ui/XDialogForms.h"
#include "ui/XDialogs.h"
#include "ui/XLinkLabel.h"

class TXAboutDlg : public TDFR {
    Q_OBJECT
public:
    explicit TXAboutDlg(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProgramLabel = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* Text1Label = nullptr;
    QLabel* Text2Label = nullptr;
    QLabel* CopyrightLabel = nullptr;
    TXLinkLabel* LinkLabel = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    void InitForm() override;
};

class TXAboutDialog : public TXCustomDialog {
    QB_DECLARE_CLASS(TXAboutDialog)
public:
    explicit TXAboutDialog(TComponent* owner = nullptr);
    ~TXAboutDialog() override;

    std::string ProgramName;  // kept with the component; the window shows Caption
    std::string Version;      // empty: the word "Version", ": " and the program's version
    std::string Text1;
    std::string Text2;
    std::string Copyright;
    std::string Link;  // empty: no link shown
    std::string LinkCaption;

    void LanguageChanged() override;
    bool Execute() override;
    // The window while Execute runs; null otherwise.
    TXAboutDlg* AboutForm() const { return aboutForm_; }

private:
    void FillForm(TXAboutDlg& form);
    QPointer<TXAboutDlg> aboutForm_;
};

namespace xkey {
inline constexpr const char* AboutTitle = "ycaboutboxxx";    // title of the about box
inline constexpr const char* AboutVersion = "ycaboutversn";  // the word before the version
inline constexpr const char* AboutClose = "ycaboutclose";    // the about box's button
}  // namespace xkey
