// The multi-root shell tree: a tree view whose top-level rows are the folders listed in
// Paths, each captioned with its whole path (the uninstaller shows leftover folders in one),
// over TKvShellFolderModel. A path that is no existing folder is kept in Paths but shows no
// row; Reload rebuilds the rows from Paths (a folder created since then appears). Each
// top-level row is expanded one level. Rows stay on their top-level folder's file system
// (TKvShellFolderModel::OneFileSystem): nothing mounted inside one is listed. Changes on disk
// are followed through the model's watcher (GUI thread).
//
// The view owns its model; Paths belongs to the view. GUI thread only; nothing throws.
#pragma once

#include <QTreeView>

#include <string>

#include "foundation/XStringList.h"
#include "shared/gui/KvShellFolderModel.h"

class TKvMultiShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TKvMultiShellTreeView(QWidget* parent = nullptr);

    // The folders of the top-level rows, in order.
    TStringList Paths;

    // Appends path to Paths and adds its row.
    void AddPath(const std::string& path);
    // Adds a top-level row for path when it is an existing folder.
    void AddPathNode(const std::string& path);
    // Clears the rows and adds one for every entry of Paths again.
    void Reload();
    // Expands the rows breadth-first, reading each folder it opens, until maxRows rows below
    // the top-level ones are loaded or the folders maxDepth levels below them are reached.
    // True when every folder is open; false when the walk stopped at a bound with a folder
    // that holds more still closed (it opens on a click, one level at a time).
    bool ExpandWithin(int maxRows, int maxDepth);
    // Files are shown below their folders too (the rows are rebuilt).
    void SetShowFiles(bool show);

    TKvShellFolderModel& Model() { return model_; }
    // The path of the selected row; empty when none is selected.
    std::string SelectedPath() const;

signals:
    // The selection moved to the row of path.
    void PathChanged(const std::string& path);

private:
    TKvShellFolderModel model_;
};
