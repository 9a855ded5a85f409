/*
 * Implements the language wizard. Headers are read from built-in streams or files with the header
 * filer and listed once per LgID. Registered controls are filled with the sorted names. A switch
 * loads a whole project with the full filer into Lg. Each switch runs with language notification
 * suspended; TNotifySuspension resumes it on every path, and notifies the listeners only on the
 * normal path. A control and its wizard point at each other, and each side clears the other's link
 * when it is destroyed.
 */
#include "foundation/XLanguageWizard.h"

#include <algorithm>
#include <memory>

#include "foundation/XFilerIO.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageFiler.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XSysUtils.h"

QB_IMPLEMENT_CLASS(TXLgWizard, TPersistent)

TXLgWizard LgWizard(LgQuellboxAppID, LgQuellboxAppVer);

namespace {

// Suspends language notification for a switch and makes sure it is resumed on every path,
// also when a step raises; the normal path resumes with a notification itself.
class TNotifySuspension {
public:
    TNotifySuspension() { SuspendLanguageNotify(); }
    ~TNotifySuspension()
    {
        // Still active only when Resume was not reached, that is, when a step threw; notification
        // then resumes without calling the listeners.
        if (active_) ResumeLanguageNotify(false);
    }
    TNotifySuspension(const TNotifySuspension&) = delete;
    TNotifySuspension& operator=(const TNotifySuspension&) = delete;
    void Resume()
    {
        // Cleared first, so the destructor cannot resume a second time even if a listener called
        // by the notification throws.
        active_ = false;
        ResumeLanguageNotify(true);
    }

private:
    bool active_ = true;
};

}  // namespace

// ---- TXLgControl ----

TXLgControl::~TXLgControl()
{
    if (wizard_) wizard_->UnregisterControl(this);
}

void TXLgControl::LanguagePicked(int index)
{
    if (wizard_) wizard_->Pick(index);
}

// ---- TXLgWizard ----

TXLgWizard::~TXLgWizard()
{
    // Clears each control's back link, so a control destroyed later does not call
    // UnregisterControl on a wizard that is gone.
    for (TXLgControl* control : controls_) control->wizard_ = nullptr;
}

bool TXLgWizard::addHeader(TXLgHeader* header)
{
    // Ownership is taken at once, so a header with a duplicate LgID is freed on return; only a new
    // id moves it into the owning list.
    std::unique_ptr<TXLgHeader> owned(header);
    if (headers_.IndexOfLgID(header->LgID) >= 0) return false;
    headers_.Add(owned.release());
    Refill();
    return true;
}

bool TXLgWizard::AddLanguageStream(TStream& stream)
{
    auto header = std::make_unique<TXLgHeader>();
    header->AppID = AppID;
    header->AppVer = AppVer;
    // AppID and AppVer are set before loading because the header filer takes them from the
    // attached header, which refuses a language of another application or version.
    if (!LoadObjectFromStream(stream, TXLgHeaderFiler::StaticClass(), header.get(), nullptr, DefaultRaise))
        return false;
    header->FileName.clear();
    // Only the stream's address is kept; a later switch to this language reads the stream again.
    header->Stream = &stream;
    return addHeader(header.release());
}

bool TXLgWizard::AddLanguageFile(const std::string& fileName)
{
    auto header = std::make_unique<TXLgHeader>();
    header->AppID = AppID;
    header->AppVer = AppVer;
    if (!LoadObjectFromFile(fileName, TXLgHeaderFiler::StaticClass(), header.get(), nullptr, DefaultRaise))
        return false;
    header->FileName = fileName;
    // Stream is cleared, so loadProject reads this language from FileName.
    header->Stream = nullptr;
    return addHeader(header.release());
}

void TXLgWizard::ScanLanguageFiles(const std::string& folder, const std::string& masks)
{
    size_t start = 0;
    // The <= also visits an empty piece after the last ';'. For example, "*.lng; *.txt" gives
    // "*.lng" and "*.txt", and "a;;" gives "a" plus two empty pieces that are skipped.
    while (start <= masks.size()) {
        size_t end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        std::string mask = masks.substr(start, end - start);
        // For an all-space mask, find_first_not_of returns npos and erase clears the whole string;
        // find_last_not_of then returns npos, npos+1 wraps to 0, and nothing more is erased.
        mask.erase(0, mask.find_first_not_of(' '));
        mask.erase(mask.find_last_not_of(' ') + 1);
        start = end + 1;
        if (mask.empty()) continue;
        TStringList files;
        ListFilesIn(folder, mask, files, false);
        // Each file that is listed goes through addHeader, which sorts the headers and refills
        // every control once.
        for (int i = 0; i < files.Count(); ++i) AddLanguageFile(files[i]);
    }
}

void TXLgWizard::RegisterControl(TXLgControl* control)
{
    if (!control) return;
    // A control belongs to at most one wizard, so it is taken off its former wizard first.
    if (control->wizard_ && control->wizard_ != this) control->wizard_->UnregisterControl(control);
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) controls_.push_back(control);
    control->wizard_ = this;
    fill(control);
}

void TXLgWizard::UnregisterControl(TXLgControl* control)
{
    const auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    control->wizard_ = nullptr;
}

void TXLgWizard::fill(TXLgControl* control)
{
    if (LanguageNotifySuspended()) return;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(headers_.Count()));
    for (int i = 0; i < headers_.Count(); ++i) names.push_back(headers_.Headers(i)->Name);
    control->FillLanguages(names);
    // Once a language was loaded, a refilled control shows it marked again.
    if (switched_) {
        const int current = headers_.IndexOfLgID(LgID);
        if (current >= 0) control->MarkLanguage(current);
    }
}

void TXLgWizard::Refill()
{
    headers_.Sort();
    // A copy: a control may unregister itself while it is filled.
    const std::vector<TXLgControl*> controls = controls_;
    for (TXLgControl* control : controls) {
        // A control that was unregistered during an earlier control's fill is skipped.
        if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) fill(control);
    }
}

bool TXLgWizard::loadProject(TXLgProject& project, const TXLgHeader& header) const
{
    if (header.Stream)
        return LoadObjectFromStream(*header.Stream, TXLgFiler::StaticClass(), &project, nullptr, DefaultRaise);
    return LoadObjectFromFile(header.FileName, TXLgFiler::StaticClass(), &project, nullptr, DefaultRaise);
}

void TXLgWizard::install(TXLgProject& project)
{
    Lg.Clear();
    TXBCollection& items = project.Items();
    for (int i = 0; i < items.Count(); ++i) {
        TXB* item = items.Items(i);
        item->Data().SetPosition(0);
        Lg.AddItem(item->Name, item->Format, item->Data(), item->AllowTranslate);
        // The item's bytes are released once Lg.AddItem returns, so the project and Lg do not both
        // hold them afterwards.
        item->Data().Clear();
    }
    Lg.LoadWords(project.WordsStream(), true);
}

bool TXLgWizard::switchTo(int& index)
{
    // Every project starts with the wizard's AppID and AppVer, which the filer requires the
    // language to carry.
    auto fresh = [this] {
        auto project = std::make_unique<TXLgProject>();
        project->AppID = AppID;
        project->AppVer = AppVer;
        return project;
    };
    std::unique_ptr<TXLgProject> project = fresh();
    bool loaded = loadProject(*project, *headers_.Headers(index));
    bool installed = false;
    if (loaded) {
        // Only install is guarded here; a throw from loadProject leaves switchTo, and the
        // suspension object then resumes notification without calling listeners.
        try {
            install(*project);
            installed = true;
        } catch (const std::exception&) {
            // A word table that cannot be read as text: the built-in language takes its place.
            Lg.Clear();
        }
    }
    // Reached when the picked language failed to load or install. For example, a bad file at index
    // 2 is replaced by the first header with a Stream, and index becomes that header's index so
    // the controls mark what is really loaded.
    if (!installed) {
        const int fallback = headers_.IndexOfDefault();
        if (fallback < 0) return false;
        project = fresh();
        if (!loadProject(*project, *headers_.Headers(fallback))) return false;
        index = fallback;
        // Not guarded: a fallback that fails to install throws out of SwitchLanguage.
        install(*project);
    }
    // LgID takes the id that Lg reports, not the header's; SwitchToLanguageID later looks that id
    // up.
    LgID = Lg.GetLangID();
    switched_ = true;
    // OnChange sees the project before it is freed; the listeners are called only later, when
    // SwitchLanguage resumes notification.
    if (OnChange) OnChange(project.get());
    project.reset();
    // Iterates a copy of controls_, not the live list.
    for (TXLgControl* control : std::vector<TXLgControl*>(controls_)) control->MarkLanguage(index);
    return true;
}

bool TXLgWizard::SwitchLanguage(int index)
{
    if (index < 0 || index >= headers_.Count()) return false;
    TNotifySuspension suspension;
    const bool ok = switchTo(index);
    // Resume notifies the listeners even when switchTo returned false.
    suspension.Resume();
    return ok;
}

bool TXLgWizard::SwitchToLanguageID()
{
    const int index = headers_.IndexOfLgID(LgID);
    // An unlisted LgID falls back to index 0, which after a Refill holds the default language if
    // it is listed.
    return SwitchLanguage(index < 0 ? 0 : index);
}

void TXLgWizard::Pick(int index)
{
    // An index of -1 is a control reporting no entry; a pick made while notification is suspended
    // is ignored.
    if (LanguageNotifySuspended() || index < 0) return;
    try {
        SwitchLanguage(index);
    } catch (const std::exception&) {
        // A pick comes from the event loop, which nothing may cross.
    }
}
