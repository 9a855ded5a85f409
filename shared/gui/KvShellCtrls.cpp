#include "shared/gui/KvShellCtrls.h"

#include <QHeaderView>
#include <QItemSelectionModel>

TKvMultiShellTreeView::TKvMultiShellTreeView(QWidget* parent) : QTreeView(parent), model_(this)
{
    // Each root is a folder of its own, shown with its path.
    model_.RootPathCaptions = true;
    setModel(&model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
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
    if (!root.isValid()) return;
    if (model_.canFetchMore(root)) model_.fetchMore(root);
    expand(root);
}

void TKvMultiShellTreeView::Reload()
{
    setUpdatesEnabled(false);
    model_.ClearRoots();
    for (int i = 0; i < Paths.Count(); ++i) AddPathNode(Paths[i]);
    setUpdatesEnabled(true);
}

void TKvMultiShellTreeView::SetShowFiles(bool show)
{
    model_.ShowFiles = show;
    Reload();
}

std::string TKvMultiShellTreeView::SelectedPath() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? std::string() : model_.PathOf(selected.first());
}
