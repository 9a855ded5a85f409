// What the setup start window (TLoadForm) needs of the setup wizard, and the one routine that
// creates the wizard for the program entry.
//
// Order of a setup start: the entry creates the wizard (CreateSetupWizard), the start window
// and TData; the start window's timer runs ReadSetup, offers Languages with DefaultLanguage
// preselected, and on Next (or at once with fewer than 2 languages) calls StartWizard.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/KvXLang.h"

namespace kvinst {

// The setup data's load progress: handled entries of count.
using TKvLoadProgress = std::function<void(int64_t handled, int64_t count)>;

class TKvSetupWizardLink {
public:
    virtual ~TKvSetupWizardLink() = default;
    // Reads the command line, the package's languages and the setup data, reporting the setup
    // data's load progress. False when the setup cannot go on: the routine has shown its
    // message and asked the program to end (TerminateProgram).
    virtual bool ReadSetup(const TKvLoadProgress& progress) = 0;
    // The package's languages in list order (the wizard owns them).
    virtual const TKvXLanguageList& Languages() const = 0;
    // The setup data's DefaultLanguage (a LangID).
    virtual int32_t DefaultLanguage() const = 0;
    // Prepares the pages and texts from the setup data and shows the wizard at its first page.
    virtual void StartWizard() = 0;
};

// The program entry's wizard for the setup role (the setup window, TSetupForm); args are the
// command line without the program's name. The window is created hidden.
std::unique_ptr<TKvSetupWizardLink> CreateSetupWizard(const std::vector<std::string>& args);

class TUnInstForm;

// The uninstall role's start: creates the uninstall window and runs its start routine with
// the command line (without the program's name). The window shows itself or asks the program
// to end; it lives until the program ends.
std::unique_ptr<TUnInstForm> StartUninstall(const std::vector<std::string>& args);

}  // namespace kvinst
