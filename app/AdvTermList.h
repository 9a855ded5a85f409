// TAdvTermList: one term list of the complex filter editor. One term per row, edited in place;
// every row after the first shows the list's mark (the "or" or the "and" image, as the
// list's and/or choice says). Keys, with no modifier held and no edit in progress: Enter
// edits the selected row (or adds one when none is selected), Down on the last row (or with
// no row selected) adds a row, Delete removes the selected row; a click on the list with
// nothing selected adds a row. GUI thread.
#pragma once

#include <QIcon>
#include <QListWidget>
#include <QPointer>

#include <string>
#include <vector>

class TAdvTermList : public QListWidget {
    Q_OBJECT
public:
    explicit TAdvTermList(QWidget* parent = nullptr);

    // The rows as typed, blanks included.
    std::vector<std::string> Rows() const;
    // Replaces the rows in one batch.
    void SetRows(const std::vector<std::string>& rows);
    // Appends rows in one batch.
    void AppendRows(const std::vector<std::string>& rows);

    // Which mark the rows after the first show, and the two images.
    bool AndMarks() const { return andMarks_; }
    void SetAndMarks(bool on);
    void SetMarkImages(const QIcon& orMark, const QIcon& andMark);

    // Appends an empty row, selects it and starts editing it.
    void AddRow();
    // Deletes the selected row (nothing when none is selected).
    void RemoveSelected();
    // Ends an edit in progress, keeping what was typed.
    void EndEdit();
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QListWidgetItem* newItem(const std::string& text);
    void updateMarks();

    bool andMarks_ = false;
    QIcon orMark_;
    QIcon andMark_;
    QPointer<QWidget> editor_;  // the editor of the edit in progress
};
