/*
 * The view keeps Paths as its list of roots and makes each one a model root through AddPathNode,
 * which reads the root's folder at once and expands it one level. Reload clears the model's roots
 * and its watches, then replays Paths, so a folder created since can appear. ExpandWithin opens
 * folder rows breadth-first, reading each one, within bounds on rows and depth. A move of the
 * current row is passed on as PathChanged with that row's path.
 */
#include "shared/gui/KvShellCtrls.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <deque>
#include <utility>

TKvMultiShellTreeView::TKvMultiShellTreeView(QWidget* parent) : QTreeView(parent), model_(this)
{
    // Each root is a folder of its own, shown with its path.
    model_.RootPathCaptions = true;
    model_.OneFileSystem = true;  // what is mounted inside a folder is not its own
    setModel(&model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index, as when the rows are cleared, emits nothing.
                if (current.isValid()) emit PathChanged(model_.PathOf(current));
            });
}

void TKvMultiShellTreeView::AddPath(const std::string& path)
{
    Paths.Add(path);
    AddPathNode(path);
}

void TKvMultiShellTreeView::AddPathNode(const std::string& path)
{
    const QModelIndex root = model_.AddRoot(path);
    // A path that is no folder stays in Paths but gets no row.
    if (!root.isValid()) return;
    // The row's children are read before it expands, so it opens already filled.
    if (model_.canFetchMore(root)) model_.fetchMore(root);
    expand(root);
}

void TKvMultiShellTreeView::Reload()
{
    // Repainting stays off so the view does not redraw after the clear and after each root added
    // again.
    setUpdatesEnabled(false);
    model_.ClearRoots();
    for (int i = 0; i < Paths.Count(); ++i) AddPathNode(Paths[i]);
    setUpdatesEnabled(true);
}

bool TKvMultiShellTreeView::ExpandWithin(int maxRows, int maxDepth)
{
    std::deque<std::pair<QPersistentModelIndex, int>> pending;
    for (int row = 0; row < model_.rowCount(); ++row) pending.emplace_back(model_.index(row, 0), 0);
    int rows = 0;
    while (!pending.empty()) {
        const auto [at, depth] = pending.front();
        pending.pop_front();
        // Persistent indexes follow rows that each fetch's sorting moves. A row with nothing below
        // it is skipped and not counted.
        if (!at.isValid() || !model_.hasChildren(at)) continue;
        // Already-loaded folders still open past the row budget, because that costs no reading.
        // Example: with maxRows 100 and a root holding 150 rows, rows is 150 after the root, so
        // the next unread folder ends the walk with false.
        if (depth >= maxDepth || (model_.canFetchMore(at) && rows >= maxRows)) return false;
        if (model_.canFetchMore(at)) model_.fetchMore(at);
        rows += model_.rowCount(at);
        expand(at);
        for (int row = 0; row < model_.rowCount(at); ++row) {
            const QModelIndex child = model_.index(row, 0, at);
            // Files count toward rows but are never queued.
            if (model_.IsFolder(child)) pending.emplace_back(child, depth + 1);
        }
    }
    return true;
}

void TKvMultiShellTreeView::SetShowFiles(bool show)
{
    model_.ShowFiles = show;
    Reload();
}

std::string TKvMultiShellTreeView::SelectedPath() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Selection is single, so the first index is the one selected row.
    return selected.isEmpty() ? std::string() : model_.PathOf(selected.first());
}
