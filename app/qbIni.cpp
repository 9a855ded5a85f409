/*
 * Defines the program's stored settings object. Publish binds each setting field to its key name
 * so the ini machinery can read and write it, with the sort columns stored by their enum names and
 * the advanced settings and servers as nested objects. Reset gives the listed fields their
 * defaults, after the base class and the advanced settings, and also clears the process-wide day
 * of the last log cleanup.
 */
#include "app/qbIni.h"

#include "foundation/XSysUtils.h"

// Registers both classes with the class system under their base classes so they can be created and
// streamed by name.
QB_IMPLEMENT_CLASS(TQuellboxAdvIni, TXAdvIni)
QB_IMPLEMENT_CLASS_PUBLISHED(TQuellboxIni, TXIni)

const TEnumInfo LogSortColumnsInfo{"TLogSortColumns",
                                   {"lscNone", "lscCheck", "lscDate", "lscFrom", "lscEmail", "lscSubject",
                                    "lscSize", "lscAccount", "lscFilter", "lscFilterTerm", "lscReply"}};

// Process-wide day of the last log cleanup; 0 until one is recorded, and Reset sets it back to 0.
TDateTime lastLogCleanupDay = 0;

// A settings object with no owner.
TQuellboxIni::TQuellboxIni() : TQuellboxIni(nullptr) {}

// ProgramFolder is taken here because Reset builds the default sound paths from it.
TQuellboxIni::TQuellboxIni(TComponent* owner)
    : TXIni(owner),
      ProgramFolder(AppDir()),
      advIni_(std::make_unique<TQuellboxAdvIni>()),
      advServers_(std::make_unique<TXServerCollection>(this))
{
}

// Defined here, where the types held by the unique_ptr members are complete.
TQuellboxIni::~TQuellboxIni() = default;

void TQuellboxIni::Publish(TPublisher<TQuellboxIni>& p)
{
    using T = TQuellboxIni;
    p.String("DefaultBrowser", &T::DefaultBrowser);
    p.String("DefaultBrowserParam", &T::DefaultBrowserParam);
    p.String("DefaultMail", &T::DefaultMail);
    p.String("DefaultMailParam", &T::DefaultMailParam);
    p.Boolean("AutoClean", &T::AutoClean);
    p.Boolean("StartupCheckMail", &T::StartupCheckMail);
    p.Boolean("StartHelp", &T::StartHelp);
    p.Boolean("QuickLearn", &T::QuickLearn);
    p.Boolean("HangUpWhenFinished", &T::HangUpWhenFinished);
    p.Boolean("ShowFullLog", &T::ShowFullLog);
    p.Integer("AutoRun", &T::AutoRun);
    p.Integer("AutoCleanMinutes", &T::AutoCleanMinutes);
    p.Integer("CheckUpdates", &T::CheckUpdates);
    p.Float("MBDeleted", &T::MBDeleted);
    p.Float("MsgDeleted", &T::MsgDeleted);
    p.Float("qbAlertDate", &T::qbAlertDate);
    p.Float("CheckedDate", &T::CheckedDate);
    p.Float("MailLastChecked", &T::MailLastChecked);
    p.Boolean("DeleteLog", &T::DeleteLog);
    p.Integer("DeleteLogDays", &T::DeleteLogDays);
    p.Boolean("EnableSound", &T::EnableSound);
    p.Boolean("DefaultSound", &T::DefaultSound);
    p.String("MailSound", &T::MailSound);
    p.String("FailedSound", &T::FailedSound);
    p.Integer("lgID", &T::lgID);
    p.Boolean("ManualAutoConnect", &T::ManualAutoConnect);
    p.Boolean("PopupFailed", &T::PopupFailed);
    p.Boolean("PopupMail", &T::PopupMail);
    p.Integer("PopupMailType", &T::PopupMailType);
    p.Boolean("Form_Maximized", &T::Form_Maximized);
    p.Integer("Form_Width", &T::Form_Width);
    p.Integer("Form_Height", &T::Form_Height);
    p.Integer("Form_Left", &T::Form_Left);
    p.Integer("Form_Top", &T::Form_Top);
    p.Integer("DeletedPanel_Height", &T::DeletedPanel_Height);
    p.Integer("AccountPanel_Height", &T::AccountPanel_Height);
    p.Boolean("DeletedPanel_RollUpState", &T::DeletedPanel_RollUpState);
    p.Boolean("AccountPanel_RollUpState", &T::AccountPanel_RollUpState);
    p.Boolean("ManualSortAscending", &T::ManualSortAscending);
    p.Boolean("DeletedSortAscending", &T::DeletedSortAscending);
    // Sort columns are stored by their names from LogSortColumnsInfo, such as "lscDate", not by
    // number.
    p.Enum("ManualSortColumn", &T::ManualSortColumn, LogSortColumnsInfo);
    p.Enum("DeletedSortColumn", &T::DeletedSortColumn, LogSortColumnsInfo);
    p.String("ManualColumnWidths", &T::ManualColumnWidths);
    p.String("DeletedColumnWidths", &T::DeletedColumnWidths);
    p.String("AccountColumnWidths", &T::AccountColumnWidths);
    p.String("AccWorkColumnWidths", &T::AccWorkColumnWidths);
    // The advanced settings and server list are published as nested objects through their getters,
    // so they are read and written along with the main settings.
    p.Object("AdvIni", [](const T& o) -> TPersistent* { return o.AdvIni(); });
    p.Object("AdvServers", [](const T& o) -> TPersistent* { return o.AdvServers(); });
}

void TQuellboxIni::Reset()
{
    // The base class and the advanced settings are reset first, then this class's own fields.
    TXIni::Reset();
    advIni_->Reset();
    DefaultBrowser.clear();
    DefaultBrowserParam.clear();
    DefaultMail.clear();
    DefaultMailParam.clear();
    AutoClean = false;
    StartupCheckMail = false;
    StartHelp = true;
    QuickLearn = false;
    HangUpWhenFinished = true;
    ShowFullLog = true;
    AutoRun = 0;
    AutoCleanMinutes = 30;
    CheckUpdates = 1;
    MBDeleted = 0;
    MsgDeleted = 0;
    qbAlertDate = 0;
    CheckedDate = 0;
    MailLastChecked = 0;
    DeleteLog = false;
    DeleteLogDays = 7;
    EnableSound = true;
    DefaultSound = true;
    // Joined without a separator, so the defaults rely on ProgramFolder ending in one: "/opt/qb/"
    // gives "/opt/qb/mail.wav".
    MailSound = ProgramFolder + "mail.wav";
    FailedSound = ProgramFolder + "failed.wav";
    lgID = 9;
    PopupFailed = true;
    PopupMail = true;
    PopupMailType = 0;
    // Only the fields listed here get defaults; the window geometry, sort, column-width and
    // ManualAutoConnect fields keep what they held.
    lastLogCleanupDay = 0;
}
