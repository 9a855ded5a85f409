// TKvShellTreeView: the single-root shell tree. Its one top-level row is the file-system
// root (platform::FileSystemRoot, so QUELLBOX_ROOT when set); each row lists its sub-folders,
// hidden ones included, when it is first expanded, one level at a time (a folder link is a
// row like any other and is only listed when the user opens it). Changes on disk are not
// followed: RefreshNode re-reads one row. The folder picker of the ui library stands on it.
//
// The view owns its model (TKvShellFolderModel, shared with the multi-root tree). Paths are
// file-system names with "/" and no trailing "/" (the root itself is "/" or the root
// folder). GUI thread only; nothing throws.
#pragma once

#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

#include "shared/gui/KvShellFolderModel.h"

class TKvShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TKvShellTreeView(QWidget* parent = nullptr);

    // The folder of the selected row; empty when none is selected.
    std::string Path() const;
    // Opens the rows down to path and selects it; false (nothing changed) when path is no
    // existing folder below the root.
    bool SetPath(const std::string& path);
    // The selected row (invalid when none).
    QModelIndex Selected() const;
    // Re-reads the rows below index (lists them when they were never listed).
    void RefreshNode(const QModelIndex& index);
    // The child rows of index with their folder paths, in the order shown.
    std::vector<std::pair<QModelIndex, std::string>> ChildFolders(const QModelIndex& index);
    // Selects a row (OnPathChanged follows).
    void SelectNode(const QModelIndex& index);
    // The root's folder.
    const std::string& RootPath() const { return root_; }

    // The tree cannot be changed by the user (no renaming).
    bool ReadOnly = false;

    TKvShellFolderModel& Model() { return model_; }

    // (sender, the folder of the newly selected row).
    std::function<void(TKvShellTreeView* sender, const std::string& path)> OnPathChanged;

private:
    TKvShellFolderModel model_;
    std::string root_;
};
