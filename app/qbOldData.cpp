/*
 * Defines the published settings object and the mail-log document with their defaults and the
 * property names each publishes. TqbIni owns the prebuilt filter set and two string lists and
 * exposes them as object properties next to its scalar settings. TKvXSkinTMailBase owns one mail
 * log collection, published as Data, and stamps its document type and version in BeforeSave.
 * GetImportPropNames gives a fixed subset of the TqbIni names.
 */
#include "app/qbOldData.h"

#include "app/qbIni.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/qbFilterIni.h"
#include "mail/qbMailLog.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TqbIni, TXIni)
QB_IMPLEMENT_CLASS_PUBLISHED(TKvXSkinTMailBase, TXIni)

TqbIni::TqbIni() : TqbIni(AppDir()) {}

// The sound file names are appended directly to programFolder, so any separator between folder and
// file must already end programFolder.
TqbIni::TqbIni(const std::string& programFolder)
    : Filters(DefaultSpFilters),
      FriendlyFilters(DefaultFrFilters),
      MailSound(programFolder + "mail.wav"),
      FailedSound(programFolder + "failed.wav"),
      prebuiltFiltersIni_(std::make_unique<TqbFilterIniCollection>(this)),
      friendlyPassword_(std::make_unique<TStringList>(true, TDuplicates::dupIgnore)),
      ignoredList_(std::make_unique<TStringList>(true, TDuplicates::dupIgnore))
{
    // A zero cleanup day compares before any later today, so the first TrimLogFile call with a
    // positive today is not skipped.
    lastLogCleanupDay = 0;
}

TqbIni::~TqbIni() = default;

void TqbIni::Publish(TPublisher<TqbIni>& p)
{
    using T = TqbIni;
    // Each string given here is the name the value is published under, so renaming one changes
    // where it is stored and read.
    p.Integer("FilteringOptions", &T::FilteringOptions);
    p.String("DefaultBrowser", &T::DefaultBrowser);
    p.String("DefaultMail", &T::DefaultMail);
    p.String("DefaultMailParam", &T::DefaultMailParam);
    p.Object("PrebuiltFiltersIni", [](const T& o) -> TPersistent* { return o.PrebuiltFiltersIni(); });
    p.String("Filters", &T::Filters);
    p.String("FriendlyFilters", &T::FriendlyFilters);
    p.Boolean("AutoClean", &T::AutoClean);
    p.Boolean("DeleteSize50", &T::DeleteSize50);
    p.Boolean("StartupCheckMail", &T::StartupCheckMail);
    p.Boolean("StartHelp", &T::StartHelp);
    p.Boolean("QuickLearn", &T::QuickLearn);
    p.Boolean("HangUpWhenFinished", &T::HangUpWhenFinished);
    p.Boolean("ShowFullLog", &T::ShowFullLog);
    p.Integer("AutoRun", &T::AutoRun);
    p.Integer("AutoCleanMinutes", &T::AutoCleanMinutes);
    p.Integer("DeleteSizeKB", &T::DeleteSizeKB);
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
    p.Object("FriendlyPassword", [](const T& o) -> TPersistent* { return o.FriendlyPassword(); });
    p.Object("IgnoredList", [](const T& o) -> TPersistent* { return o.IgnoredList(); });
}

TKvXSkinTMailBase::TKvXSkinTMailBase() : data_(std::make_unique<TqbMailLogCollection>(this)) {}

TKvXSkinTMailBase::~TKvXSkinTMailBase() = default;

void TKvXSkinTMailBase::BeforeSave()
{
    DocType = "Korvane Quellbox";
    DocVer = 1;
}

void TKvXSkinTMailBase::Publish(TPublisher<TKvXSkinTMailBase>& p)
{
    p.Object("Data", [](const TKvXSkinTMailBase& o) -> TPersistent* { return o.Data(); });
}

const TStrings& GetImportPropNames()
{
    // Built once, on the first call, and returned by reference for the rest of the program.
    static const std::unique_ptr<TStringList> names = [] {
        auto list = std::make_unique<TStringList>();
        // All 21 names are also published by TqbIni; the filter strings, browser and mail
        // programs, prebuilt filters, size deletion, friendly passwords and ignored list are left
        // out.
        list->AddStrings({"AutoClean", "StartupCheckMail", "StartHelp", "QuickLearn", "HangUpWhenFinished",
                          "ShowFullLog", "AutoRun", "AutoCleanMinutes", "FilteringOptions", "CheckUpdates",
                          "MBDeleted", "MsgDeleted", "qbAlertDate", "CheckedDate", "MailLastChecked", "DeleteLog",
                          "DeleteLogDays", "EnableSound", "DefaultSound", "MailSound", "FailedSound"});
        return list;
    }();
    return *names;
}
