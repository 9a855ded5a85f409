// The plain file dialogs of term import and export, used until the main window registers
// its own: the class library's open and save choosers, titled with the main window's dialog
// titles. Each remembers the folder of the file chosen in it last.
#include "app/qbTermDialogs.h"

#include <filesystem>

#include "foundation/XLanguage.h"
#include "ui/XFileDialog.h"

namespace {

constexpr const char* OpenTitle = "ycjnvomtfufr";
constexpr const char* SaveTitle = "yccavouwqucc";

// Runs the chooser in folder (the folder of the file chosen in it the last time, empty at
// first) and remembers the folder of the file chosen now.
bool run(TOpenDialog& dialog, const char* title, const std::string& filter, std::string& fileName,
         std::string& folder)
{
    dialog.Title = Lg.Cap(title);
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.FileName = fileName;
    dialog.InitialDir = folder;
    if (!dialog.Execute()) return false;
    fileName = dialog.FileName;
    folder = std::filesystem::path(fileName).parent_path().string() + "/";
    return true;
}

class TPlainTermFileDialogs : public IqbTermFileDialogs {
public:
    bool ExecuteOpen(const std::string& filter, std::string& fileName) override
    {
        TOpenDialog dialog;
        dialog.Options |= ofFileMustExist;
        return run(dialog, OpenTitle, filter, fileName, openFolder_);
    }
    bool ExecuteSave(const std::string& filter, std::string& fileName) override
    {
        TSaveDialog dialog;
        dialog.DefaultExt = "txt";
        dialog.Options |= ofOverwritePrompt;
        return run(dialog, SaveTitle, filter, fileName, saveFolder_);
    }

private:
    std::string openFolder_;
    std::string saveFolder_;
};

}  // namespace

IqbTermFileDialogs& PlainTermFileDialogs()
{
    static TPlainTermFileDialogs dialogs;
    return dialogs;
}
