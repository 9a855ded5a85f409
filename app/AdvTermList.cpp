/*
 * A QListWidget of editable term rows for the filter editor. A private delegate records each
 * in-place editor it creates, so EndEdit can commit and close that editor from outside. Every row
 * inserted or removed refreshes the icons: row 0 gets a blank of the mark's size and the other
 * rows get the "or" or "and" mark. Keys and clicks add, edit and remove rows through AddRow and
 * RemoveSelected.
 */
#include "app/AdvTermList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "foundation/gui/XQtStrings.h"

namespace {

// Tells the list which editor belongs to the edit in progress.
class TTermDelegate : public QStyledItemDelegate {
public:
    // Holds a reference to the list's editor_ member; the delegate is parented to the list, so it
    // never outlives that member.
    TTermDelegate(QObject* parent, QPointer<QWidget>& editor) : QStyledItemDelegate(parent), editor_(editor) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The QPointer becomes null by itself when the editor is destroyed.
        editor_ = w;
        return w;
    }

private:
    QPointer<QWidget>& editor_;
};

}  // namespace

TAdvTermList::TAdvTermList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new TTermDelegate(this, editor_));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Model signals cover addItem, takeItem and clear alike, so the marks follow every change to
    // the rows.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { updateMarks(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateMarks(); });
}

std::vector<std::string> TAdvTermList::Rows() const
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i) rows.push_back(QStringToWin1252(item(i)->text()));
    return rows;
}

QListWidgetItem* TAdvTermList::newItem(const std::string& text)
{
    auto* it = new QListWidgetItem(Win1252ToQString(text));
    // Without ItemIsEditable, neither editItem nor the edit triggers would open an editor on the
    // row.
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    return it;
}

void TAdvTermList::SetRows(const std::vector<std::string>& rows)
{
    clear();
    AppendRows(rows);
}

void TAdvTermList::AppendRows(const std::vector<std::string>& rows)
{
    // Painting is held off during the batch; each addItem still emits rowsInserted, and the last
    // updateMarks covers an empty batch.
    setUpdatesEnabled(false);
    for (const std::string& r : rows) addItem(newItem(r));
    setUpdatesEnabled(true);
    updateMarks();
}

void TAdvTermList::SetAndMarks(bool on)
{
    andMarks_ = on;
    updateMarks();
}

void TAdvTermList::SetMarkImages(const QIcon& orMark, const QIcon& andMark)
{
    orMark_ = orMark;
    andMark_ = andMark;
    updateMarks();
}

void TAdvTermList::updateMarks()
{
    const QIcon& mark = andMarks_ ? andMark_ : orMark_;
    // The first row gets a blank of the mark's size, so every term starts at one column.
    // The marks are shown at their own size, never squeezed into the style's icon size.
    QIcon blank;
    if (!mark.isNull()) {
        const QList<QSize> sizes = mark.availableSizes();
        // The mark's first listed size is used, or 16 by 16 when it lists none.
        const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        blank = QIcon(pixmap);
        if (iconSize() != size) setIconSize(size);
    }
    // With three rows, row 0 gets the blank and rows 1 and 2 get the mark; with a null mark every
    // row has no icon.
    for (int i = 0; i < count(); ++i) item(i)->setIcon(i == 0 ? blank : mark);
}

void TAdvTermList::AddRow()
{
    // Any edit still open is committed before the new row is added.
    EndEdit();
    QListWidgetItem* it = newItem(std::string());
    addItem(it);
    setCurrentItem(it);
    it->setSelected(true);
    editItem(it);
}

void TAdvTermList::RemoveSelected()
{
    EndEdit();
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return;
    // In single selection the first selected item is the only one; takeItem detaches it and delete
    // frees it.
    delete takeItem(row(selected.first()));
}

void TAdvTermList::EndEdit()
{
    if (!Editing() || !editor_) return;
    // The editor is copied first because closing it can destroy it, which nulls editor_.
    QWidget* editor = editor_;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TAdvTermList::keyPressEvent(QKeyEvent* event)
{
    // While an edit is open, or with a modifier held, every key goes straight to the base handler.
    if (event->modifiers() == Qt::NoModifier && !Editing()) {
        const QList<QListWidgetItem*> selected = selectedItems();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected.isEmpty()) {
                AddRow();
            } else {
                editItem(selected.first());
            }
            return;
        case Qt::Key_Down:
            // Down moves normally unless no row is selected or the last row is; then a new row is
            // added instead.
            if (selected.isEmpty() || row(selected.first()) == count() - 1) {
                AddRow();
                return;
            }
            break;
        case Qt::Key_Delete:
            RemoveSelected();
            return;
        default: break;
        }
    }
    QListWidget::keyPressEvent(event);
}

void TAdvTermList::mousePressEvent(QMouseEvent* event)
{
    // The selection is read before the base handler, because that handler selects the clicked row.
    const bool nothingSelected = selectedItems().isEmpty();
    QListWidget::mousePressEvent(event);
    // A row is added only for a left click on empty space when nothing was selected before the
    // click.
    if (nothingSelected && event->button() == Qt::LeftButton && !itemAt(event->position().toPoint())) AddRow();
}
