// The plain file dialogs of term import and export, used until the main window registers
// its own: a non-native QFileDialog titled with the main window's dialog titles.
#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "app/qbTermDialogs.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"

namespace {

constexpr const char* OpenTitle = "ycjnvomtfufr";
constexpr const char* SaveTitle = "yccavouwqucc";

// "Text files (*.txt)|*.txt|..." as Qt's name filters: each description without a bracketed
// tail of its own, followed by its masks in brackets ("*.a;*.b" becomes "*.a *.b").
QStringList nameFilters(const std::string& filter)
{
    const QStringList parts = Win1252ToQString(filter).split(u'|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.endsWith(u')')) {
            const qsizetype open = description.lastIndexOf(u'(');
            if (open >= 0) description = description.left(open).trimmed();
        }
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        result << description + QStringLiteral(" (") + masks + u')';
    }
    return result;
}

bool run(QFileDialog& dialog, const std::string& filter, std::string& fileName)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = nameFilters(filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    if (!fileName.empty()) dialog.selectFile(FileNameToQString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FileNameFromQString(dialog.selectedFiles().first());
    return true;
}

class TPlainTermFileDialogs : public IqbTermFileDialogs {
public:
    bool ExecuteOpen(const std::string& filter, std::string& fileName) override
    {
        QFileDialog dialog(QApplication::activeWindow(), Win1252ToQString(Lg.Cap(OpenTitle)));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return run(dialog, filter, fileName);
    }
    bool ExecuteSave(const std::string& filter, std::string& fileName) override
    {
        QFileDialog dialog(QApplication::activeWindow(), Win1252ToQString(Lg.Cap(SaveTitle)));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        return run(dialog, filter, fileName);
    }
};

}  // namespace

IqbTermFileDialogs& PlainTermFileDialogs()
{
    static TPlainTermFileDialogs dialogs;
    return dialogs;
}
