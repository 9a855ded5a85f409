// The folder model of the shell tree views: top-level rows for folders of the file system
// (added one by one), their sub-folders (and, when asked, files) as child rows loaded when a
// row is first expanded, each level sorted by caption. Rows carry the folder's name as
// caption, the full path as tool tip and the shell's folder icons (closed; open when
// selected). Loaded folders are watched with QFileSystemWatcher on the GUI thread: a change
// reloads that folder's rows, and a top-level folder that disappears loses its row.
//
// Owned by its view or the caller (a QObject). Paths are file-system names (bytes) with "/";
// GUI thread only; nothing throws.
#pragma once

#include <QFileSystemWatcher>
#include <QStandardItemModel>

#include <filesystem>
#include <string>

class TKvShellFolderModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit TKvShellFolderModel(QObject* parent = nullptr);

    // Files are listed below their folders too (default: folders only).
    bool ShowFiles = false;
    // Hidden entries (names starting with ".") are listed too (default: no).
    bool ShowHidden = false;
    // Loaded folders are watched and follow changes on disk (default: yes); without it a
    // folder's rows change only through RefreshFolder.
    bool AutoRefresh = true;
    // Top-level rows are captioned with their whole path instead of their name (default: no),
    // so that two roots of the same name tell apart.
    bool RootPathCaptions = false;
    // Rows stay on the file system of their top-level row (default: no): a sub-folder where
    // something is mounted (a file system, a bound folder) shows as a folder with nothing in it.
    bool OneFileSystem = false;
    // A link below a top-level row shows as a link (default: no, a link to a folder is a
    // folder row like any other): a row of its own marked as a link (link icon, caption in
    // italics), listed as files are (ShowFiles), with nothing below it, as nothing behind it
    // belongs to the folder.
    bool LinksAsLinks = false;

    // Appends a top-level row for path when it is an existing folder (a trailing "/" is
    // ignored); the row's index, or an invalid index when it is none.
    QModelIndex AddRoot(const std::string& path);
    // Removes every row and stops watching.
    void ClearRoots();
    // The path of a row (folders without a trailing "/"); empty for an invalid index.
    std::string PathOf(const QModelIndex& index) const;
    bool IsFolder(const QModelIndex& index) const;
    // Reloads the child rows of every loaded row of that folder.
    void RefreshFolder(const std::string& path);

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A top-level folder was removed from the file system (its row is gone).
    void RootRemoved(const std::string& path);

private:
    QStandardItem* MakeItem(const std::string& path, bool folder, bool root = false) const;
    // Whether an entry of a folder is listed as a folder row.
    bool ListedAsFolder(const std::filesystem::directory_entry& entry) const;
    bool HasEntries(const std::string& folder) const;
    void LoadChildren(QStandardItem* item);
    void FolderChanged(const QString& folder);
    void Watch(const std::string& path);

    QFileSystemWatcher watcher_;
};
