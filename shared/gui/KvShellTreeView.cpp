/*
 * Shows a tree of folders with one root row, taken from the platform's file-system root, over a
 * TKvShellFolderModel the view owns. The constructor adds and expands that root. It also forwards
 * each change of the current row that is a folder to OnPathChanged, so SelectNode, which moves the
 * current row, fires that callback too. SetPath walks down from the root one path part at a time,
 * fetching each level before searching its rows. RefreshNode and ChildFolders fetch a row's
 * children when they have not been listed yet.
 */
#include "shared/gui/KvShellTreeView.h"

#include <QItemSelectionModel>

#include <filesystem>

#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace {

// Removes every trailing slash but keeps a lone "/": "/a//" becomes "/a", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

TKvShellTreeView::TKvShellTreeView(QWidget* parent) : QTreeView(parent), model_(this)
{
    model_.ShowHidden = true;
    model_.AutoRefresh = false;
    setModel(&model_);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    root_ = WithoutTrailingSlash(platform::FileSystemRoot());
    // A root string can only be empty here when the platform gives an empty one, and then "/" is
    // used.
    if (root_.empty()) root_.assign(1, '/');
    const QModelIndex top = model_.AddRoot(root_);
    if (top.isValid()) expand(top);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && model_.IsFolder(current) && OnPathChanged) OnPathChanged(this, model_.PathOf(current));
    });
}

std::string TKvShellTreeView::Path() const { return model_.PathOf(Selected()); }

QModelIndex TKvShellTreeView::Selected() const { return selectionModel()->currentIndex(); }

void TKvShellTreeView::SelectNode(const QModelIndex& index)
{
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

bool TKvShellTreeView::SetPath(const std::string& path)
{
    std::error_code ec;
    // Trailing slashes are stripped before normalising and again after it, because
    // lexically_normal can leave one: "/home/a/.." normalises to "/home/", which then becomes
    // "/home".
    const std::string target = WithoutTrailingSlash(fs::path(WithoutTrailingSlash(path)).lexically_normal().string());
    if (!fs::is_directory(target, ec)) return false;
    const std::string root = WithoutTrailingSlash(fs::path(root_).lexically_normal().string());
    // Only folders at or below the root qualify. The added "/" keeps root "/data" from matching
    // "/database", and a root of "/" accepts any absolute path.
    if (target != root && target.rfind(root == "/" ? root : root + "/", 0) != 0) return false;

    // Row 0 at the top level is the single root row the constructor added.
    QModelIndex node = model_.index(0, 0);
    std::string walked = root;
    // rest is the part below the root: root "/data" with target "/data/a/b" leaves "/a/b", whose
    // parts are "/", "a" and "b".
    const std::string rest = target.substr(root.size());
    // One path part at a time, listing each level on the way.
    for (const fs::path& part : fs::path(rest)) {
        // The leading "/" part and empty parts add nothing to walked.
        if (part.empty() || part == "/") continue;
        if (walked != "/") walked += '/';
        walked += part.string();
        // Children are listed lazily, so this level must be fetched before rowCount can see its
        // rows.
        if (model_.canFetchMore(node)) model_.fetchMore(node);
        expand(node);
        QModelIndex next;
        for (int row = 0; row < model_.rowCount(node); ++row) {
            const QModelIndex child = model_.index(row, 0, node);
            // Each child path is normalised the same way as walked before the two are compared.
            if (WithoutTrailingSlash(fs::path(model_.PathOf(child)).lexically_normal().string()) == walked) {
                next = child;
                break;
            }
        }
        // A part with no matching row ends the walk before the selection is touched.
        if (!next.isValid()) return false;
        node = next;
    }
    SelectNode(node);
    return true;
}

void TKvShellTreeView::RefreshNode(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // A row that was never listed is listed now; a row that was listed is re-read through the
    // model by its path.
    if (model_.canFetchMore(index))
        model_.fetchMore(index);
    else
        model_.RefreshFolder(model_.PathOf(index));
}

std::vector<std::pair<QModelIndex, std::string>> TKvShellTreeView::ChildFolders(const QModelIndex& index)
{
    std::vector<std::pair<QModelIndex, std::string>> out;
    if (!index.isValid()) return out;
    // Fetches first, so rowCount also covers a row that was never listed; only folder rows are
    // returned, in row order.
    if (model_.canFetchMore(index)) model_.fetchMore(index);
    for (int row = 0; row < model_.rowCount(index); ++row) {
        const QModelIndex child = model_.index(row, 0, index);
        if (model_.IsFolder(child)) out.emplace_back(child, model_.PathOf(child));
    }
    return out;
}
