/*
 * Rows are QStandardItems whose roles hold the path, the folder flag, a loaded flag, a sort key, a
 * has-children guess and a closed flag. Until fetchMore calls LoadChildren, hasChildren answers
 * from the guess. LoadChildren lists the folder, merges the listing into the existing rows, sorts
 * them and starts watching the folder. Watcher notices reach FolderChanged, which relists every
 * loaded row of that path, or, when the folder is gone, drops matching top-level rows and emits
 * RootRemoved. ClearRoots drops the rows and all watches together.
 */
#include "shared/gui/KvShellFolderModel.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <set>

#include "foundation/gui/XQtStrings.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// The roles sit above Qt::UserRole, apart from Qt's display, tool tip and icon roles.
constexpr int PathRole = Qt::UserRole + 1;
constexpr int FolderRole = Qt::UserRole + 2;
constexpr int LoadedRole = Qt::UserRole + 3;
constexpr int SortKeyRole = Qt::UserRole + 4;
constexpr int HasChildrenRole = Qt::UserRole + 5;  // before the first listing
constexpr int ClosedRole = Qt::UserRole + 6;       // a mount inside: never listed

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolderPath(const std::string& path)
{
    std::error_code ec;
    // The error_code form turns a missing or unreadable path into false instead of a throw.
    return !path.empty() && fs::is_directory(path, ec);
}

QIcon FolderIcon()
{
    QStyle* style = QApplication::style();
    QIcon icon;
    for (const QSize size : {QSize(16, 16), QSize(32, 32)}) {
        // The closed icon is for the Normal mode and the open one for Selected, at both sizes.
        icon.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(size), QIcon::Normal);
        icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(size), QIcon::Selected);
    }
    return icon;
}

}  // namespace

TKvShellFolderModel::TKvShellFolderModel(QObject* parent) : QStandardItemModel(parent)
{
    setSortRole(SortKeyRole);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TKvShellFolderModel::FolderChanged);
}

bool TKvShellFolderModel::ListedAsFolder(const fs::directory_entry& entry) const
{
    std::error_code ec;
    // The link test comes first because is_directory follows links; otherwise a link to a folder
    // lists as a folder.
    if (LinksAsLinks && entry.is_symlink(ec)) return false;
    return entry.is_directory(ec);
}

QStandardItem* TKvShellFolderModel::MakeItem(const std::string& path, bool folder, bool root) const
{
    // The filename of "/" is empty, so the root keeps "/" as its caption.
    const std::string name = path == "/" ? path : fs::path(path).filename().string();
    const QString caption = FileNameToQString(name);
    auto* item = new QStandardItem(caption);
    item->setEditable(false);
    item->setToolTip(FileNameToQString(path));
    item->setData(FileNameToQString(path), PathRole);
    item->setData(folder, FolderRole);
    item->setData(false, LoadedRole);
    // A mount below a root is not listed when the tree keeps to one file system.
    const bool closed = folder && !root && OneFileSystem && platform::IsMountPoint(path);
    item->setData(closed, ClosedRole);
    // HasEntries stops at the first entry it would show, but it runs once for each folder row
    // made, so loading a folder also reads each of its sub-folders.
    item->setData(folder && !closed && HasEntries(path), HasChildrenRole);
    // The sort key is the case-folded caption, a NUL, then the exact caption, so "apple" sorts
    // before "Banana", and "Readme" and "readme", equal once folded, still fall in a fixed order
    // by their exact captions.
    item->setData(caption.toCaseFolded() + QChar(0) + caption, SortKeyRole);
    // The icon is built once, on first use, after the application style exists.
    static const QIcon folderIcon = FolderIcon();
    QStyle* style = QApplication::style();
    std::error_code ec;
    // With LinksAsLinks, ListedAsFolder always makes a link a non-folder, so every link arrives
    // here. symlink_status does not follow the link.
    if (!folder && LinksAsLinks && fs::is_symlink(fs::symlink_status(path, ec))) {
        // A link, marked as one (the link icon of a folder or a file, the caption in italics).
        const bool toFolder = fs::is_directory(path, ec);
        item->setIcon(style->standardIcon(toFolder ? QStyle::SP_DirLinkIcon : QStyle::SP_FileLinkIcon));
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
        return item;
    }
    item->setIcon(folder ? folderIcon : style->standardIcon(QStyle::SP_FileIcon));
    return item;
}

QModelIndex TKvShellFolderModel::AddRoot(const std::string& path)
{
    const std::string folder = WithoutTrailingSlash(path);
    if (!IsFolderPath(folder)) return QModelIndex();
    QStandardItem* item = MakeItem(folder, true, true);
    if (RootPathCaptions) item->setText(FileNameToQString(folder));
    appendRow(item);
    // A root is watched before it is loaded, so its disappearance is noticed.
    Watch(folder);
    return item->index();
}

void TKvShellFolderModel::ClearRoots()
{
    clear();
    const QStringList watched = watcher_.directories();
    // The removal is skipped when nothing is watched, so removePaths never gets an empty list.
    if (!watched.isEmpty()) watcher_.removePaths(watched);
}

std::string TKvShellFolderModel::PathOf(const QModelIndex& index) const
{
    return index.isValid() ? FileNameFromQString(index.data(PathRole).toString()) : std::string();
}

bool TKvShellFolderModel::IsFolder(const QModelIndex& index) const
{
    return index.isValid() && index.data(FolderRole).toBool();
}

bool TKvShellFolderModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return QStandardItemModel::hasChildren(parent);
    if (!IsFolder(parent)) return false;
    // Once the folder is loaded the real rows answer; before that the stored guess shows the
    // expand arrow without listing the folder.
    if (parent.data(LoadedRole).toBool()) return QStandardItemModel::hasChildren(parent);
    return parent.data(HasChildrenRole).toBool();
}

bool TKvShellFolderModel::HasEntries(const std::string& folder) const
{
    // Whether there is anything to show, without listing it all.
    std::error_code ec;
    // The walk ends at the first error, so an unreadable folder counts as empty.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!ShowHidden && !name.empty() && name[0] == '.') continue;
        if (ShowFiles || ListedAsFolder(*it)) return true;
    }
    return false;
}

bool TKvShellFolderModel::canFetchMore(const QModelIndex& parent) const
{
    return parent.isValid() && IsFolder(parent) && !parent.data(LoadedRole).toBool();
}

void TKvShellFolderModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent)) LoadChildren(itemFromIndex(parent));
}

void TKvShellFolderModel::LoadChildren(QStandardItem* item)
{
    const std::string folder = FileNameFromQString(item->data(PathRole).toString());
    // What the folder holds now, by path, with whether each is a folder.
    std::set<std::pair<std::string, bool>> now;
    // For a closed mount the listing stays empty, so any rows it has are removed and none are
    // added.
    if (!item->data(ClosedRole).toBool()) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!ShowHidden && !name.empty() && name[0] == '.') continue;
            const bool isFolder = ListedAsFolder(*it);
            if (isFolder || ShowFiles) now.emplace(it->path().string(), isFolder);
        }
    }
    // Rows that are gone leave; rows that stay keep their own loaded children.
    for (int row = item->rowCount() - 1; row >= 0; --row) {
        QStandardItem* child = item->child(row);
        const std::pair<std::string, bool> key{FileNameFromQString(child->data(PathRole).toString()),
                                               child->data(FolderRole).toBool()};
        // Whatever erase leaves in now is new on disk and is appended below.
        if (now.erase(key) == 0) item->removeRow(row);
    }
    for (const auto& [path, isFolder] : now) item->appendRow(MakeItem(path, isFolder));
    // The sort uses SortKeyRole, set as the sort role in the constructor.
    item->sortChildren(0);
    // Only the first load sets the flag and adds the watch.
    if (!item->data(LoadedRole).toBool()) {
        item->setData(true, LoadedRole);
        Watch(folder);
    }
}

void TKvShellFolderModel::RefreshFolder(const std::string& path)
{
    const QString key = FileNameToQString(WithoutTrailingSlash(path));
    const QModelIndexList found =
        match(index(0, 0), PathRole, key, -1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    for (const QModelIndex& i : found) {
        if (i.data(LoadedRole).toBool()) LoadChildren(itemFromIndex(i));
    }
}

void TKvShellFolderModel::FolderChanged(const QString& folder)
{
    const std::string path = FileNameFromQString(folder);
    if (IsFolderPath(path)) {
        RefreshFolder(path);
        return;
    }
    // A top-level folder that is gone loses its row; a sub-folder goes with its parent's
    // change notice.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (PathOf(index(row, 0)) != path) continue;
        removeRow(row);
        emit RootRemoved(path);
    }
}

void TKvShellFolderModel::Watch(const std::string& path)
{
    // Without AutoRefresh nothing is watched, so FolderChanged never runs.
    if (!AutoRefresh) return;
    const QString q = FileNameToQString(path);
    // Several rows with one path share a single watch.
    if (!watcher_.directories().contains(q)) watcher_.addPath(q);
}
