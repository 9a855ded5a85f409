#include "shared/gui/KvShellCtrls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/BindMount.h"
#include "support/Screens.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

// Runs the event loop until the condition holds or 10 s have passed.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::vector<std::string> Captions(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.push_back(model.index(row, 0, parent).data().toString().toStdString());
    return names;
}

class KvMultiShellTreeViewTest : public testing::Test {
protected:
    KvMultiShellTreeViewTest()
    {
        for (const char* f : {"Leftovers/x", "Leftovers/Yes", "Leftovers/b/deeper", "Leftovers/.hidden", "Other"})
            fs::create_directories(root_.Path() + f);
        std::ofstream(root_.Path() + "Leftovers/a-file.txt") << "x";
        tree_.resize(320, 240);
    }
    std::string P(const std::string& name) const { return root_.Path() + name; }

    qbtest::TempRoot root_;
    TKvMultiShellTreeView tree_;
};

TEST_F(KvMultiShellTreeViewTest, OneRowPerExistingFolderAndReloadShowsNewOnes)
{
    tree_.AddPath(P("Leftovers/"));
    tree_.AddPath(P("Later"));
    tree_.AddPath(P("Leftovers/a-file.txt"));
    EXPECT_EQ(tree_.Paths.Count(), 3);
    QAbstractItemModel& model = tree_.Model();
    // Top rows show their whole path (two leftover folders may have the same name).
    ASSERT_EQ(Captions(model), (std::vector<std::string>{P("Leftovers")}));
    const QModelIndex top = model.index(0, 0);
    EXPECT_TRUE(tree_.isExpanded(top));
    EXPECT_EQ(tree_.Model().PathOf(top), P("Leftovers"));
    EXPECT_EQ(Captions(model, top), (std::vector<std::string>{"b", "x", "Yes"}));  // sorted by caption, no files
    EXPECT_TRUE(model.hasChildren(model.index(0, 0, top)));                        // b holds a folder
    EXPECT_FALSE(model.hasChildren(model.index(1, 0, top)));
    tree_.show();
    qbtest::SaveScreen(tree_, "KvMultiShellTreeView", "leftovers");

    fs::create_directories(P("Later/sub"));
    tree_.Reload();
    EXPECT_EQ(Captions(model), (std::vector<std::string>{P("Leftovers"), P("Later")}));
    EXPECT_TRUE(tree_.isExpanded(model.index(1, 0)));
    EXPECT_EQ(Captions(model, model.index(1, 0)), (std::vector<std::string>{"sub"}));

    tree_.SetShowFiles(true);
    EXPECT_EQ(Captions(model, model.index(0, 0)), (std::vector<std::string>{"a-file.txt", "b", "x", "Yes"}));
    qbtest::SaveScreen(tree_, "KvMultiShellTreeView", "files");
}

TEST_F(KvMultiShellTreeViewTest, FollowsChangesOnDisk)
{
    tree_.AddPath(P("Leftovers"));
    tree_.AddPath(P("Other"));
    QAbstractItemModel& model = tree_.Model();
    fs::create_directories(P("Leftovers/new"));
    EXPECT_TRUE(WaitFor([&] { return Captions(model, model.index(0, 0)).size() == 4; }));
    EXPECT_EQ(Captions(model, model.index(0, 0)), (std::vector<std::string>{"b", "new", "x", "Yes"}));
    fs::remove(P("Leftovers/x"));
    EXPECT_TRUE(WaitFor([&] { return Captions(model, model.index(0, 0)).size() == 3; }));
    fs::remove_all(P("Other"));
    EXPECT_TRUE(WaitFor([&] { return model.rowCount() == 1; }));
    EXPECT_EQ(tree_.Paths.Count(), 2);  // the list keeps it; a Reload after it is made again shows it
}

TEST_F(KvMultiShellTreeViewTest, SelectionReportsThePath)
{
    tree_.AddPath(P("Leftovers"));
    std::vector<std::string> reported;
    QObject::connect(&tree_, &TKvMultiShellTreeView::PathChanged, [&](const std::string& p) { reported.push_back(p); });
    const QModelIndex child = tree_.Model().index(1, 0, tree_.Model().index(0, 0));
    tree_.setCurrentIndex(child);
    EXPECT_EQ(tree_.SelectedPath(), P("Leftovers/x"));
    EXPECT_EQ(reported, (std::vector<std::string>{P("Leftovers/x")}));
}

// A folder bound inside a top-level folder shows as a folder with nothing in it, also after
// a Reload and when a file appears in it: the tree stays on the top folder's file system. A
// top-level folder that is itself a mount lists what it holds.
TEST_F(KvMultiShellTreeViewTest, NothingMountedInsideATopFolderIsListed)
{
    fs::create_directories(P("Home/projects/src"));
    std::ofstream(P("Home/projects/p.txt")) << "the user's";
    fs::create_directories(P("Leftovers/projects"));
    qbtest::BindMount bound(P("Home/projects"), P("Leftovers/projects"));
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    tree_.SetShowFiles(true);
    tree_.AddPath(P("Leftovers"));
    tree_.AddPath(P("Leftovers/projects"));
    TKvShellFolderModel& model = tree_.Model();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(model.rowCount(), 2);
        const QModelIndex top = model.index(0, 0);
        EXPECT_EQ(Captions(model, top), (std::vector<std::string>{"a-file.txt", "b", "projects", "x", "Yes"}));
        const QModelIndex mount = model.index(2, 0, top);
        EXPECT_FALSE(model.hasChildren(mount));
        if (model.canFetchMore(mount)) model.fetchMore(mount);
        EXPECT_EQ(model.rowCount(mount), 0);
        EXPECT_EQ(Captions(model, model.index(1, 0)), (std::vector<std::string>{"p.txt", "src"}));
        model.RefreshFolder(P("Leftovers/projects"));
        EXPECT_EQ(model.rowCount(mount), 0);
        tree_.Reload();
    }
}

}  // namespace

// The bounded expansion opens every folder while it stays within its rows and depth, and
// tells when it stopped with a folder that holds more still closed.
TEST_F(KvMultiShellTreeViewTest, ExpandingStopsAtItsBounds)
{
    tree_.AddPath(P("Leftovers"));
    QAbstractItemModel& model = tree_.Model();
    const QModelIndex top = model.index(0, 0);
    const QModelIndex b = model.index(0, 0, top);  // Leftovers/b, which holds "deeper"
    EXPECT_FALSE(tree_.ExpandWithin(100, 1));      // b lies one level below the top row
    EXPECT_FALSE(tree_.isExpanded(b));
    EXPECT_FALSE(tree_.ExpandWithin(2, 5));  // the top row's three rows already pass two
    EXPECT_FALSE(tree_.isExpanded(b));
    EXPECT_TRUE(tree_.ExpandWithin(100, 5));
    EXPECT_TRUE(tree_.isExpanded(b));
    EXPECT_EQ(Captions(model, b), (std::vector<std::string>{"deeper"}));
}

// A link to a folder is a folder row listing what lies behind it, as the folder pickers want;
// with LinksAsLinks it is a row of its own with nothing below it, listed with the files only,
// and a folder that holds nothing but a link then holds nothing to open.
TEST_F(KvMultiShellTreeViewTest, LinksShowAsLinksWhenAsked)
{
    fs::create_directories(P("Other/inner"));
    std::ofstream(P("Other/behind.txt")) << "x";
    fs::create_directory_symlink(P("Other"), P("Leftovers/to-other"));
    fs::create_directories(P("Leftovers/only-a-link"));
    fs::create_directory_symlink(P("Other"), P("Leftovers/only-a-link/to-other"));
    struct Case {
        bool linksAsLinks;
        bool showFiles;
        std::vector<std::string> top;  // the rows below Leftovers
        bool linkHasChildren;
        bool onlyALinkHasChildren;
    };
    const std::vector<Case> cases = {
        {false, false, {"b", "only-a-link", "to-other", "x", "Yes"}, true, true},
        {false, true, {"a-file.txt", "b", "only-a-link", "to-other", "x", "Yes"}, true, true},
        {true, false, {"b", "only-a-link", "x", "Yes"}, false, false},
        {true, true, {"a-file.txt", "b", "only-a-link", "to-other", "x", "Yes"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.linksAsLinks) + " " + std::to_string(c.showFiles));
        TKvMultiShellTreeView tree;
        tree.Model().LinksAsLinks = c.linksAsLinks;
        tree.SetShowFiles(c.showFiles);
        tree.AddPath(P("Leftovers"));
        TKvShellFolderModel& model = tree.Model();
        const QModelIndex top = model.index(0, 0);
        ASSERT_EQ(Captions(model, top), c.top);
        const QModelIndex onlyALink = model.index(c.showFiles ? 2 : 1, 0, top);
        EXPECT_EQ(model.hasChildren(onlyALink), c.onlyALinkHasChildren);
        if (!c.showFiles && c.linksAsLinks) continue;
        const QModelIndex link = model.index(c.showFiles ? 3 : 2, 0, top);
        EXPECT_EQ(model.PathOf(link), P("Leftovers/to-other"));
        EXPECT_EQ(model.IsFolder(link), !c.linksAsLinks);
        EXPECT_EQ(model.hasChildren(link), c.linkHasChildren);
        EXPECT_EQ(tree.ExpandWithin(100, 5), true);
        EXPECT_EQ(model.rowCount(link) > 0, c.linkHasChildren);
    }
}
