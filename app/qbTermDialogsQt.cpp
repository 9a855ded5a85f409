// The plain file dialogs of term import and export, used until the main window registers
// its own: the class library's open and save choosers, titled with the main window's dialog
// titles.
#include "app/qbTermDialogs.h"
#include "foundation/XLanguage.h"
#include "ui/XFileDialog.h"

namespace {

constexpr const char* OpenTitle = "ycjnvomtfufr";
constexpr const char* SaveTitle = "yccavouwqucc";

bool run(TOpenDialog& dialog, const char* title, const std::string& filter, std::string& fileName)
{
    dialog.Title = Lg.Cap(title);
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.FileName = fileName;
    if (!dialog.Execute()) return false;
    fileName = dialog.FileName;
    return true;
}

class TPlainTermFileDialogs : public IqbTermFileDialogs {
public:
    bool ExecuteOpen(const std::string& filter, std::string& fileName) override
    {
        TOpenDialog dialog;
        dialog.Options |= ofFileMustExist;
        return run(dialog, OpenTitle, filter, fileName);
    }
    bool ExecuteSave(const std::string& filter, std::string& fileName) override
    {
        TSaveDialog dialog;
        dialog.DefaultExt = "txt";
        dialog.Options |= ofOverwritePrompt;
        return run(dialog, SaveTitle, filter, fileName);
    }
};

}  // namespace

IqbTermFileDialogs& PlainTermFileDialogs()
{
    static TPlainTermFileDialogs dialogs;
    return dialogs;
}
