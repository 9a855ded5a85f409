/*
 * Lays out the log-options dialog as a grid inside one group box, names its controls from the
 * language tables, fills them from the settings and turns the chosen period into days. Its Clear
 * Now button acts through the main window at once: it resets the cleanup day, writes the chosen
 * period into the settings, deletes the old entries and reloads the log with the current full-log
 * choice. Nothing happens there without a main window.
 */
#include "app/MaintenanceF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qbIni.h"
#include "app/qbMainWindow.h"
#include "app/qbOptionsEdit.h"
#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"

namespace {

// Language keys of the period items, in the box's order. The constructor adds AutoClearItemCount
// empty items and RefreshLanguage names them from this array, so both must keep the same count.
constexpr const char* PeriodKeys[AutoClearItemCount] = {"ywbncyxlsscu", "ywulijdttiyp", "ywvngumtcvhe",
                                                        "ywvelaxvezom", "ywpyzttdqosi"};

}  // namespace

TMaintenanceForm::TMaintenanceForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox);
    SessionLogChk = new QCheckBox(GroupBox);
    AutoClearChk = new QCheckBox(GroupBox);
    AutoClearBox = new QComboBox(GroupBox);
    for (int i = 0; i < AutoClearItemCount; ++i) AutoClearBox->addItem(QString());
    ClearNowBtn = new QPushButton(GroupBox);
    grid->addWidget(SessionLogChk, 0, 0, 1, 2);
    grid->addWidget(AutoClearChk, 1, 0);
    grid->addWidget(AutoClearBox, 1, 1);
    grid->addWidget(ClearNowBtn, 2, 1);
    outer->addWidget(GroupBox);
    AddButtonRow(*outer, this, {&OKBtn, &CloseBtn});
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(ClearNowBtn, &QPushButton::clicked, this, [this] { ClearNowBtnClick(); });
    // Starts on the last item until LoadFrom sets the stored period.
    AutoClearBox->setCurrentIndex(AutoClearItemCount - 1);
}

void TMaintenanceForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycpjielcjhwu")));
    GroupBox->setTitle(Win1252ToQString(Lg.Cap("ycmfhlacxnlj")));
    SessionLogChk->setText(Win1252ToQString(Lg.Txt("ytgzwrfllssj")));
    AutoClearChk->setText(Win1252ToQString(Lg.Txt("ytihvaapkwxl") + ":"));
    for (int i = 0; i < AutoClearItemCount; ++i) AutoClearBox->setItemText(i, Win1252ToQString(Lg.W(PeriodKeys[i])));
    ClearNowBtn->setText(Win1252ToQString(Lg.Cap("ycmrtibrrrlt")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
}

void TMaintenanceForm::LoadFrom(const TQuellboxIni& ini)
{
    SessionLogChk->setChecked(!ini.ShowFullLog);
    AutoClearChk->setChecked(ini.DeleteLog);
    AutoClearBox->setCurrentIndex(AutoClearIndex(ini.DeleteLogDays));
}

int32_t TMaintenanceForm::ChosenDays() const { return AutoClearDays(AutoClearBox->currentIndex()); }

void TMaintenanceForm::ClearNowBtnClick()
{
    IQuellboxMainWindow* main = MainWindow();
    if (!main) return;
    // The cleanup day is reset and the chosen period is stored before the deletion runs, so the
    // deletion works with the period now shown in the box rather than the one last accepted.
    main->ResetLogCleanupDay();
    main->Settings().DeleteLogDays = ChosenDays();
    main->DeleteOldLogs();
    main->ReloadLog(main->Settings().ShowFullLog);
}
