// The language wizard: keeps the list of available languages (the built-in one and the
// language files found beside the program), shows them in the registered controls (the
// Languages menu, combo boxes) and switches the current language Lg to the one picked, after
// which every language listener re-reads its texts.
//
// Controls are reached through TXLgControl, so this unit needs no window library; the window
// layer adapts a menu and a combo box (foundation/gui). A control unregisters itself when it
// is destroyed; the wizard owns its headers, never its controls.
//
// Failure: languages that cannot be read are not listed (nothing is reported); a language
// that cannot be loaded when picked is replaced by the built-in one; SwitchLanguage returns
// false only when no language could be loaded, and then leaves Lg as it was.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/XLanguageHeaders.h"
#include "foundation/XStreams.h"

class TXLgWizard;

// A control that shows the available languages: filled with their names in list order, one
// of them marked as the current language; it reports the entry the user picks.
class TXLgControl {
public:
    TXLgControl() = default;
    TXLgControl(const TXLgControl&) = delete;
    TXLgControl& operator=(const TXLgControl&) = delete;
    // Unregisters the control from its wizard.
    virtual ~TXLgControl();

    // Replaces the entries by names (a menu: one radio item each; nothing marked).
    virtual void FillLanguages(const std::vector<std::string>& names) = 0;
    // Marks entry index as the current language (a menu item checked, a combo box's item
    // index); an index without an entry marks nothing.
    virtual void MarkLanguage(int index) = 0;

    TXLgWizard* Wizard() const { return wizard_; }

protected:
    // To be called by the control when the user picks entry index (-1: none).
    void LanguagePicked(int index);

private:
    friend class TXLgWizard;
    TXLgWizard* wizard_ = nullptr;
};

class TXLgWizard : public TPersistent {
    QB_DECLARE_CLASS(TXLgWizard)
public:
    TXLgWizard() = default;
    TXLgWizard(uint32_t appId, uint32_t appVer) : AppID(appId), AppVer(appVer) {}
    ~TXLgWizard() override;

    // The language to switch to at start; after a switch, the id of the language loaded.
    int32_t LgID = DefaultLgID;
    // The application id and version that languages must carry.
    uint32_t AppID = 0;
    uint32_t AppVer = 0;
    // Called after a switch with the loaded TXLgProject as sender, before the listeners.
    std::function<void(TObject* sender)> OnChange;

    // The available languages, at most one per LgID (after Refill: the default first).
    TXLgHeaderList& Headers() { return headers_; }
    const TXLgHeaderList& Headers() const { return headers_; }
    const std::vector<TXLgControl*>& Controls() const { return controls_; }

    // Lists the language in stream (built-in data; the stream is kept, not owned) unless it
    // does not read or its LgID is listed already. True when it was listed.
    bool AddLanguageStream(TStream& stream);
    // The same for a language file.
    bool AddLanguageFile(const std::string& fileName);
    // Lists the files of folder (not its sub-folders) that match any of masks (separated by
    // ";"), in the order ListFilesIn gives them.
    void ScanLanguageFiles(const std::string& folder, const std::string& masks);

    // Adds the control (not owned) and fills it; a control registered again stays once.
    void RegisterControl(TXLgControl* control);
    void UnregisterControl(TXLgControl* control);
    // Sorts the headers and fills every control again (nothing while language notification
    // is suspended).
    void Refill();

    // Loads the language at index into Lg (the built-in one when it cannot be loaded), marks
    // it in the controls and notifies the listeners. False for an index outside the list, or
    // when neither language could be loaded (Lg is then left as it was).
    bool SwitchLanguage(int index);
    // SwitchLanguage of the language with LgID, or of the first one when it is not listed.
    bool SwitchToLanguageID();
    // A pick of a control: nothing while notification is suspended or for index < 0; else
    // SwitchLanguage(index). Nothing thrown leaves it.
    void Pick(int index);

private:
    bool addHeader(TXLgHeader* header);
    void fill(TXLgControl* control);
    // Reads the language of header into project; false when it does not read.
    bool loadProject(TXLgProject& project, const TXLgHeader& header) const;
    // Empties Lg and fills it from project (the items' bytes move).
    void install(TXLgProject& project);
    // Steps 2 to 7 of a switch, with notification suspended; index becomes the one loaded.
    bool switchTo(int& index);

    TXLgHeaderList headers_;
    std::vector<TXLgControl*> controls_;
    bool switched_ = false;
};

// The program's wizard (application id 2000, version 500).
extern TXLgWizard LgWizard;
