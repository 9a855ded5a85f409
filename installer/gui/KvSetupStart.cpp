// The setup and uninstall starts of the program entry: the setup window as the start window's
// wizard, and the uninstall window with its start routine.
#include "installer/gui/KvSetupStart.h"

#include "installer/gui/KvSetupForm.h"
#include "installer/gui/KvUnInstForm.h"

namespace kvinst {

std::unique_ptr<TKvSetupWizardLink> CreateSetupWizard(const std::vector<std::string>& args)
{
    return std::make_unique<TSetupForm>(args);
}

std::unique_ptr<TUnInstForm> StartUninstall(const std::vector<std::string>& args)
{
    auto form = std::make_unique<TUnInstForm>();
    form->Start(args);
    return form;
}

}  // namespace kvinst
