/*
 * Keeps a list of complex filters in step with the global filter base. Each row's Data points at a
 * TKvXSkinTCustomFilterBase, and the form listens for the freeing of every filter it shows, so
 * ComponentFreed can drop rows whose filter goes away. Selecting a row loads the lower panel from
 * the filter; PanelReady is false meanwhile, and CheckChange does nothing while it is. Edits
 * through the shared editor, deletions and switch changes write to the filter at once, set
 * FiltersModified and call ReloadFilterSets; OK copies the tick marks into FilterActive and saves.
 * The constructor registers the form in FilterWindowMarks().Complex, and the destructor undoes
 * that and its listeners.
 */
#include "app/AFilterF.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AdvFilterF.h"
#include "app/qbDockPanel.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilters.h"
#include "shared/gui/KvRichEdOLE.h"
#include "ui/XListView.h"

namespace {

QString Text(const std::string& s) { return Win1252ToQString(s); }

}  // namespace

TAdvancedFilterForm::TAdvancedFilterForm(TAdvFilterForm* editor, QWidget* parent) : TXForm(parent), editor_(editor)
{
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);

    spSkinGroupBox1 = new QGroupBox(this);
    auto* filters = new QVBoxLayout(spSkinGroupBox1);
    ToolPanel = new QWidget(spSkinGroupBox1);
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(0, 0, 0, 0);
    CreateNewBtn = new QPushButton(ToolPanel);
    EditBtn = new QPushButton(ToolPanel);
    DeleteBtn = new QPushButton(ToolPanel);
    // With autoDefault off, a focused tool button does not become the dialog's default, so Enter
    // does not press it.
    for (QPushButton* b : {CreateNewBtn, EditBtn, DeleteBtn}) {
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    tools->addStretch(1);
    filters->addWidget(ToolPanel);
    FilterList = new TXCustomListView(spSkinGroupBox1);
    FilterList->SetCheckBoxes(true);
    // Column 0 holds only the check mark (rows leave its caption empty); column 1 shows the name,
    // which AddFilterItem sets through sub item 0.
    FilterList->AddColumn(std::string(), 20);
    FilterList->AddColumn(std::string(), 200);
    FilterList->header()->setStretchLastSection(true);
    FilterList->setRootIsDecorated(false);
    FilterList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FilterList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilterList->setMinimumHeight(140);
    KeepStyleRowHeight(*FilterList);
    filters->addWidget(FilterList, 1);
    outer->addWidget(spSkinGroupBox1, 1);

    spSkinGroupBox2 = new QGroupBox(this);
    auto* selected = new QVBoxLayout(spSkinGroupBox2);
    DoubleChk = new QCheckBox(spSkinGroupBox2);
    AlwaysDeleteChk = new QCheckBox(spSkinGroupBox2);
    DescriptionMemo = new TKvRichEditOLE(spSkinGroupBox2);
    // The description is shown as plain read-only text; it changes only when CheckChange rebuilds
    // it from the switches.
    DescriptionMemo->PlainText = true;
    DescriptionMemo->setReadOnly(true);
    DescriptionMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    selected->addWidget(DoubleChk);
    selected->addWidget(AlwaysDeleteChk);
    selected->addWidget(DescriptionMemo, 1);
    outer->addWidget(spSkinGroupBox2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setAutoDefault(false);
    buttons->addWidget(OKBtn);
    outer->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CreateNewBtn, &QPushButton::clicked, this, [this] { CreateNewBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(DoubleChk, &QCheckBox::clicked, this, [this] { CheckChange(); });
    connect(AlwaysDeleteChk, &QCheckBox::clicked, this, [this] { CheckChange(); });
    // itemSelectionChanged carries no item, so the handler looks up the current selection; an
    // empty selection clears the panel.
    connect(FilterList, &QTreeWidget::itemSelectionChanged, this, [this] {
        TXListItem* item = selectedItem();
        FilterListSelectItem(item, item != nullptr);
    });

    resize(460, 520);
    // FormCreate
    PanelReady = false;
    // The panel starts empty with both switches disabled, loaded with PanelReady false in the same
    // way FilterListSelectItem does it.
    ClearSelection();
    PanelReady = true;
    // From here on the filter-set code reads the tick marks from this form.
    FilterWindowMarks().Complex = this;
}

TAdvancedFilterForm::~TAdvancedFilterForm()
{
    // The slot is cleared only if it still points here, so a list that registered later stays
    // registered.
    if (FilterWindowMarks().Complex == this) FilterWindowMarks().Complex = nullptr;
    // Every shown filter must forget this listener, or freeing it afterwards would call
    // ComponentFreed on a destroyed form.
    for (int i = 0; i < FilterList->ItemCount(); ++i) {
        if (auto* f = RowFilter(i)) f->RemoveFreeListener(this);
    }
}

void TAdvancedFilterForm::RefreshLanguage()
{
    setWindowTitle(Text(Lg.Cap("ycuuvsskuiej")));
    spSkinGroupBox1->setTitle(Text(Lg.Cap("ycbjjsmtozvw")));
    // Only column 1, the name column, gets a header title.
    FilterList->headerItem()->setText(1, Text(Lg.Cap("ycpxlaisrkkm")));
    CreateNewBtn->setText(Text(Lg.Cap("ycosiezuoons")));
    EditBtn->setText(Text(Lg.Cap("ycmyscdarfna")));
    DeleteBtn->setText(Text(Lg.Cap("ycwsvbtjftsf")));
    spSkinGroupBox2->setTitle(Text(Lg.Cap("ycucpougzlbw")));
    DoubleChk->setText(Text(Lg.Txt("ytpjqusarjcs")));
    AlwaysDeleteChk->setText(Text(Lg.Txt("ytkyjilrvzpd")));
    OKBtn->setText(Text(Lg.Cap("ycyverzwuhlz")));
}

// ---------------------------------------------------------------------------------------------
// Rows

void TAdvancedFilterForm::AddFilterItem(TKvXSkinTCustomFilterBase* filter)
{
    // A null filter gets no row.
    if (!filter) return;
    filter->UpdateBodyNeed();
    TXListItem* item = FilterList->AddItem();
    item->SetCaption(std::string());
    // The row stores the filter without owning it; RowFilter casts the pointer back.
    item->Data = filter;
    item->SetSubItem(0, filter->FilterName);
    item->SetChecked(filter->FilterActive);
    // Listening lets ComponentFreed remove the row if the filter is freed elsewhere. A filter
    // added twice gets two rows and two registrations.
    filter->AddFreeListener(this);
}

// Rows are dropped one by one from the last through dropRow, so each filter is unregistered and
// the indices of rows still to drop never shift.
void TAdvancedFilterForm::FillList(TqbFilters& filters)
{
    while (FilterList->ItemCount() > 0) dropRow(FilterList->ItemCount() - 1);
    TqbFilterList& custom = *filters.CustomFilters();
    for (int i = 0; i < custom.Count(); ++i) {
        // Only entries that are TKvXSkinTCustomFilterBase get a row; other kinds in CustomFilters
        // are skipped, so a row's index can differ from its index in CustomFilters.
        if (auto* f = dynamic_cast<TKvXSkinTCustomFilterBase*>(custom.GetItem(i))) AddFilterItem(f);
    }
    FilterListSelectItem(nullptr, false);
}

TKvXSkinTCustomFilterBase* TAdvancedFilterForm::RowFilter(int index) const
{
    TXListItem* item = FilterList->Item(index);
    // nullptr when Item yields no row, and also for a row whose filter was freed, since
    // ComponentFreed empties Data.
    return item ? static_cast<TKvXSkinTCustomFilterBase*>(item->Data) : nullptr;
}

int TAdvancedFilterForm::RowOf(const TKvXSkinTCustomFilterBase* filter) const
{
    for (int i = 0; i < FilterList->ItemCount(); ++i) {
        // Linear search; with duplicates the first row of the filter is returned.
        if (RowFilter(i) == filter) return i;
    }
    return -1;
}

void TAdvancedFilterForm::dropRow(int index)
{
    // The filter and whether the row was selected are read before the item is deleted, because
    // both come from the item.
    TKvXSkinTCustomFilterBase* f = RowFilter(index);
    const bool wasSelected = FilterList->Item(index) == selectedItem();
    FilterList->DeleteItem(index);
    // The listener is removed only when no other row still shows the same filter, so a duplicate
    // row keeps getting its notice.
    if (f && RowOf(f) < 0) f->RemoveFreeListener(this);
    if (wasSelected) FilterListSelectItem(nullptr, false);
}

void TAdvancedFilterForm::ComponentFreed(TComponent* component)
{
    // Walking backwards lets a deletion leave the rows still to visit at their indices, and every
    // row of the freed filter goes.
    for (int i = FilterList->ItemCount() - 1; i >= 0; --i) {
        TXListItem* item = FilterList->Item(i);
        if (item->Data != component) continue;
        item->Data = nullptr;  // nothing may reach the filter through the row any more
        const bool wasSelected = item == selectedItem();
        FilterList->DeleteItem(i);
        if (wasSelected) FilterListSelectItem(nullptr, false);
    }
}

TXListItem* TAdvancedFilterForm::selectedItem() const { return FilterList->Selected(); }

int TAdvancedFilterForm::ComplexCount() const { return FilterList->ItemCount(); }

TKvXSkinTFilterBase* TAdvancedFilterForm::ComplexFilter(int index) const { return RowFilter(index); }

bool TAdvancedFilterForm::ComplexTicked(int index) const
{
    TXListItem* item = FilterList->Item(index);
    // A row whose filter has been cleared never counts as ticked, whatever its check box shows.
    return item && item->Data && item->Checked();
}

// ---------------------------------------------------------------------------------------------
// The selected-filter panel

void TAdvancedFilterForm::ClearSelection()
{
    // The switches are disabled as well as unchecked, so without a selected filter the user cannot
    // change them.
    DescriptionMemo->clear();
    DoubleChk->setChecked(false);
    DoubleChk->setEnabled(false);
    AlwaysDeleteChk->setChecked(false);
    AlwaysDeleteChk->setEnabled(false);
}

void TAdvancedFilterForm::FilterListSelectItem(TXListItem* item, bool selected)
{
    // The switches are set from the filter while PanelReady is false, and CheckChange returns at
    // once in that state, so loading never writes values back to the filter.
    PanelReady = false;
    auto* f = item ? static_cast<TKvXSkinTCustomFilterBase*>(item->Data) : nullptr;
    // A lost selection (selected false) or a row without a filter both fall to the cleared panel.
    if (selected && f) {
        DescriptionMemo->LoadFromString(f->FilterDescription);
        DoubleChk->setEnabled(true);
        DoubleChk->setChecked(f->DoubleCheckFriends);
        AlwaysDeleteChk->setEnabled(true);
        AlwaysDeleteChk->setChecked(f->AlwaysDelete);
    } else {
        ClearSelection();
    }
    PanelReady = true;
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TAdvancedFilterForm::ReloadFilterSets()
{
    // Without a global filter base nothing is reloaded.
    if (Filters) LoadFilterSets(*Filters);
}

void TAdvancedFilterForm::OKBtnClick()
{
    // Only rows whose mark differs from FilterActive change the filter and set FiltersModified;
    // rows whose filter was freed are skipped.
    for (int i = 0; i < FilterList->ItemCount(); ++i) {
        TKvXSkinTCustomFilterBase* f = RowFilter(i);
        if (!f) continue;
        const bool ticked = FilterList->Item(i)->Checked();
        if (ticked == f->FilterActive) continue;
        f->FilterActive = ticked;
        FiltersModified = true;
    }
    // The filter sets are reloaded and the save routine runs on every close, even when no mark
    // changed.
    ReloadFilterSets();
    SaveFiltersAsking();
    accept();
}

// Esc and the window system's close run the whole OK path, so the marks are written back on every
// way out and accept() ends the dialog.
void TAdvancedFilterForm::reject() { OKBtnClick(); }

void TAdvancedFilterForm::CreateNewBtnClick()
{
    // The new filter's row is added by CreateAdvancedFilter itself, since this form is passed as
    // its list.
    if (editor_) CreateAdvancedFilter(*editor_, this);
}

void TAdvancedFilterForm::EditBtnClick()
{
    TXListItem* item = selectedItem();
    auto* f = item ? static_cast<TKvXSkinTCustomFilterBase*>(item->Data) : nullptr;
    if (!f || !editor_) return;
    // The editor works on the filter itself. EditedFilter is cleared again after exec in every
    // case, so the editor holds no pointer to it afterwards.
    editor_->SetEditedFilter(f);
    editor_->LoadFilter();
    // The edit counts only when the editor was accepted and still holds f at the end.
    const bool ok = editor_->exec() == QDialog::Accepted && editor_->EditedFilter() == f;
    editor_->SetEditedFilter(nullptr);
    if (!ok) return;
    ReloadFilterSets();
    // The filter may have lost its row while the editor ran (ComponentFreed), so the row is looked
    // up again instead of reusing item.
    const int row = RowOf(f);
    if (row >= 0) {
        FilterList->Item(row)->SetSubItem(0, f->FilterName);
        // The panel is reloaded only if that row is still the selected one, so the changed
        // description and switches show there.
        if (FilterList->Item(row) == selectedItem()) FilterListSelectItem(FilterList->Item(row), true);
    }
    FiltersModified = true;
}

void TAdvancedFilterForm::DeleteBtnClick()
{
    TXListItem* item = selectedItem();
    auto* f = item ? static_cast<TKvXSkinTCustomFilterBase*>(item->Data) : nullptr;
    if (!f) return;
    // Any answer but Yes leaves the filter and its row untouched.
    if (XMessageDialog(Lg.Msg("ymrrpqryazei"), Lg.Cap("ycwspgffdqkv"), miQuestion, 0, MsgButtonsYesNo) != mrYes) return;
    // The row goes with the filter (ComponentFreed); a filter that is no custom filter any
    // more is only dropped from the list.
    dropRow(RowOf(f));
    // Without a global filter base only the row goes, yet FiltersModified is still set.
    if (Filters) Filters->CustomFilters()->Remove(f);
    FiltersModified = true;
    ReloadFilterSets();
}

void TAdvancedFilterForm::CheckChange()
{
    TXListItem* item = selectedItem();
    auto* f = item ? static_cast<TKvXSkinTCustomFilterBase*>(item->Data) : nullptr;
    // Nothing happens without a selected filter or while the panel is being loaded.
    if (!f || !PanelReady) return;
    // When both switches already match the filter, nothing is written, rebuilt or marked modified.
    if (DoubleChk->isChecked() == f->DoubleCheckFriends && AlwaysDeleteChk->isChecked() == f->AlwaysDelete) return;
    f->DoubleCheckFriends = DoubleChk->isChecked();
    f->AlwaysDelete = AlwaysDeleteChk->isChecked();
    // The description is rebuilt from the new switches, then FilterListSelectItem reloads the
    // panel so the memo shows it.
    TAdvFilterForm::BuildDescription(*f);
    FilterListSelectItem(item, true);
    FiltersModified = true;
    ReloadFilterSets();
}

// ---------------------------------------------------------------------------------------------
// The create command

TKvXSkinTCustomFilterBase* CreateAdvancedFilter(TAdvFilterForm& editor, TAdvancedFilterForm* list)
{
    // The new filter starts switched on with SpamFilter set. Until it joins CustomFilters this
    // function owns it and deletes it on any failure.
    auto* f = new TKvXSkinTCustomFilterBase();
    f->FilterActive = true;
    f->SpamFilter = true;
    editor.SetEditedFilter(f);
    editor.ClearEditor();
    // As in EditBtnClick, the result counts only if the editor was accepted and still holds the
    // new filter.
    const bool ok = editor.exec() == QDialog::Accepted && editor.EditedFilter() == f;
    editor.SetEditedFilter(nullptr);
    // Without a global filter base an accepted filter is freed too, and nullptr is returned just
    // as for Cancel.
    if (!ok || !Filters) {
        delete f;
        return nullptr;
    }
    Filters->CustomFilters()->Add(f);
    FiltersModified = true;
    SaveFiltersAsking();
    // Without a list only the filter base and the save are affected.
    if (list) {
        list->AddFilterItem(f);
        list->ReloadFilterSets();
    }
    return f;
}
