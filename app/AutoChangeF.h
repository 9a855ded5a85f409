// The advice shown when timed checking is switched on while hang-up after checking is off
// (TAutoChangeForm), or switched off while it is on (TAutoUnChangeForm). Both offer the
// "Hang Up When Finished" switch, which toggles the main window's setting only when the box
// differs from it. GUI thread.
#pragma once

#include <array>

#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TAutoAdviceForm : public TXForm {
    Q_OBJECT
public:
    QGroupBox* GroupBox = nullptr;
    std::array<QLabel*, 3> Labels{};
    QPushButton* OKBtn = nullptr;
    QCheckBox* HangupChk = nullptr;

    // Ticks HangupChk from the setting (no toggle follows), then shows the form modally.
    int ShowAdvice();
    void RefreshLanguage() override;
    void HangupChkClick();
    void OKBtnClick() { accept(); }

protected:
    TAutoAdviceForm(const std::array<const char*, 3>& labelIds, QWidget* parent);

private:
    std::array<const char*, 3> labelIds_;
};

class TAutoChangeForm : public TAutoAdviceForm {
    Q_OBJECT
public:
    explicit TAutoChangeForm(QWidget* parent = nullptr);
};

class TAutoUnChangeForm : public TAutoAdviceForm {
    Q_OBJECT
public:
    explicit TAutoUnChangeForm(QWidget* parent = nullptr);
};
