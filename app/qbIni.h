// The program's own settings (TQuellboxIni): options, counters and the main window's layout,
// stored as "quellbox.ini" in the working folder (zlib-compressed object text; plain object
// text is read too). Until the first Reset or load every key is zero, false or empty.
// TLogSortColumns names the sort column of the two message lists.
// GUI thread; loading and saving report as TXCustomIni does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/XAdvIni.h"
#include "foundation/XIni.h"
#include "foundation/XServerList.h"
#include "foundation/XTypes.h"

inline constexpr const char* SettingsFileName = "quellbox.ini";

// Sort column of the left-on-server list and the deleted log (one byte when stored).
enum TLogSortColumns : uint8_t {
    lscNone,
    lscCheck,
    lscDate,
    lscFrom,
    lscEmail,
    lscSubject,
    lscSize,
    lscAccount,
    lscFilter,
    lscFilterTerm,
    lscReply
};
extern const TEnumInfo LogSortColumnsInfo;

// The day the deleted log was last trimmed; Reset of the settings clears it.
extern TDateTime lastLogCleanupDay;

// The ad state kept with the settings.
class TQuellboxAdvIni : public TXAdvIni {
    QB_DECLARE_CLASS(TQuellboxAdvIni)
};

class TQuellboxIni : public TXIni {
    QB_DECLARE_CLASS(TQuellboxIni)
public:
    TQuellboxIni();
    explicit TQuellboxIni(TComponent* owner);
    ~TQuellboxIni() override;

    // Where the default sound files are looked for ("<folder>/mail.wav"): the running
    // program's folder unless set otherwise. Not stored.
    std::string ProgramFolder;

    // --- Published, in stored order ---
    std::string DefaultBrowser;
    std::string DefaultBrowserParam;
    std::string DefaultMail;
    std::string DefaultMailParam;
    bool AutoClean = false;
    bool StartupCheckMail = false;
    bool StartHelp = false;
    bool QuickLearn = false;
    bool HangUpWhenFinished = false;
    bool ShowFullLog = false;
    int32_t AutoRun = 0;  // 0 no autostart, 1 into the tray, 2 with the window open
    int32_t AutoCleanMinutes = 0;
    int32_t CheckUpdates = 0;  // 0 daily, 1 weekly, 2 monthly
    double MBDeleted = 0;
    double MsgDeleted = 0;
    TDateTime qbAlertDate = 0;
    TDateTime CheckedDate = 0;
    TDateTime MailLastChecked = 0;
    bool DeleteLog = false;
    int32_t DeleteLogDays = 0;
    bool EnableSound = false;
    bool DefaultSound = false;
    std::string MailSound;
    std::string FailedSound;
    int32_t lgID = 0;
    bool ManualAutoConnect = false;
    bool PopupFailed = false;
    bool PopupMail = false;
    int32_t PopupMailType = 0;  // 0 a friendly message left, 1 any left, 2 any left or deleted
    bool Form_Maximized = false;
    int32_t Form_Width = 0;
    int32_t Form_Height = 0;
    int32_t Form_Left = 0;
    int32_t Form_Top = 0;
    int32_t DeletedPanel_Height = 0;
    int32_t AccountPanel_Height = 0;
    bool DeletedPanel_RollUpState = false;
    bool AccountPanel_RollUpState = false;
    bool ManualSortAscending = false;
    bool DeletedSortAscending = false;
    TLogSortColumns ManualSortColumn = lscNone;
    TLogSortColumns DeletedSortColumn = lscNone;
    std::string ManualColumnWidths;
    std::string DeletedColumnWidths;
    std::string AccountColumnWidths;
    std::string AccWorkColumnWidths;
    TQuellboxAdvIni* AdvIni() const { return advIni_.get(); }
    TXServerCollection* AdvServers() const { return advServers_.get(); }

    // The defaults of the options and counters; ManualAutoConnect, the window layout and
    // AdvServers stay as they are. Clears AdvIni and lastLogCleanupDay.
    void Reset() override;

    static void Publish(TPublisher<TQuellboxIni>& p);

private:
    std::unique_ptr<TQuellboxAdvIni> advIni_;
    std::unique_ptr<TXServerCollection> advServers_;
};
