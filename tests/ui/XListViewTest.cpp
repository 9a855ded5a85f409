// The sorting list view: column clicks, insertion order, routines that are no ordering,
// rows without a collection item, and files dropped on the drop list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QColor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "foundation/XCollection.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtColors.h"
#include "tests/support/Screens.h"
#include "ui/XListView.h"

namespace {

std::vector<std::string> Captions(const TXCustomListView& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.ItemCount(); ++i) out.push_back(list.Item(i)->Caption());
    return out;
}

class ListSort : public testing::Test {
protected:
    void SetUp() override
    {
        list.resize(360, 160);
        list.AddColumn("Subject", 200);
        list.AddColumn("Size", 80);
        list.SetCheckBoxes(true);
        list.SetColumnSort(true);
        list.SortRoutines().Add(CompareColumnText);
        list.SortRoutines().Add(CompareColumnNumber);
        const std::pair<const char*, const char*> rows[] = {{"delta", "30"}, {"Alpha", "4"}, {"charlie", "200"}, {"bravo", "7"}};
        for (auto [subject, size] : rows) {
            TXListItem* item = list.AddItem();
            item->SetCaption(subject);
            item->SetSubItem(0, size);
            item->Data = items.Add();
        }
    }
    TCollection items;
    TXCustomListView list;
};

TEST_F(ListSort, ClicksCycleAndThreeClicksRestoreInsertionOrder)
{
    const std::vector<std::string> inserted = Captions(list);
    struct Step {
        int column;
        uint8_t state;
        int image;
        std::vector<std::string> order;
    };
    const Step steps[] = {
        {0, 1, 0, {"Alpha", "bravo", "charlie", "delta"}},
        {0, 2, 1, {"delta", "charlie", "bravo", "Alpha"}},
        {0, 0, -1, inserted},
        {1, 1, 0, {"Alpha", "bravo", "delta", "charlie"}},
    };
    for (const Step& s : steps) {
        list.ColumnClick(s.column);
        EXPECT_EQ(list.SortState(), s.state);
        EXPECT_EQ(list.SortColumn(), s.column);
        EXPECT_EQ(list.ColumnImageIndex(s.column), s.image);
        EXPECT_EQ(list.ColumnImageIndex(1 - s.column), -1);
        EXPECT_EQ(Captions(list), s.order);
    }
    EXPECT_TRUE(qbtest::SaveScreen(list, "ListView", "SortedBySize"));
    // The header itself clicks the same way.
    list.SortBy(0, 0);
    emit list.header()->sectionClicked(0);
    EXPECT_EQ(list.SortState(), 1);
    // A column without a routine entry does not sort.
    list.AddColumn("Extra", 40);
    list.ColumnClick(2);
    EXPECT_EQ(list.SortColumn(), 0);
    // Turning ColumnSort off and on resets the state.
    list.SetColumnSort(true);
    EXPECT_EQ(list.SortState(), 0);
    EXPECT_EQ(list.ColumnImageIndex(0), -1);
}

TEST_F(ListSort, InsertionOrderFollowsCollectionIdsAndRowsWithoutOneComeLast)
{
    // Row data: a collection item of a later ID on the first row, none on two added rows.
    TCollectionItem* late = items.Add();
    list.Item(0)->Data = late;
    TXListItem* plain1 = list.AddItem();
    plain1->SetCaption("no data");
    TXListItem* plain2 = list.AddItem();
    plain2->SetCaption("other object");
    TStringList notAnItem;
    plain2->Data = &notAnItem;
    list.SortBy(0, 1);
    list.SortBy(0, 0);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"Alpha", "charlie", "bravo", "delta", "no data", "other object"}));
}

TEST_F(ListSort, RoutinesThatAreNoOrderingSortWithoutFault)
{
    for (int i = 0; i < 2000; ++i) list.AddItem()->SetCaption("row " + std::to_string(i));
    std::mt19937 random(7);
    const TXListCompare routines[] = {
        [&](const TXListItem&, const TXListItem&, int, int) { return int(random() % 3) - 1; },
        [](const TXListItem&, const TXListItem&, int, int) { return -1; },
        [](const TXListItem&, const TXListItem&, int, int) { return 1; },
        [](const TXListItem& a, const TXListItem& b, int, int) { return a.InsertionPos() < b.InsertionPos() ? 1 : -1; },
    };
    for (const TXListCompare& routine : routines) {
        list.SortRoutines().Item(0).Compare = routine;
        for (uint8_t state : {1, 2}) {
            list.SortBy(0, state);
            ASSERT_EQ(list.ItemCount(), 2004);
            std::set<const TXListItem*> seen;
            for (int i = 0; i < list.ItemCount(); ++i) seen.insert(list.Item(i));
            EXPECT_EQ(seen.size(), 2004u);
        }
    }
    // Always 0: insertion order.
    list.SortRoutines().Item(0).Compare = [](const TXListItem&, const TXListItem&, int, int) { return 0; };
    list.SortBy(0, 2);
    for (int i = 1; i < list.ItemCount(); ++i) EXPECT_LT(list.Item(i - 1)->InsertionPos(), list.Item(i)->InsertionPos());
}

TEST_F(ListSort, RoutineGetsColumnAndDirection)
{
    std::set<std::pair<int, int>> calls;
    list.SortRoutines().Item(1).Compare = [&](const TXListItem& a, const TXListItem& b, int column, int direction) {
        calls.insert({column, direction});
        return CompareColumnNumber(a, b, column, direction);
    };
    list.ColumnClick(1);
    list.ColumnClick(1);
    EXPECT_EQ(calls, (std::set<std::pair<int, int>>{{1, 1}, {1, -1}}));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"charlie", "delta", "bravo", "Alpha"}));
}

TEST_F(ListSort, SelectionAndChecksSurviveSorting)
{
    list.Item(2)->SetChecked(true);
    list.Item(2)->setSelected(true);
    TXListItem* chosen = list.Item(2);
    list.ColumnClick(0);
    EXPECT_TRUE(chosen->Checked());
    EXPECT_EQ(list.Selected(), chosen);
    EXPECT_EQ(chosen->Index(), 2);  // charlie is third alphabetically too
}

TEST(DropListView, DroppedFilesReachOnDropFilesAsFullPaths)
{
    TXCustomDropListView list;
    list.AddColumn("File", 200);
    list.resize(300, 120);
    std::vector<std::string> got;
    list.OnDropFiles = [&](TXCustomDropListView*, TStrings& files) {
        for (int i = 0; i < files.Count(); ++i) got.push_back(files.Get(i));
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.flt"), QUrl("https://example.invalid/x"), QUrl::fromLocalFile("/home/u/c.cfl")});
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
    };
    drop();
    EXPECT_TRUE(got.empty());  // AcceptFiles off
    list.SetAcceptFiles(true);
    EXPECT_TRUE(list.viewport()->acceptDrops());
    drop();
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a b.flt", "/home/u/c.cfl"}));
    list.show();
    EXPECT_TRUE(qbtest::SaveScreen(list, "DropListView", "Empty"));
}


TEST_F(ListSort, AMarkShownAloneLeavesTheRowsAndARowFilledBeforeItEnters)
{
    list.SetSortMark(1, 2);
    EXPECT_EQ(list.ColumnImageIndex(1), 1);
    EXPECT_EQ(list.ColumnImageIndex(0), -1);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"delta", "Alpha", "charlie", "bravo"}));
    list.SetSortMark(0, 0);
    EXPECT_EQ(list.ColumnImageIndex(1), -1);

    int changes = 0;
    QObject::connect(&list, &QTreeWidget::itemChanged, [&changes] { ++changes; });
    TXListItem* row = list.AddItem([this](TXListItem& r) {
        EXPECT_EQ(r.treeWidget(), nullptr);
        r.SetCaption("echo");
        r.SetSubItem(0, "1");
        r.SetChecked(true);
        r.Data = items.Add();
    });
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(row->Index(), 4);
    EXPECT_TRUE(row->Checked());
    EXPECT_EQ(row->SubItem(0), "1");
    // It still counts as the last row added.
    list.SortBy(0, 1);
    list.SortBy(0, 0);
    EXPECT_EQ(Captions(list).back(), "echo");
}

TEST(XListView, RowsShowTheImageListsPicturesAndFollowItsChanges)
{
    const auto colour = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };
    const auto filled = [](Qt::GlobalColor c) {
        QPixmap pixmap(16, 16);
        pixmap.fill(c);
        return QIcon(pixmap);
    };
    TXCustomListView list;
    list.setColumnCount(1);
    TXListItem* row = list.AddItem();
    row->setText(0, "a");
    row->SetImageIndex(1);
    TImageList images(nullptr, 16, 16);
    list.SetSmallImages(&images);
    EXPECT_EQ(list.SmallImages(), &images);
    EXPECT_TRUE(row->icon(0).isNull());  // no image 1 yet
    images.Add(filled(Qt::red));
    images.Add(filled(Qt::blue));
    EXPECT_EQ(colour(row->icon(0)), QColor(Qt::blue));
    row->SetImageIndex(0);
    EXPECT_EQ(colour(row->icon(0)), QColor(Qt::red));
    images.Clear();
    EXPECT_TRUE(row->icon(0).isNull());
    {
        TImageList shortLived;
        shortLived.Add(filled(Qt::green));
        list.SetSmallImages(&shortLived);
        EXPECT_EQ(colour(row->icon(0)), QColor(Qt::green));
        images.Add(filled(Qt::red));  // the old list is no longer followed
        EXPECT_EQ(colour(row->icon(0)), QColor(Qt::green));
    }
    EXPECT_EQ(list.SmallImages(), nullptr);
    EXPECT_TRUE(row->icon(0).isNull());
}

// Pixels of a header section's picture close to colour.
int SectionPixels(const QImage& header, const QHeaderView& titles, int column, const QColor& colour)
{
    int count = 0;
    const int left = titles.sectionViewportPosition(column), right = left + titles.sectionSize(column);
    for (int y = 0; y < header.height(); ++y)
        for (int x = std::max(left, 0); x < right && x < header.width(); ++x)
            if (header.pixelColor(x, y) == colour) ++count;
    return count;
}

TEST_F(ListSort, ColumnTitlesShowTheSortMarksOfTheImageListAndNoArrowOfTheirOwn)
{
    const auto filled = [](Qt::GlobalColor c) {
        QPixmap pixmap(16, 16);
        pixmap.fill(c);
        return QIcon(pixmap);
    };
    TImageList marks(nullptr, 16, 16);
    marks.Add(filled(Qt::red));   // ascending
    marks.Add(filled(Qt::blue));  // descending
    list.SetSmallImages(&marks);
    list.show();
    QHeaderView& titles = *list.header();
    const auto picture = [&] { return titles.grab().toImage(); };
    const QImage unsorted = picture();
    const int titlesHeight = titles.height();

    struct Step {
        int Column;
        QColor Mark;  // in the clicked column; none anywhere else
    };
    const QColor none;
    for (const Step& step : {Step{1, Qt::red}, Step{1, Qt::blue}, Step{1, none}, Step{0, Qt::red}}) {
        list.ColumnClick(step.Column);
        QCoreApplication::processEvents();
        const QImage shown = picture();
        EXPECT_FALSE(titles.isSortIndicatorShown());
        // The rows stay where they are: the titles keep their height with a mark.
        EXPECT_EQ(titles.height(), titlesHeight);
        for (int column = 0; column < 2; ++column)
            for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)}) {
                const bool expected = column == step.Column && colour == step.Mark;
                const int pixels = SectionPixels(shown, titles, column, colour);
                if (expected)
                    EXPECT_GE(pixels, 14 * 14) << column << " " << colour.name().toStdString();
                else
                    EXPECT_EQ(pixels, 0) << column << " " << colour.name().toStdString();
            }
        // The right end of a sorted title, where a style draws its own arrow, looks as unsorted.
        const int right = titles.sectionViewportPosition(step.Column) + titles.sectionSize(step.Column);
        const QRect end(right - 24, 0, 20, std::min(shown.height(), unsorted.height()));
        EXPECT_TRUE(shown.copy(end) == unsorted.copy(end)) << "an arrow of its own in column " << step.Column;
    }
    EXPECT_TRUE(qbtest::SaveScreen(list, "ListView", "MarkOfTheImageList"));

    // A mark set by its owner shows the same way; the marks go with the image list.
    list.SetSortMark(1, 2);
    EXPECT_GE(SectionPixels(picture(), titles, 1, Qt::blue), 14 * 14);
    list.SetSmallImages(nullptr);
    EXPECT_EQ(SectionPixels(picture(), titles, 1, Qt::blue), 0);
    EXPECT_EQ(list.ColumnImageIndex(1), 1);
}

}  // namespace

TEST(XListView, UntickedRowsTakeAGreyThatStaysReadable)
{
    TXCustomListView list;
    list.AddColumn("Name", 100);
    list.AddColumn("Server", 100);
    list.SetCheckBoxes(true);
    QPalette palette = list.palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(190, 190, 190));  // a style's pale grey
    list.setPalette(palette);
    TXListItem* row = list.AddItem();
    row->SetCaption("Home");
    row->SetSubItem(0, "pop.example");
    for (bool ticked : {false, true, false}) {
        row->SetChecked(ticked);
        ColourRowByTick(row);
        const QColor expected = ticked ? QColor(Qt::black) : QColor(109, 109, 109);
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(row->foreground(column).color(), expected) << ticked << " column " << column;
    }
    ColourRowByTick(nullptr);  // no row: nothing to do
}

namespace {

// A list whose last column fills the room the others leave: it grows and shrinks with the
// list but never below its own width, which is what is stored; the user's drag of any
// column, and a stored width read back, are kept.
TEST(ListFill, TheLastColumnTakesTheRoomLeftAndKeepsItsOwnWidth)
{
    TXCustomListView list;
    list.AddColumn("", 20);
    list.AddColumn("From", 100);
    list.AddColumn("Subject", 120);
    for (int i = 0; i < 3; ++i) list.AddItem()->SetSubItem(1, "A subject that is long enough to be cut " + std::to_string(i));
    list.resize(400, 150);
    list.SetLastColumnFills(true);
    list.show();
    ASSERT_TRUE(list.isVisible());
    auto room = [&list] { return list.viewport()->width() - list.columnWidth(0) - list.columnWidth(1); };
    EXPECT_EQ(list.columnWidth(2), room());
    EXPECT_EQ(list.ColumnStoredWidth(2), 120);
    EXPECT_EQ(list.ColumnStoredWidth(1), 100);

    // Wider: the last column takes the room; no room is left over beside it.
    list.resize(900, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(2), room());
    EXPECT_EQ(list.header()->length(), list.viewport()->width());
    EXPECT_TRUE(qbtest::SaveScreen(list, "ListView", "LastColumnFills"));
    // A wider column beside it takes its room from the last column.
    list.setColumnWidth(1, 300);
    EXPECT_EQ(list.columnWidth(1), 300);
    EXPECT_EQ(list.columnWidth(2), room());
    EXPECT_EQ(list.ColumnStoredWidth(2), 120);

    // Narrower than the columns: the last column keeps its own width.
    list.resize(300, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(2), 120);

    // A width given to the last column (a stored one, or the user's drag) is its own width.
    list.setColumnWidth(2, 250);
    EXPECT_EQ(list.ColumnStoredWidth(2), 250);
    EXPECT_EQ(list.columnWidth(2), 250);
    list.resize(900, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(2), room());
    EXPECT_EQ(list.ColumnStoredWidth(2), 250);

    // Switched off, the column has its own width again.
    list.SetLastColumnFills(false);
    EXPECT_EQ(list.columnWidth(2), 250);
    EXPECT_EQ(list.ColumnStoredWidth(2), 250);
}

}  // namespace

namespace {

TEST(ListRoom, SpareRoomMeetsTheSmallestWantsWholeFirst)
{
    const struct {
        const char* name;
        std::vector<int> wants;
        int spare;
        std::vector<int> shares;
    } cases[] = {
        {"no room", {10, 0, 30}, 0, {0, 0, 0}},
        {"room for every want", {10, 0, 30}, 100, {10, 0, 30}},
        {"the small want whole, the rest to the large one", {10, 0, 300}, 100, {10, 0, 90}},
        {"the smaller wants whole first", {300, 5, 40, 20}, 100, {35, 5, 40, 20}},
        {"equal wants in column order", {300, 300, 300}, 10, {10, 0, 0}},
        {"nobody wants", {0, 0}, 50, {0, 0}},
        {"negative room is none", {10}, -5, {0}},
        {"no columns", {}, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> shares = ShareSpareRoom(c.wants, c.spare);
        EXPECT_EQ(shares, c.shares);
        int given = 0;
        for (int s : shares) given += s;
        EXPECT_LE(given, std::max(0, c.spare));
    }
}

TEST(ListRoom, TheRoomiestColumnsLendFirst)
{
    const struct {
        const char* name;
        std::vector<int> spares;
        int lacking;
        std::vector<int> taken;
    } cases[] = {
        {"nothing lacking", {40, 30}, 0, {0, 0}},
        {"the roomiest alone", {40, 0, 10}, 20, {20, 0, 0}},
        {"down to the next, then both", {40, 30, 0}, 20, {15, 5, 0}},
        {"more lacking than spare takes all", {40, 30, 0}, 500, {40, 30, 0}},
        {"ties give alike", {20, 20, 20}, 30, {10, 10, 10}},
        {"an odd pixel to the first of a tie", {20, 20}, 5, {3, 2}},
        {"negative need is none", {10}, -4, {0}},
        {"no columns", {}, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> taken = TakeFromRoomiest(c.spares, c.lacking);
        EXPECT_EQ(taken, c.taken);
        int given = 0;
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_LE(taken[i], c.spares[i]);
            given += taken[i];
        }
        EXPECT_LE(given, std::max(0, c.lacking));
    }
}

// Runs events until done() holds; false when it does not within a minute.
bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The room a wider list leaves goes to the columns whose texts are cut before the filling
// last column gets the rest; the own widths stay what is stored, a narrower list takes the
// room back, and a column the user narrows keeps the width it was given.
TEST(ListRoom, CutColumnsGetTheRoomBeforeAShortLastColumn)
{
    const QString subject = QStringLiteral("A subject much longer than its column is wide, and then some");
    TXCustomListView list;
    list.AddColumn("From", 80);
    list.AddColumn("Subject", 120);
    list.AddColumn("Size", 40);
    list.AddColumn("Term", 90);
    TXListItem* row = list.AddItem();
    row->SetCaption("Gregory Pygmy of the long name");
    row->setText(1, subject);
    row->SetSubItem(1, "1484.06 KB");
    row->SetSubItem(2, "offer");
    list.SetLastColumnFills(true);
    list.SetRoomToCutColumns(true);
    list.resize(1200, 150);
    list.show();
    ASSERT_TRUE(list.isVisible());
    QCoreApplication::processEvents();
    auto total = [&] {
        int sum = 0;
        for (int column = 0; column < 4; ++column) sum += list.columnWidth(column);
        return sum;
    };
    for (int column = 0; column < 4; ++column)
        EXPECT_GE(list.columnWidth(column), list.WholeColumnWidth(column)) << column;
    EXPECT_GT(list.columnWidth(1), list.fontMetrics().horizontalAdvance(subject));
    // The short last column has the rest.
    EXPECT_EQ(total(), list.viewport()->width());
    EXPECT_TRUE(qbtest::SaveScreen(list, "ListView", "RoomToCutColumns"));
    const std::vector<int> own = {80, 120, 40, 90};
    for (int column = 0; column < 4; ++column) EXPECT_EQ(list.ColumnStoredWidth(column), own[static_cast<size_t>(column)]);

    // Less room than the cut columns lack: the columns that lack least show whole first, the
    // Subject gets the rest, the last column only its own width.
    const int lacking = list.WholeColumnWidth(0) - 80 + list.WholeColumnWidth(2) - 40;
    list.resize(80 + 120 + 40 + 90 + lacking + 30 + (list.width() - list.viewport()->width()), 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(0), list.WholeColumnWidth(0));
    EXPECT_EQ(list.columnWidth(2), list.WholeColumnWidth(2));
    EXPECT_EQ(list.columnWidth(1), 120 + 30);
    EXPECT_EQ(list.columnWidth(3), 90);

    // Narrower than the own widths: every column at its own width.
    list.resize(300, 150);
    QCoreApplication::processEvents();
    for (int column = 0; column < 4; ++column) EXPECT_EQ(list.columnWidth(column), own[static_cast<size_t>(column)]);

    // Texts that change are measured again once the event loop runs: a short size needs no
    // room, a long term gets it.
    list.resize(1200, 150);
    QCoreApplication::processEvents();
    row->SetSubItem(1, "2 KB");
    row->SetSubItem(2, "a term that has grown long, much longer than its column");
    ASSERT_TRUE(WaitUntil([&] { return list.columnWidth(2) == std::max(40, list.WholeColumnWidth(2)); }));
    EXPECT_GE(list.columnWidth(3), list.WholeColumnWidth(3));
    EXPECT_EQ(total(), list.viewport()->width());

    // The user's drag narrows a cut column: it keeps that width while nothing else changes,
    // and the last column takes the room.
    list.setColumnWidth(1, 100);
    EXPECT_EQ(list.columnWidth(1), 100);
    EXPECT_EQ(list.ColumnStoredWidth(1), 100);
    EXPECT_EQ(total(), list.viewport()->width());
}

}  // namespace
