// The setup and uninstall starts as they stand before the wizard windows exist: the setup
// role reads the command line, the package's languages and checks that setup data follows
// them, so the start window can offer the languages; the wizard itself is not there yet, so
// Next ends the program. The uninstall role checks its log and ends. The wizards replace the
// bodies of CreateSetupWizard and StartUninstall.
#include "installer/gui/KvSetupStart.h"

#include "installer/KvPackageLanguages.h"
#include "installer/KvlgStream.h"
#include "installer/gui/KvInstApp.h"
#include "shared/KvMessageBox.h"
#include "shared/KvRStream.h"
#include "shared/KvString.h"
#include "shared/KvXRes.h"

namespace kvinst {

namespace {

constexpr int32_t kStopIcon = 32513;

void StopMessage(const char* textKey, const std::string& arg, const char* captionKey)
{
    MessageDialog(SafeFormat(CurrentLanguage.GetWord(textKey), arg), CurrentLanguage.GetWord(captionKey), kStopIcon,
                  0, KvMsgButtonsOK);
}

class TKvPackageLanguagesSetup : public TKvSetupWizardLink {
public:
    explicit TKvPackageLanguagesSetup(std::vector<std::string> args) : args_(std::move(args)) {}

    bool ReadSetup(const TKvLoadProgress& progress) override
    {
        UpdateLanguage();
        TKvSetupCommandLine line;
        if (!ParseSetupCommandLine(args_, line)) {
            StopMessage(kvres::MsgSetupInvalidParameters, "", kvres::CapErrorStartingSetup);
            TerminateProgram();
            return false;
        }
        int64_t offset = line.Offset;
        ReadPackageLanguages(line.PackagePath, offset, languages_);
        // The setup data container must follow the languages.
        TKvXResStream data;
        const bool usable = data.OpenFile(kvrRead, offset, line.PackagePath) &&
                            (data.CheckHeader(101, 101, 0) || data.CheckHeader(0, 0, 0));
        const int64_t count = usable ? IndexedEntryCount(data) : 0;
        if (progress) {
            progress(0, count);
            progress(count, count);
        }
        if (!usable) {
            StopMessage(kvres::MsgSetupDataCorrupted, line.PackagePath, kvres::CapErrorStartingSetup);
            TerminateProgram();
            return false;
        }
        return true;
    }
    const TKvXLanguageList& Languages() const override { return languages_; }
    int32_t DefaultLanguage() const override { return 0; }
    void StartWizard() override { TerminateProgram(); }

private:
    std::vector<std::string> args_;
    TKvXLanguageList languages_{true};
};

}  // namespace

std::unique_ptr<TKvSetupWizardLink> CreateSetupWizard(const std::vector<std::string>& args)
{
    return std::make_unique<TKvPackageLanguagesSetup>(args);
}

void StartUninstall(const std::vector<std::string>& args)
{
    const std::string log = args.empty() ? std::string() : Unquote(args[0]);
    TKvXResStream container;
    if (log.empty() || !container.OpenFile(kvrRead, 0, log))
        StopMessage(kvres::MsgUnableToOpenUninstallDataFile, log, kvres::CapErrorStartingUninstall);
    TerminateProgram();
}

}  // namespace kvinst
