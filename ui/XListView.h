// TXCustomListView: the report-style list view of the component library (columns, check
// boxes, small images, an object per row) that sorts by clicking its column headers, and
// TXCustomDropListView, which also takes files dragged from the file manager.
//
// Sorting: a click on a column that has an entry in SortRoutines cycles that column's sort
// state 0 (insertion order), 1 (ascending), 2 (descending). States 1 and 2 order the rows by
// the column's routine, which gets the column and the direction (+1 or -1) and answers <0,
// 0 or >0; the list takes "a before b" exactly when the answer is below 0 and keeps rows the
// routine does not order (ties, or answers that contradict each other) in insertion order,
// so any routine gives a valid order. State 0 orders rows by the ID of the collection item in
// their Data; rows whose Data holds none follow in insertion order.
//
// The list owns its rows. GUI thread only; nothing fails.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/XImageList.h"

class TObject;
class TStrings;
class TXCustomListView;

class TXListItem : public QTreeWidgetItem {
public:
    // type: QTreeWidgetItem's, UserType or above, for kinds of rows that their list tells apart.
    explicit TXListItem(int type = QTreeWidgetItem::UserType);

    std::string Caption() const;
    void SetCaption(const std::string& value);
    // The text of column index + 1 (empty beyond the row's columns).
    std::string SubItem(int index) const;
    void SetSubItem(int index, const std::string& value);
    // The text of a column (0 is the caption).
    std::string ColumnText(int column) const;
    bool Checked() const;
    void SetChecked(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    // The row's position when it was added to its list: later rows have higher ones.
    int64_t InsertionPos() const { return insertionPos_; }
    // The row's present position in its list; -1 outside a list.
    int Index() const;

    // Not owned.
    TObject* Data = nullptr;

    // Rows order by the place PutInOrder gave them (the list sorts by nothing else).
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    friend class TXCustomListView;
    int imageIndex_ = -1;
    int64_t insertionPos_ = 0;
    int64_t place_ = 0;
};

// Colours the text of every column of a row in a list: the window text when the row is
// ticked, the grey text when it is not (lists whose unticked rows are switched off).
void ColourRowByTick(TXListItem* item);

// Makes a report list at least as wide as its columns side by side (their own widths, without
// room the list lends them), with room for its frame and a vertical scroll bar, so that no
// column is cut off while the rows fit.
void FitWidthToColumns(TXCustomListView& list);

// Shares spare pixels among the columns that want more (wants[i] > 0, the pixels column i
// lacks to show its texts whole): the smallest wants are met whole first, as far as the room
// goes, so that as many columns as it allows show whole; the first want it does not meet
// gets what is left. No column gets more than it wants; the shares add up to at most spare.
std::vector<int> ShareSpareRoom(const std::vector<int>& wants, int spare);
// Takes lacking pixels from the columns that have some to spare (spares[i] > 0): the roomiest
// give first, down to the next roomiest, then those together, so that what is left to each is
// as even as the need allows. No column gives more than it spares; the takings add up to
// lacking or to all that is spare.
std::vector<int> TakeFromRoomiest(const std::vector<int>& spares, int lacking);

// (a, b, column, direction): <0 when a comes before b.
using TXListCompare = std::function<int(const TXListItem& a, const TXListItem& b, int column, int direction)>;

class TXListSortItem {
public:
    explicit TXListSortItem(TXListCompare compare = TXListCompare()) : Compare(std::move(compare)) {}
    TXListCompare Compare;
};

// One entry per column, in column order.
class TXListSortCollection {
public:
    TXListSortItem& Add(TXListCompare compare = TXListCompare());
    int Count() const { return static_cast<int>(items_.size()); }
    TXListSortItem& Item(int index) { return items_.at(static_cast<size_t>(index)); }
    void Clear() { items_.clear(); }

private:
    std::vector<TXListSortItem> items_;
};

// Ready routines: the column's text compared by the foundation's case-insensitive order, and
// the column's text read as a number; both times the direction.
int CompareColumnText(const TXListItem& a, const TXListItem& b, int column, int direction);
int CompareColumnNumber(const TXListItem& a, const TXListItem& b, int column, int direction);

class TXCustomListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TXCustomListView(QWidget* parent = nullptr);
    ~TXCustomListView() override;

    // Columns.
    int AddColumn(const std::string& caption, int width);
    int ColumnCount() const { return columnCount(); }
    std::string ColumnCaption(int column) const;
    // The header image of a column: -1 none, 0 sorted ascending, 1 descending. The title
    // shows that image of SmallImages; the header draws no sort arrow of its own.
    int ColumnImageIndex(int column) const;

    // Rows.
    TXListItem* AddItem();
    // The same with the row filled by fill before it enters the list (one change for the
    // view instead of one per text).
    TXListItem* AddItem(const std::function<void(TXListItem& row)>& fill);
    // Rows made by the caller (a TXListItem or a kind of it), taken over and added at the end
    // in their order, all in one change for the view.
    void AddItems(const std::vector<TXListItem*>& rows);
    TXListItem* Item(int index) const;
    int ItemCount() const { return topLevelItemCount(); }
    void DeleteItem(int index);
    void ClearItems();
    TXListItem* Selected() const;

    bool CheckBoxes() const { return checkBoxes_; }
    void SetCheckBoxes(bool value);
    // The small images that rows show by ImageIndex (not owned: the list follows the image
    // list's changes and shows no images once it is destroyed).
    TImageList* SmallImages() const { return images_; }
    void SetSmallImages(TImageList* images);
    // The image at index (a null icon for none).
    QIcon SmallImage(int index) const { return images_ ? images_->Icon(index) : QIcon(); }

    // The last column takes the room the other columns leave in the list, as a stretching last
    // section does, and never less than its own width: the width it was last given, by the
    // program or by the user's drag. Its own width is what ColumnStoredWidth answers, so a
    // width stored and read back does not grow with the window.
    bool LastColumnFills() const { return lastColumnFills_; }
    void SetLastColumnFills(bool value);
    // Room the columns leave in the list goes first to the columns whose texts or titles are
    // cut, each up to what shows them whole (ShareSpareRoom), and only what is left to a
    // filling last column. A column's own width stays what the program or the user's drag
    // gave it: a narrower list takes the lent room back first. The room is shared again when
    // the list changes size and, once the event loop runs, when its rows or titles change; a
    // column the user narrows keeps that width until then.
    bool RoomToCutColumns() const { return roomToCutColumns_; }
    void SetRoomToCutColumns(bool value);
    // With room to cut columns: where the room beside the columns is not enough, the columns
    // whose texts and titles show whole in less than their own width lend what they do not
    // use (the roomiest first) to the cut ones. Their own widths stay as they are.
    bool RoomFromRoomyColumns() const { return roomFromRoomyColumns_; }
    void SetRoomFromRoomyColumns(bool value);
    // The width of a column to keep in the settings: its own width (without room the list
    // lends it).
    int ColumnStoredWidth(int column) const;
    // What shows a column's title and its rows in view (and around them) whole.
    int WholeColumnWidth(int column) const;

    // Sorting by the column headers.
    bool ColumnSort() const { return columnSort_; }
    void SetColumnSort(bool value);
    uint8_t SortState() const { return sortState_; }
    int SortColumn() const { return sortColumn_; }
    TXListSortCollection& SortRoutines() { return sortRoutines_; }
    // What a click on the column header does.
    virtual void ColumnClick(int column);
    // Orders the rows as the sort column and state say.
    void Sort();
    // Sets column and state and orders the rows.
    void SortBy(int column, uint8_t state);
    // Sets column and state and shows the mark, leaving the rows where they are (for an
    // owner that orders the rows itself).
    void SetSortMark(int column, uint8_t state);
    // Puts the rows in the order given, which holds every row of the list once, in one
    // change for the view; the selection and the current row stay with their rows. Rows
    // already in that order are left alone.
    void PutInOrder(const std::vector<TXListItem*>& rows);

    // After the header click's own handling.
    std::function<void(TXCustomListView* sender, int column)> OnColumnClick;
    // A row's check box changed.
    std::function<void(TXCustomListView* sender, TXListItem* item)> OnItemChecked;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Every column's width := its own width and its share of the room the columns leave
    // (the filling last column takes what is left). toCutColumns: the shares go by what the
    // columns lack to show whole, else each keeps at most the share it has.
    void SpreadRoom(bool toCutColumns);
    // own_ and lent_ hold one entry per column (a new column's own width is its width).
    void KeepOwnWidths();
    // What column c needs to show its visible rows and its title whole (0 for a fixed column).
    int NeededWidth(int column);
    // After a change of rows or titles: the room is shared again once the event loop runs.
    void RowsChanged();
    void UpdateColumnImages();
    // A new row made ready for the list: its insertion position, check box and image.
    void PrepareItem(TXListItem* item);
    // Each column title shows its mark from the small images (none for -1).
    void ShowColumnImages();
    void ApplyImage(TXListItem* item) const;
    void ApplyImages();

    bool columnSort_ = false;
    bool checkBoxes_ = false;
    bool lastColumnFills_ = false;
    bool roomToCutColumns_ = false;
    bool roomFromRoomyColumns_ = false;
    bool filling_ = false;
    bool spreadPending_ = false;
    std::vector<int> own_;
    std::vector<int> lent_;
    std::vector<int> needed_;  // empty: to be measured
    uint8_t sortState_ = 0;
    int sortColumn_ = 0;
    std::vector<int> columnImages_;
    TXListSortCollection sortRoutines_;
    QPointer<TImageList> images_;
    QMetaObject::Connection imagesChanged_;
    QMetaObject::Connection imagesGone_;
    int64_t nextInsertion_ = 0;
    friend class TXListItem;
};

// The merge sort the list uses: stable, and safe (no access outside the range, always
// ending) whatever less answers.
void SafeStableSort(std::vector<TXListItem*>& items, const std::function<bool(const TXListItem*, const TXListItem*)>& less);

class TXCustomDropListView : public TXCustomListView {
    Q_OBJECT
public:
    explicit TXCustomDropListView(QWidget* parent = nullptr);

    bool AcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool value);
    // (sender, the full paths of the dropped local files, in order).
    std::function<void(TXCustomDropListView* sender, TStrings& files)> OnDropFiles;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptFiles_ = false;
};
