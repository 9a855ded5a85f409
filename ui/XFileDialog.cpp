/*
 * Turns component-style filter strings into Qt name filters and runs a non-native QFileDialog
 * configured from the fields of TOpenDialog. Execute maps the options to Qt's accept mode, file
 * mode and flags. It installs TQtFileDialog so that OnCanClose can veto an accept and, under
 * ofEnableIncludeNotify, TIncludeFilter so that OnIncludeItem can hide files. While the dialog
 * runs, folder, selection and filter changes are forwarded to the matching events. After an
 * accept, Files, FileName and FilterIndex are filled from Qt's selection.
 */
#include "ui/XFileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include <filesystem>

#include "foundation/XStrUtils.h"
#include "foundation/gui/XQtStrings.h"

namespace {

// "*.rtf;*.txt" as "*.rtf *.txt"; "*.*" as "*".
QString QtMasks(const std::string& masks)
{
    // Masks are split on ';', trimmed, and empty or repeated ones are dropped with a
    // case-sensitive comparison; "*.txt; *.TXT;;*.*" gives "*.txt *.TXT *".
    QStringList list;
    size_t start = 0;
    // The <= also reads the piece after the last ';'; the loop ends once start has moved past the
    // end.
    while (start <= masks.size()) {
        size_t end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        std::string mask = Trim(masks.substr(start, end - start));
        if (mask == "*.*") mask = "*";
        if (!mask.empty() && !list.contains(Win1252ToQString(mask))) list << Win1252ToQString(mask);
        start = end + 1;
    }
    // An empty or all-blank mask list becomes "*" so the filter still lists every file.
    if (list.isEmpty()) list << "*";
    return list.join(' ');
}

// Lets OnCanClose keep the dialog open.
class TQtFileDialog : public QFileDialog {
public:
    TQtFileDialog(TOpenDialog* owner) : owner_(owner) {}
    void accept() override
    {
        bool canClose = true;
        // The handler may clear canClose to keep the dialog open; without a handler the accept
        // goes ahead.
        if (owner_->OnCanClose) owner_->OnCanClose(owner_, canClose);
        if (canClose) QFileDialog::accept();
    }

private:
    TOpenDialog* owner_;
};

// Lists a file only when OnIncludeItem allows it; folders are always listed.
class TIncludeFilter : public QSortFilterProxyModel {
public:
    TIncludeFilter(TOpenDialog* owner, QObject* parent) : QSortFilterProxyModel(parent), owner_(owner) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Without a file-system source model or a handler, every row is listed.
        if (!files || !owner_->OnIncludeItem) return true;
        const QModelIndex index = files->index(row, 0, parent);
        // Folders always pass, so the user can still navigate into them.
        if (files->isDir(index)) return true;
        bool include = true;
        owner_->OnIncludeItem(owner_, FileNameFromQString(files->filePath(index)), include);
        return include;
    }

private:
    TOpenDialog* owner_;
};

// A full path opens its folder, or the nearest folder above it that exists, and names the
// rest there (the chooser only takes names below the folder it shows); a bare name is
// proposed as it is.
void ProposeFile(QFileDialog& dialog, const std::string& fileName)
{
    if (fileName.empty()) return;
    const std::filesystem::path file(fileName);
    if (!file.is_absolute()) {
        dialog.selectFile(FileNameToQString(fileName));
        return;
    }
    // Walks up from the parent until it reaches an existing directory or the root, and an
    // is_directory error counts as missing; with only /a existing, /a/missing/sub/f.txt opens /a
    // and proposes missing/sub/f.txt.
    std::filesystem::path folder = file.parent_path();
    std::error_code ec;
    while (folder != folder.root_path() && !std::filesystem::is_directory(folder, ec)) folder = folder.parent_path();
    dialog.setDirectory(FileNameToQString(folder.string()));
    dialog.selectFile(FileNameToQString(file.lexically_relative(folder).string()));
}

}  // namespace

QStringList ConvertFilter(const std::string& filter)
{
    QStringList result;
    size_t pos = 0;
    // Each step takes a text and the masks after its '|', then moves past the following '|'; a
    // text with no '|' after it gets empty masks, which become "*".
    while (pos < filter.size()) {
        size_t bar = filter.find('|', pos);
        const std::string text = filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        std::string masks;
        if (bar == std::string::npos) {
            pos = filter.size();
        } else {
            const size_t next = filter.find('|', bar + 1);
            masks = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
            pos = next == std::string::npos ? filter.size() : next + 1;
        }
        const QString qtMasks = QtMasks(masks);
        QString description = Win1252ToQString(Trim(text));
        // "Rich text files (*.rtf)" keeps its brackets and gets no second pair.
        const QString ending = "(" + qtMasks + ")";
        if (description.endsWith(ending)) description = description.left(description.size() - ending.size()).trimmed();
        // An empty description shows just the masks, so "|*.txt" gives "*.txt".
        const QString entry = description.isEmpty() ? qtMasks : description + " " + ending;
        result << entry;
    }
    return result;
}

TOpenDialog::~TOpenDialog()
{
    // If the owner is destroyed while its dialog is running, rejecting the dialog makes exec
    // return; the QPointer is null once the dialog is gone.
    if (dialog_) dialog_->reject();
}

bool TOpenDialog::Execute()
{
    TQtFileDialog dialog(this);
    // dialog_ points at this stack dialog only while exec runs and is cleared right after it.
    dialog_ = &dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog takes any name; an open dialog takes several existing files under
    // multi-select, otherwise a single file that must exist only under ofFileMustExist.
    if (IsSave())
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (Options & ofAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
    dialog.setSizeGripEnabled((Options & ofEnableSizing) != 0);
    if (Options & ofForceShowHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!Title.empty()) dialog.setWindowTitle(Win1252ToQString(Title));
    if (!DefaultExt.empty()) dialog.setDefaultSuffix(Win1252ToQString(DefaultExt));
    if (Options & ofEnableIncludeNotify) dialog.setProxyModel(new TIncludeFilter(this, &dialog));

    const QStringList filters = ConvertFilter(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1, and 0, 1 or an out-of-range value picks the first entry; with
        // three filters, 2 picks filters[1] and 5 picks filters[0].
        const int index = FilterIndex <= 1 || FilterIndex > filters.size() ? 0 : FilterIndex - 1;
        dialog.selectNameFilter(filters[index]);
    }
    // InitialDir is applied first, so a full FileName then moves the dialog to its own folder in
    // ProposeFile.
    if (!InitialDir.empty()) dialog.setDirectory(FileNameToQString(InitialDir));
    ProposeFile(dialog, FileName);

    QObject::connect(&dialog, &QFileDialog::directoryEntered, [this] {
        if (OnFolderChange) OnFolderChange(this);
    });
    QObject::connect(&dialog, &QFileDialog::currentChanged, [this] {
        if (OnSelectionChange) OnSelectionChange(this);
    });
    QObject::connect(&dialog, &QFileDialog::filterSelected, [this] {
        if (OnTypeChange) OnTypeChange(this);
    });

    const bool ok = dialog.exec() == QDialog::Accepted;
    dialog_ = nullptr;
    if (!ok) return false;
    // Files is refilled only on accept, so a cancel leaves the previous choice in place.
    Files.Clear();
    for (const QString& file : dialog.selectedFiles()) Files.Add(FileNameFromQString(file));
    if (Files.Count() > 0) FileName = Files.Get(0);
    // Maps the chosen Qt filter back to a 1-based index; a filter that is not found leaves
    // FilterIndex unchanged.
    const int chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) FilterIndex = chosen + 1;
    return true;
}
