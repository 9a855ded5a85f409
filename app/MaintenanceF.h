// "Logs": the options of the deleted-messages log (only this program run's entries, remove
// old entries and after how long) and "Clear Old Entries Now", which acts at once through
// the main window, whatever the dialog's result later. Made for one showing. GUI thread.
#pragma once

#include <cstdint>

#include "foundation/gui/XForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class TQuellboxIni;

class TMaintenanceForm : public TXForm {
    Q_OBJECT
public:
    explicit TMaintenanceForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;  // "Log Options"
    QCheckBox* SessionLogChk = nullptr;
    QCheckBox* AutoClearChk = nullptr;
    QComboBox* AutoClearBox = nullptr;
    QPushButton* ClearNowBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // The settings into the controls: SessionLogChk := not ShowFullLog, AutoClearChk :=
    // DeleteLog, the period of DeleteLogDays (the last item for a number not in the box).
    void LoadFrom(const TQuellboxIni& ini);
    // The days of the chosen period (356 for none).
    int32_t ChosenDays() const;

    void RefreshLanguage() override;
    void OKBtnClick() { accept(); }
    void CloseBtnClick() { reject(); }
    void ClearNowBtnClick();
};
