/*
 * Edits the term lists of filters in a dialog. TTermListView is a one-column list of editable
 * captions with key and click shortcuts for adding rows. TTermEditorForm builds one page per list,
 * tabbed when there are several, with Add, Import, Remove, Clear, Export and, for several pages,
 * Move buttons, and routes each button and list event back to its page. On OK every open edit is
 * committed, the subclass's StoreLists writes the captions into rule 0 of its filter, and the
 * filters are flagged modified and saved. TEditFilterForm edits two filters on two tabs and can
 * move terms between them; TFrEditFilterForm edits one.
 */
#include "app/EditFilterF.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/qbFilterSets.h"
#include "app/qbTermDialogs.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"

namespace {

// Returns the caption for a language key, converted from Windows-1252 to a QString.
QString cap(const char* key)
{
    return Win1252ToQString(Lg.Cap(key));
}

// The term list of a filter: the terms of its rule 0; nullptr for a filter without rules.
TStringList* termsOf(TKvXSkinTFilterBase* filter)
{
    // A null filter and a filter with an empty rule list both yield nullptr, so callers skip
    // storing rather than index a missing rule.
    return filter && filter->Data()->Count() > 0 ? filter->Data()->GetItem(0)->TextList() : nullptr;
}

// The rows of a term list are as high as a framed edit box, and the edit box a caption is
// typed in has its frame: a new, empty row in edit stands out from the list.
class TTermRowDelegate : public QStyledItemDelegate {
public:
    explicit TTermRowDelegate(QTreeView* list) : QStyledItemDelegate(list), list_(list) {}

    // Rows keep the style's own height unless a framed line edit in the list's font is taller, so
    // an opened editor fits its row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width(), std::max(size.height(), EditBoxHeight())};
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setFrame(true);
        return editor;
    }

private:
    int EditBoxHeight() const
    {
        // Measures a throwaway line edit that has the list's font; its minimum size hint is the
        // height a framed edit box needs.
        QLineEdit probe;
        probe.setFont(list_->font());
        return probe.minimumSizeHint().height();
    }

    QTreeView* list_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTermListView

TTermListView::TTermListView(QWidget* parent) : TXCustomListView(parent)
{
    // One column with an empty header title, which RefreshPageTexts sets, and a starting width of
    // 100; the last section stretches so the column fills the view.
    AddColumn(std::string(), 100);
    header()->setStretchLastSection(true);
    header()->setMinimumSectionSize(100);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // An editor opens on the platform edit key or on a click on a row that is already selected, so
    // a first click only selects.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new TTermRowDelegate(this));
}

bool TTermListView::Editing() const
{
    // True while an item editor is open; EditKey and CommitEdit both depend on it.
    return state() == EditingState;
}

void TTermListView::CommitEdit()
{
    if (!Editing()) return;
    // The open editor is looked up at the current index; when none is found there, nothing is
    // committed.
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    // The data is committed before the editor closes, because closeEditor alone does not write the
    // typed text into the item.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TTermListView::AddAndEdit()
{
    // Appends a new empty row, makes it editable, scrolls to it and makes it current and selected,
    // then opens its editor so typing can start at once.
    TXListItem* item = AddItem();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    scrollToItem(item);
    setCurrentItem(item);
    item->setSelected(true);
    editItem(item, 0);
}

void TTermListView::RemoveSelected()
{
    // Deletes the selected row by its index; with no selection nothing happens.
    if (TXListItem* item = Selected()) DeleteItem(item->Index());
}

void TTermListView::ClearAsking()
{
    // Clears all rows only when the user answers Yes to the confirmation.
    if (XMessageDialog(Lg.Msg("ymyvfbmtbaha"), Lg.Cap("ycwspgffdqkv"), miQuestion, 0, MsgButtonsYesNo) == mrYes)
        ClearItems();
}

void TTermListView::ClickAdds()
{
    // A click that leaves no row selected starts a new row.
    if (!Selected()) AddAndEdit();
}

bool TTermListView::EditKey(const QKeyEvent& event)
{
    // Returns true when the key was handled. Any Shift, Ctrl or Alt combination, and every key
    // while an editor is open, is left to the default handling.
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    if (Editing()) return false;
    TXListItem* selected = Selected();
    switch (event.key()) {
    // Enter edits the selected row, or adds and edits a new row when none is selected.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected)
            editItem(selected, 0);
        else
            AddAndEdit();
        return true;
    // Down moves normally inside the list but adds a row from the last row or when nothing is
    // selected. With three rows and row 1 selected, 1 < 2 and the key is left alone; with row 2
    // selected, a new row is added.
    case Qt::Key_Down:
        if (selected && selected->Index() < ItemCount() - 1) return false;
        AddAndEdit();
        return true;
    default:
        return false;
    }
}

void TTermListView::Fill(const TStrings& terms)
{
    // Replaces the rows with the terms in their order; all rows are built first and added in one
    // call, each one editable.
    ClearItems();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(terms.Count());
    for (int i = 0; i < terms.Count(); ++i) {
        auto* item = new TXListItem;
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->SetCaption(terms.Get(i));
        rows.append(item);
    }
    addTopLevelItems(rows);
}

std::vector<std::string> TTermListView::Captions() const
{
    std::vector<std::string> captions;
    captions.reserve(static_cast<size_t>(ItemCount()));
    // Returns captions in row order with blank ones included; StoreTerms drops those.
    for (int i = 0; i < ItemCount(); ++i) captions.push_back(Item(i)->Caption());
    return captions;
}

// ---------------------------------------------------------------------------------------------
// TTermEditorForm

TTermEditorForm::TTermEditorForm(QWidget* parent) : TXForm(parent) {}

void TTermEditorForm::Build(int pageCount)
{
    resize(500, 420);
    auto* outer = new QVBoxLayout(this);
    EditGroupBox = new QGroupBox(this);
    auto* group = new QVBoxLayout(EditGroupBox);
    // tabs_ is set here only when there are several pages; the parent and margin choices below
    // test it to tell the two layouts apart.
    if (pageCount > 1) {
        tabs_ = new QTabWidget(EditGroupBox);
        group->addWidget(tabs_);
    }
    for (int p = 0; p < pageCount; ++p) {
        TTermPage page;
        page.Page = new QWidget(tabs_ ? static_cast<QWidget*>(tabs_) : EditGroupBox);
        auto* row = new QHBoxLayout(page.Page);
        // A page inside a tab gets a 6-pixel margin on each side; a lone page gets none.
        row->setContentsMargins(tabs_ ? 6 : 0, tabs_ ? 6 : 0, tabs_ ? 6 : 0, tabs_ ? 6 : 0);
        page.WordList = new TTermListView(page.Page);
        // Key presses arrive at the list itself but mouse releases arrive at its viewport, so this
        // form filters both (see eventFilter).
        page.WordList->installEventFilter(this);
        page.WordList->viewport()->installEventFilter(this);
        row->addWidget(page.WordList, 1);
        auto* side = new QVBoxLayout;
        // Each of these buttons calls its handler with itself as sender, and PageOf maps that
        // sender back to this page.
        auto button = [&](QPushButton*& b, void (TTermEditorForm::*handler)(QObject*)) {
            b = new QPushButton(page.Page);
            connect(b, &QPushButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
            side->addWidget(b);
        };
        button(page.AddBtn, &TTermEditorForm::AddBtnClick);
        button(page.ImportBtn, &TTermEditorForm::ImportBtnClick);
        button(page.RemoveBtn, &TTermEditorForm::RemoveBtnClick);
        button(page.ClearBtn, &TTermEditorForm::ClearBtnClick);
        // The Move button exists only when there are several pages and is not connected here; the
        // subclass connects it.
        if (pageCount > 1) {
            page.MoveBtn = new QPushButton(page.Page);
            side->addWidget(page.MoveBtn);
        }
        button(page.ExportBtn, &TTermEditorForm::ExportBtnClick);
        side->addStretch(1);
        row->addLayout(side);
        if (tabs_)
            tabs_->addTab(page.Page, QString());
        else
            group->addWidget(page.Page);
        pages_.push_back(page);
    }
    outer->addWidget(EditGroupBox, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    CloseBtn = new QPushButton(this);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    bottom->addWidget(OKBtn);
    bottom->addWidget(CloseBtn);
    outer->addLayout(bottom);
}

TTermPage* TTermEditorForm::PageOf(QObject* sender)
{
    for (TTermPage& p : pages_) {
        for (QObject* o : {static_cast<QObject*>(p.AddBtn), static_cast<QObject*>(p.ImportBtn),
                           static_cast<QObject*>(p.RemoveBtn), static_cast<QObject*>(p.ClearBtn),
                           static_cast<QObject*>(p.MoveBtn), static_cast<QObject*>(p.ExportBtn),
                           static_cast<QObject*>(p.WordList)}) {
            // MoveBtn is null on a one-page form, so null entries are skipped; a sender that
            // belongs to no page yields nullptr, and the handlers then do nothing.
            if (o && o == sender) return &p;
        }
    }
    return nullptr;
}

void TTermEditorForm::StoreTerms(const TTermListView& list, TStrings& terms)
{
    std::vector<std::string> kept;
    kept.reserve(static_cast<size_t>(list.ItemCount()));
    // A caption of blanks only is no term: in a "contains" list it would match every field
    // that holds a blank.
    for (std::string& caption : list.Captions()) {
        // With captions "spam", "   " and "", only "spam" is stored.
        if (!Trim(caption).empty()) kept.push_back(std::move(caption));
    }
    // The target list is replaced as a whole, and BeginUpdate and EndUpdate bracket the clear and
    // the add.
    terms.BeginUpdate();
    terms.Clear();
    terms.AddStrings(kept);
    terms.EndUpdate();
}

void TTermEditorForm::OKBtnClick()
{
    // Any caption still being typed on any page is committed before StoreLists writes the lists,
    // so it is not lost.
    OKBtn->setFocus();
    for (TTermPage& p : pages_) p.WordList->CommitEdit();
    StoreLists();
    // The filters are flagged modified and SaveFiltersAsking is called on every OK, whether or not
    // anything changed.
    FiltersModified = true;
    SaveFiltersAsking();
    accept();
}

void TTermEditorForm::CloseBtnClick()
{
    // Open edits are committed into the rows, but StoreLists is not called, so the filters keep
    // their terms.
    for (TTermPage& p : pages_) p.WordList->CommitEdit();
    setResult(0);
    reject();
}

void TTermEditorForm::AddBtnClick(QObject* sender)
{
    // Each button handler finds the page of the clicked button; a button that belongs to no page
    // is ignored.
    if (TTermPage* p = PageOf(sender)) p->WordList->AddAndEdit();
}

void TTermEditorForm::RemoveBtnClick(QObject* sender)
{
    if (TTermPage* p = PageOf(sender)) p->WordList->RemoveSelected();
}

void TTermEditorForm::ClearBtnClick(QObject* sender)
{
    if (TTermPage* p = PageOf(sender)) p->WordList->ClearAsking();
}

void TTermEditorForm::ImportBtnClick(QObject* sender)
{
    TTermPage* p = PageOf(sender);
    if (!p) return;
    TStringList imported;
    // The import target is sorted and ignores duplicates, so a term repeated in the import arrives
    // once, in sorted order. The imported terms are appended after the existing rows without being
    // checked against them, and empty strings are skipped.
    imported.SetDuplicates(TDuplicates::dupIgnore);
    imported.SetSorted(true);
    ImportTerms(ImportAddresses, imported);
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < imported.Count(); ++i) {
        if (imported[i].empty()) continue;
        auto* item = new TXListItem;
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->SetCaption(imported[i]);
        rows.append(item);
    }
    p->WordList->addTopLevelItems(rows);
}

void TTermEditorForm::ExportBtnClick(QObject* sender)
{
    TTermPage* p = PageOf(sender);
    if (!p) return;
    TStringList terms;
    terms.SetDuplicates(TDuplicates::dupIgnore);
    // Exported terms are sorted with duplicates dropped, so a list holding "b", "a" and "b" is
    // exported as "a" and "b".
    terms.SetSorted(true);
    terms.AddStrings(p->WordList->Captions());
    ExportTerms(terms);
}

bool TTermEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    for (TTermPage& p : pages_) {
        // A key press on a list goes to WordListKeyDown and is consumed only when that returns
        // true. A mouse release on a list's viewport goes to WordListClick and still passes on to
        // the default handling.
        if (watched == p.WordList && event->type() == QEvent::KeyPress) {
            if (WordListKeyDown(p.WordList, static_cast<QKeyEvent*>(event))) return true;
        } else if (watched == p.WordList->viewport() && event->type() == QEvent::MouseButtonRelease) {
            WordListClick(p.WordList);
        }
    }
    return TXForm::eventFilter(watched, event);
}

// Sets the texts that all pages share; subclasses add their own, such as tab titles and Move
// buttons, in RefreshLanguage.
void TTermEditorForm::RefreshPageTexts()
{
    for (TTermPage& p : pages_) {
        p.WordList->headerItem()->setText(0, cap("ycvoavnvsjng"));
        p.AddBtn->setText(cap("yctrprswihbt"));
        p.ImportBtn->setText(cap("yceosyakmsqb"));
        p.ExportBtn->setText(cap("yckkjsrxdarp"));
        p.RemoveBtn->setText(cap("ychkbyqvdoiw"));
        p.ClearBtn->setText(cap("ycbypznogyqa"));
    }
    setWindowTitle(cap("ycmyscdarfna"));
    OKBtn->setText(cap("ycuwlbrdgkyh"));
    CloseBtn->setText(cap("ycmrxtrdrmcs"));
}

// ---------------------------------------------------------------------------------------------
// TEditFilterForm

TEditFilterForm::TEditFilterForm(QWidget* parent) : TTermEditorForm(parent)
{
    // Two tabbed pages: page 0 is the normal list and page 1 the delete list. The named fields
    // below are aliases of the page widgets, which the form's widget tree owns.
    Build(2);
    spSkinPageControl1 = tabs_;
    NormalTab = pages_[0].Page;
    DeleteTab = pages_[1].Page;
    const TTermPage& n = pages_[0];
    const TTermPage& d = pages_[1];
    AddBtn = n.AddBtn, ImportBtn = n.ImportBtn, RemoveBtn = n.RemoveBtn, ClearBtn = n.ClearBtn;
    MoveBtn = n.MoveBtn, ExportBtn = n.ExportBtn, WordList = n.WordList;
    dAddBtn = d.AddBtn, dImportBtn = d.ImportBtn, dRemoveBtn = d.RemoveBtn, dClearBtn = d.ClearBtn;
    dMoveBtn = d.MoveBtn, dExportBtn = d.ExportBtn, dWordList = d.WordList;
    // The Move buttons are connected here because Build leaves them unconnected; each passes
    // itself so MoveBtnClick can find its page.
    connect(MoveBtn, &QPushButton::clicked, this, [this] { MoveBtnClick(MoveBtn); });
    connect(dMoveBtn, &QPushButton::clicked, this, [this] { MoveBtnClick(dMoveBtn); });
}

void TEditFilterForm::SetFilters(TKvXSkinTFilterBase* normal, TKvXSkinTFilterBase* aggressive)
{
    // The filters are not owned. Either one may be null, and StoreLists then skips its list.
    normal_ = normal;
    aggressive_ = aggressive;
}

void TEditFilterForm::MoveBtnClick(QObject* sender)
{
    TTermPage* p = PageOf(sender);
    if (!p) return;
    TXListItem* item = p->WordList->Selected();
    if (!item) return;
    // The target is the other page's list, so a term moves from normal to delete or back.
    TTermListView* other = p == &pages_[0] ? dWordList : WordList;
    // The caption is copied to a new editable row at the end of the other list, and the source row
    // is read before it is deleted.
    TXListItem* moved = other->AddItem();
    moved->setFlags(moved->flags() | Qt::ItemIsEditable);
    moved->SetCaption(item->Caption());
    p->WordList->DeleteItem(item->Index());
}

void TEditFilterForm::StoreLists()
{
    // Each list goes into rule 0 of its own filter; a null filter, or one without rules, is left
    // untouched.
    if (TStringList* terms = termsOf(normal_)) StoreTerms(*WordList, *terms);
    if (TStringList* terms = termsOf(aggressive_)) StoreTerms(*dWordList, *terms);
}

void TEditFilterForm::RefreshLanguage()
{
    RefreshPageTexts();
    // RefreshPageTexts covers the shared buttons, so the tab titles and Move buttons, which only
    // this form has, are set here.
    spSkinPageControl1->setTabText(0, cap("ycaomhlqakqx"));
    spSkinPageControl1->setTabText(1, cap("yccpeovczalz"));
    MoveBtn->setText(cap("ycjapzedpesa"));
    dMoveBtn->setText(cap("ycxswsmssrzz"));
}

// ---------------------------------------------------------------------------------------------
// TFrEditFilterForm

TFrEditFilterForm::TFrEditFilterForm(QWidget* parent) : TTermEditorForm(parent)
{
    // Builds a single page with no tabs and no Move button.
    Build(1);
    const TTermPage& p = pages_[0];
    AddBtn = p.AddBtn, ImportBtn = p.ImportBtn, RemoveBtn = p.RemoveBtn, ClearBtn = p.ClearBtn;
    ExportBtn = p.ExportBtn, WordList = p.WordList;
}

void TFrEditFilterForm::StoreLists()
{
    // Stores into rule 0 of EditedFilter; when EditedFilter is null or has no rules, nothing is
    // written.
    if (TStringList* terms = termsOf(EditedFilter)) StoreTerms(*WordList, *terms);
}

void TFrEditFilterForm::RefreshLanguage()
{
    RefreshPageTexts();
}
