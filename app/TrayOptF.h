// "Tray Options": when the pop-up notice shows. Unticking "incoming mail" disables the three
// choices but keeps the one chosen. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TQuellboxIni;

class TTrayOptionsForm : public TXForm {
    Q_OBJECT
public:
    explicit TTrayOptionsForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;
    QCheckBox* FailedChk = nullptr;
    QCheckBox* MailChk = nullptr;
    QRadioButton* FrBtn = nullptr;
    QRadioButton* SpBtn = nullptr;
    QRadioButton* AllBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // PopupFailed, PopupMail and PopupMailType (0 FrBtn, 1 SpBtn, any other AllBtn) into the
    // controls, and back.
    void LoadFrom(const TQuellboxIni& ini);
    void SaveTo(TQuellboxIni& ini) const;

    void RefreshLanguage() override;
    void MailChkClick();
    void OKBtnClick() { accept(); }
    void CloseBtnClick() { reject(); }
};
