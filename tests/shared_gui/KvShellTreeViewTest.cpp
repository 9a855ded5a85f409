// The single-root shell tree: rooted at the system's root folder, opened down to a path one
// level at a time, hidden folders listed, changes on disk shown only after a node refresh.
#include "shared/gui/KvShellTreeView.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/Screens.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<std::pair<QModelIndex, std::string>>& children)
{
    std::vector<std::string> out;
    for (const auto& [index, path] : children) out.push_back(fs::path(path).filename().string());
    return out;
}

TEST(KvShellTreeView, OpensDownToAPathAndListsHiddenFolders)
{
    qbtest::TempRoot root;
    fs::create_directories(root.Path() + "home/user/.config/quellbox");
    fs::create_directories(root.Path() + "home/user/Mail");
    fs::create_symlink(root.Path() + "home", root.Path() + "home/user/loop");  // a link back up

    TKvShellTreeView tree;
    tree.resize(300, 260);
    EXPECT_EQ(tree.RootPath() + "/", root.Path());
    std::vector<std::string> changes;
    tree.OnPathChanged = [&](TKvShellTreeView*, const std::string& path) { changes.push_back(path); };

    const std::string target = root.Path() + "home/user/.config/quellbox";
    ASSERT_TRUE(tree.SetPath(target + "/"));
    EXPECT_EQ(tree.Path(), target);
    EXPECT_EQ(changes, std::vector<std::string>{target});
    const QModelIndex user = tree.Selected().parent().parent();
    EXPECT_EQ(Names(tree.ChildFolders(user)), (std::vector<std::string>{".config", "loop", "Mail"}));
    // The link is a row like any other: opening it lists one level, nothing more.
    ASSERT_TRUE(tree.SetPath(root.Path() + "home/user/loop/user"));
    EXPECT_EQ(tree.Path(), root.Path() + "home/user/loop/user");

    EXPECT_FALSE(tree.SetPath(root.Path() + "home/nobody"));
    EXPECT_FALSE(tree.SetPath("/proc"));  // outside the root
    EXPECT_EQ(tree.Path(), root.Path() + "home/user/loop/user");
    tree.show();
    EXPECT_TRUE(qbtest::SaveScreen(tree, "KvShellTreeView", "Opened"));
}

TEST(KvShellTreeView, ChangesOnDiskShowAfterANodeRefreshOnly)
{
    qbtest::TempRoot root;
    fs::create_directories(root.Path() + "data/old");
    TKvShellTreeView tree;
    ASSERT_TRUE(tree.SetPath(root.Path() + "data"));
    const QModelIndex data = tree.Selected();
    EXPECT_EQ(Names(tree.ChildFolders(data)), std::vector<std::string>{"old"});
    fs::create_directories(root.Path() + "data/new");
    EXPECT_EQ(Names(tree.ChildFolders(data)), std::vector<std::string>{"old"});
    tree.RefreshNode(data);
    EXPECT_EQ(Names(tree.ChildFolders(data)), (std::vector<std::string>{"new", "old"}));
}

}  // namespace
