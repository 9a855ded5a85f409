/*
 * Lists the prebuilt filters one per row: the row's Data holds the filter, the first column holds
 * only its check box and the second holds its name. Selecting a row fills the lower panel with
 * that filter's description and two switches. Toggling a switch writes the flag into the filter
 * and saves the filter sets at once, and panelReady_ keeps the panel's own filling from counting
 * as a user change. The TqbPrebuiltMarks methods give the shared load and save routines the rows
 * and ticks by index. Those routines reach the form through FilterWindowMarks().Prebuilt, which is
 * set in the constructor and cleared in the destructor.
 */
#include "app/FilterF.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qbDockPanel.h"
#include "foundation/XLanguage.h"
#include "foundation/XShellUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilters.h"
#include "shared/gui/KvRichEdOLE.h"
#include "ui/XListView.h"

namespace {

// Language key of the URL that AddFilterBtnClick opens.
constexpr const char* NewFiltersPage = "yxlzyzknjcii";

}  // namespace

TFilterForm::TFilterForm(TqbFilters& filters, QWidget* parent) : TXForm(parent), filters_(filters)
{
    resize(520, 420);
    auto* outer = new QVBoxLayout(this);

    spSkinGroupBox1 = new QGroupBox(this);
    auto* top = new QVBoxLayout(spSkinGroupBox1);
    FilterList = new TXCustomListView(spSkinGroupBox1);
    FilterList->SetCheckBoxes(true);
    FilterList->AddColumn(std::string(), 20);
    FilterList->AddColumn(std::string(), 200);
    // Column 0 is fixed at 20 px, just wide enough for the box; the minimum section size of 20
    // lets it stay that narrow, and the name column takes the rest.
    FilterList->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    FilterList->header()->setStretchLastSection(true);
    FilterList->header()->setMinimumSectionSize(20);
    FilterList->setRootIsDecorated(false);
    FilterList->setSelectionMode(QAbstractItemView::SingleSelection);
    FilterList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are only ticked and selected, never renamed in place.
    FilterList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilterList->setAlternatingRowColors(false);
    KeepStyleRowHeight(*FilterList);
    top->addWidget(FilterList);
    AddFilterBtn = new QPushButton(spSkinGroupBox1);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(AddFilterBtn);
    top->addLayout(addRow);
    outer->addWidget(spSkinGroupBox1, 3);

    spSkinGroupBox2 = new QGroupBox(this);
    auto* panel = new QVBoxLayout(spSkinGroupBox2);
    DescriptionMemo = new TKvRichEditOLE(spSkinGroupBox2);
    DescriptionMemo->PlainText = true;
    DescriptionMemo->setReadOnly(true);
    DescriptionMemo->setAcceptRichText(false);
    DescriptionMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    panel->addWidget(DescriptionMemo);
    DoubleChk = new QCheckBox(spSkinGroupBox2);
    AlwaysDeleteChk = new QCheckBox(spSkinGroupBox2);
    panel->addWidget(DoubleChk);
    panel->addWidget(AlwaysDeleteChk);
    outer->addWidget(spSkinGroupBox2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    outer->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(AddFilterBtn, &QPushButton::clicked, this, [this] { AddFilterBtnClick(); });
    connect(DoubleChk, &QCheckBox::toggled, this, [this] { CheckChange(); });
    connect(AlwaysDeleteChk, &QCheckBox::toggled, this, [this] { CheckChange(); });
    // Runs on every selection change, including the one that leaves nothing selected; item is then
    // nullptr and the panel is cleared.
    connect(FilterList, &QTreeWidget::itemSelectionChanged, this, [this] {
        TXListItem* item = FilterList->Selected();
        FilterListSelectItem(item, item != nullptr);
    });
    // The list's own handling ticks a box without selecting its row.
    FilterList->viewport()->installEventFilter(this);
    FilterList->installEventFilter(this);

    // The flag stays false while the empty panel is set up, as in FilterListSelectItem, so the
    // toggled signals of the switches are not taken as clicks.
    panelReady_ = false;
    ClearSelection();
    panelReady_ = true;
    // Registers this form as the holder of the prebuilt marks. The destructor clears the
    // registration only while it still points here, so it never undoes a later form's
    // registration.
    FilterWindowMarks().Prebuilt = this;
}

TFilterForm::~TFilterForm()
{
    if (FilterWindowMarks().Prebuilt == this) FilterWindowMarks().Prebuilt = nullptr;
}

void TFilterForm::LoadFilterSets()
{
    ::LoadFilterSets(filters_);
}

bool TFilterForm::SaveFilterSets()
{
    return ::SaveFilterSets(filters_);
}

void TFilterForm::FillPrebuilt(const std::vector<TKvXSkinTFilterBase*>& filters)
{
    // The panel is cleared before the rows go, so it never shows the filter of a row that was
    // removed.
    FilterListSelectItem(nullptr, false);
    FilterList->ClearItems();
    for (TKvXSkinTFilterBase* f : filters) AddFilterItem(f);
}

int TFilterForm::PrebuiltCount() const
{
    return FilterList->ItemCount();
}

TKvXSkinTFilterBase* TFilterForm::PrebuiltFilter(int index) const
{
    // index must be within 0..PrebuiltCount()-1. The cast gives nullptr when a row's Data is not a
    // filter.
    return dynamic_cast<TKvXSkinTFilterBase*>(FilterList->Item(index)->Data);
}

bool TFilterForm::PrebuiltTicked(int index) const
{
    return FilterList->Item(index)->Checked();
}

void TFilterForm::SetPrebuiltTicked(int index, bool ticked)
{
    FilterList->Item(index)->SetChecked(ticked);
}

void TFilterForm::AddFilterItem(TKvXSkinTFilterBase* filter)
{
    // The body need is recomputed before the row exists. The name goes into subitem 0, which is
    // the second column, because the caption (column 0) stays empty for the box.
    filter->UpdateBodyNeed();
    TXListItem* item = FilterList->AddItem();
    item->SetCaption(std::string());
    item->Data = filter;
    item->SetSubItem(0, filter->FilterName);
}

void TFilterForm::ClearSelection()
{
    DescriptionMemo->clear();
    DoubleChk->setChecked(false);
    DoubleChk->setEnabled(false);
    AlwaysDeleteChk->setChecked(false);
    AlwaysDeleteChk->setEnabled(false);
}

void TFilterForm::FilterListSelectItem(TXListItem* item, bool selected)
{
    // Each setChecked below emits toggled while the other switch still shows the previous filter.
    // For example, if A has AlwaysDelete on and B is selected, setting DoubleChk fires CheckChange
    // while AlwaysDeleteChk is still ticked. Without this flag, B would take A's AlwaysDelete and
    // be saved.
    panelReady_ = false;
    auto* filter = item ? dynamic_cast<TKvXSkinTFilterBase*>(item->Data) : nullptr;
    // When the row is not selected, or its Data is not a filter, the panel falls back to empty and
    // disabled.
    if (selected && filter) {
        DescriptionMemo->setPlainText(Win1252ToQString(filter->FilterDescription));
        DoubleChk->setEnabled(true);
        DoubleChk->setChecked(filter->DoubleCheckFriends);
        AlwaysDeleteChk->setEnabled(true);
        AlwaysDeleteChk->setChecked(filter->AlwaysDelete);
    } else {
        ClearSelection();
    }
    panelReady_ = true;
}

bool TFilterForm::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidgetItem* row = nullptr;
    // A left press on the viewport takes the row under the pointer. Space or Select on the list
    // takes the current row.
    if (watched == FilterList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) row = FilterList->itemAt(press->position().toPoint());
    } else if (watched == FilterList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select) row = FilterList->currentItem();
    }
    // The box is in the first column: Space ticks the current row whichever column was clicked.
    if (row && (!row->isSelected() || FilterList->currentColumn() != 0)) FilterList->setCurrentItem(row, 0);
    // The event is never consumed here, so the list still receives it and toggles the box itself,
    // after the row has been selected.
    return TXForm::eventFilter(watched, event);
}

TKvXSkinTFilterBase* TFilterForm::selectedFilter() const
{
    TXListItem* item = FilterList->Selected();
    return item ? dynamic_cast<TKvXSkinTFilterBase*>(item->Data) : nullptr;
}

void TFilterForm::CheckChange()
{
    TKvXSkinTFilterBase* filter = selectedFilter();
    // Nothing is stored without a selected filter or while the panel is being filled.
    if (!filter || !panelReady_) return;
    // When both flags already match the filter, for example after a setChecked to the filter's own
    // value, no save happens.
    if (DoubleChk->isChecked() == filter->DoubleCheckFriends && AlwaysDeleteChk->isChecked() == filter->AlwaysDelete)
        return;
    filter->DoubleCheckFriends = DoubleChk->isChecked();
    filter->AlwaysDelete = AlwaysDeleteChk->isChecked();
    // Each real switch change saves the whole filter set at once instead of waiting for OK.
    SaveFilterSets();
}

void TFilterForm::OKBtnClick()
{
    // No shown handler reacts to a row's tick itself. This save runs on OK whether or not anything
    // changed, and then the dialog closes.
    SaveFilterSets();
    accept();
}

void TFilterForm::AddFilterBtnClick()
{
    OpenURL(Lg.Url(NewFiltersPage), std::string(), true);
}

void TFilterForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycbdvkqqdzoq")));
    spSkinGroupBox1->setTitle(Win1252ToQString(Lg.Cap("ycqxaixfbayr")));
    // Only column 1 gets a header text, so the box column stays untitled.
    FilterList->headerItem()->setText(1, Win1252ToQString(Lg.Cap("ycpxlaisrkkm")));
    AddFilterBtn->setText(Win1252ToQString(Lg.Cap("ycryodgrkyaz")));
    spSkinGroupBox2->setTitle(Win1252ToQString(Lg.Cap("ycucpougzlbw")));
    DoubleChk->setText(Win1252ToQString(Lg.Txt("ytpjqusarjcs")));
    AlwaysDeleteChk->setText(Win1252ToQString(Lg.Txt("ytkyjilrvzpd")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycyverzwuhlz")));
}
