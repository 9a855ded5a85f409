// The files of a data folder of the program's version 4 that the import reads: its settings
// file "Ini/quellbox.ini" (TqbIni) and its message log "quellbox.log" (TKvXSkinTMailBase),
// both object text. Only read: nothing here writes a file of the old folder.
//
// Ownership: each object owns its collections and lists. GUI thread only (XError). Loading
// reports as TXCustomIni::LoadFromFile does: false, with the values of before the load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XIni.h"
#include "foundation/XTypes.h"

class TStringList;
class TStrings;
class TqbFilterIniCollection;
class TqbMailLogCollection;

// The version-4 settings file. Its values after construction are the version's defaults;
// there is no Reset of its own, so a load starts from them.
class TqbIni : public TXIni {
    QB_DECLARE_CLASS(TqbIni)
public:
    TqbIni();
    // programFolder: where the default sound files are named ("<folder>mail.wav").
    explicit TqbIni(const std::string& programFolder);
    ~TqbIni() override;

    // --- Published, in stored order (after the inherited DocType and DocVer) ---
    int32_t FilteringOptions = 0;  // the one filtering mode of every account
    std::string DefaultBrowser;
    std::string DefaultMail;
    std::string DefaultMailParam;
    TqbFilterIniCollection* PrebuiltFiltersIni() const { return prebuiltFiltersIni_.get(); }
    std::string Filters;          // active spam filter ids
    std::string FriendlyFilters;  // active friend filter ids
    bool AutoClean = false;
    bool DeleteSize50 = false;
    bool StartupCheckMail = false;
    bool StartHelp = true;
    bool QuickLearn = false;
    bool HangUpWhenFinished = true;
    bool ShowFullLog = true;
    int32_t AutoRun = 0;
    int32_t AutoCleanMinutes = 30;
    int32_t DeleteSizeKB = 50;
    int32_t CheckUpdates = 1;
    double MBDeleted = 0;
    double MsgDeleted = 0;
    TDateTime qbAlertDate = 0;
    TDateTime CheckedDate = 0;
    TDateTime MailLastChecked = 0;
    bool DeleteLog = false;
    int32_t DeleteLogDays = 7;
    bool EnableSound = true;
    bool DefaultSound = true;
    std::string MailSound;
    std::string FailedSound;
    // Sorted, duplicates ignored, compared without regard to case.
    TStringList* FriendlyPassword() const { return friendlyPassword_.get(); }
    TStringList* IgnoredList() const { return ignoredList_.get(); }

    static void Publish(TPublisher<TqbIni>& p);

private:
    std::unique_ptr<TqbFilterIniCollection> prebuiltFiltersIni_;
    std::unique_ptr<TStringList> friendlyPassword_;
    std::unique_ptr<TStringList> ignoredList_;
};

// The version-4 message log: its messages in Data.
class TKvXSkinTMailBase : public TXIni {
    QB_DECLARE_CLASS(TKvXSkinTMailBase)
public:
    TKvXSkinTMailBase();
    ~TKvXSkinTMailBase() override;

    TqbMailLogCollection* Data() const { return data_.get(); }

    // Stamps DocType "Korvane Quellbox" and DocVer 1.
    void BeforeSave() override;

    static void Publish(TPublisher<TKvXSkinTMailBase>& p);

private:
    std::unique_ptr<TqbMailLogCollection> data_;
};

// The settings taken from a version-4 settings file into the program's settings, by name, in
// this order: AutoClean, StartupCheckMail, StartHelp, QuickLearn, HangUpWhenFinished,
// ShowFullLog, AutoRun, AutoCleanMinutes, FilteringOptions (no setting of the program: not
// taken), CheckUpdates, MBDeleted, MsgDeleted, qbAlertDate, CheckedDate, MailLastChecked,
// DeleteLog, DeleteLogDays, EnableSound, DefaultSound, MailSound, FailedSound. Made on first
// use; lives until the program ends.
const TStrings& GetImportPropNames();
