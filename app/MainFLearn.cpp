// TMainForm's learning part: marking a message of either list as spam or as friendly through
// the Mark Message window and applying the choice to the filters, the tick commands and the
// user's tick on a row ("Quick learn"), removing the term a built-in list acted on, the
// lists' pop-up menus, writing to a sender, and the Word List Builder.
//
// Only OK in the Mark Message window changes the row, the message's record and the filters;
// Cancel leaves all three as they were. A row ticked or unticked by code (Mark All, a mark
// applied, a run) is no tick of the user and opens nothing.
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/MainF.h"
#include "app/MarkF.h"
#include "app/WordListF.h"
#include "app/qbEngineData.h"
#include "app/qbFilterSets.h"
#include "app/qbLearn.h"
#include "app/qbLogRows.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XShellUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "ui/XListView.h"

namespace {

// The "Filtered by" column of both lists (column 7: sub-item 6).
constexpr int FilteredBySubItem = 6;

TqbMailLogItem* RowItem(const TXListItem* row) { return row ? dynamic_cast<TqbMailLogItem*>(row->Data) : nullptr; }

// Tells which check-box changes of a list come from a click of the user: the list toggles a
// row's box when the left button is released over it, so a change of the row under that
// release, during its delivery, is the user's. Everything else (code, keys) is not.
class TTickClicks : public QObject {
public:
    TTickClicks(TXCustomListView& list, std::function<void(TXListItem*)> onUserTick)
        : QObject(&list), list_(list), onUserTick_(std::move(onUserTick))
    {
        list.viewport()->installEventFilter(this);
        connect(&list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            if (column != 0 || item != clicked_) return;
            auto* row = static_cast<TXListItem*>(item);
            if (row->Checked() == wasChecked_) return;
            clicked_ = nullptr;
            onUserTick_(row);
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        clicked_ = static_cast<TXListItem*>(list_.itemAt(mouse->position().toPoint()));
        wasChecked_ = clicked_ && clicked_->Checked();
        // Forgotten once this release has been delivered.
        QTimer::singleShot(0, this, [this] { clicked_ = nullptr; });
        return false;
    }

private:
    TXCustomListView& list_;
    std::function<void(TXListItem*)> onUserTick_;
    TXListItem* clicked_ = nullptr;
    bool wasChecked_ = false;
};

}  // namespace

void TMainForm::CreateLearnParts()
{
    connect(actMarkSpam, &QAction::triggered, this, [this] { MarkSpam(ManualLog->Selected()); });
    connect(actMarkFriendly, &QAction::triggered, this, [this] { MarkFriendly(ManualLog->Selected()); });
    connect(actMarkDeletedSpam, &QAction::triggered, this, [this] { MarkSpam(LogList->Selected()); });
    connect(actMarkDeletedFriendly, &QAction::triggered, this, [this] { MarkFriendly(LogList->Selected()); });
    connect(actMarkForDeletion, &QAction::triggered, this, [this] { actMarkForDeletionExecute(); });
    connect(MarkAllBtn, &QPushButton::clicked, this, [this] { MarkAllBtnClick(); });
    connect(UnmarkAllBtn, &QPushButton::clicked, this, [this] { UnmarkAllBtnClick(); });
    connect(QuickLearnChk, &QCheckBox::toggled, this, [this] { QuickLearnChkClick(); });
    connect(actSendMail, &QAction::triggered, this, [this] { actSendMailExecute(); });
    connect(actRemoveFilteredTerm, &QAction::triggered, this, [this] { actRemoveFilteredTermExecute(); });
    connect(actRemoveDeletedFilteredTerm, &QAction::triggered, this, [this] { actRemoveDeletedFilteredTermExecute(); });
    connect(actWordListBuilder, &QAction::triggered, this, [this] { actWordListBuilderExecute(); });
    connect(actLogViewHeader, &QAction::triggered, this, [this] { actLogViewHeaderExecute(); });
    connect(actManualViewHeader, &QAction::triggered, this, [this] { actManualViewHeaderExecute(); });
    connect(actViewMessageSource, &QAction::triggered, this, [this] { actViewMessageSourceExecute(); });
    connect(ManualLog, &QTreeWidget::itemDoubleClicked, this, [this] { actViewMessageSourceExecute(); });
    connect(LogList, &QTreeWidget::itemDoubleClicked, this, [this] { actLogViewHeaderExecute(); });

    ManualLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ManualLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ManualMenuPopup();
        ManualMenu->popup(ManualLog->viewport()->mapToGlobal(pos));
    });
    LogList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LogList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        LogMenuPopup();
        LogMenu->popup(LogList->viewport()->mapToGlobal(pos));
    });
    new TTickClicks(*ManualLog, [this](TXListItem* row) { ManualLogMouseDown(row); });
}

void TMainForm::RefreshLearnLanguage()
{
    auto cap = [](const char* key) { return Win1252ToQString(Lg.Cap(key)); };
    actMarkForDeletion->setText(cap("ycejyqctqkjp"));
    actViewMessageSource->setText(cap("ycfwjhlrqlup"));
    actManualViewHeader->setText(cap("ycmxdmqexdyq"));
    actLogViewHeader->setText(cap("ycmxdmqexdyq"));
    actMarkSpam->setText(cap("ycgriracyciv"));
    actMarkDeletedSpam->setText(cap("ycgriracyciv"));
    actMarkFriendly->setText(cap("yciceyzvcumi"));
    actMarkDeletedFriendly->setText(cap("yciceyzvcumi"));
    actRemoveFilteredTerm->setText(cap("ycueizvhmjqw"));
    actRemoveDeletedFilteredTerm->setText(cap("ycueizvhmjqw"));
    actSendMail->setText(cap("yczwvquzmvmy"));
}

namespace {

// The complex filters as the Mark Message window lists them.
TMarkForm::TFilterEntries ComplexFilterEntries()
{
    TMarkForm::TFilterEntries filters;
    TqbFilterList& custom = *FilterBase().CustomFilters();
    for (int i = 0; i < custom.Count(); ++i) {
        if (auto* f = dynamic_cast<TKvXSkinTCustomFilterBase*>(custom.GetItem(i))) filters.emplace_back(f->FilterName, f);
    }
    return filters;
}

}  // namespace

bool TMainForm::ShowMarkForm(TqbMailLogItem* item, bool asSpam)
{
    if (!MarkForm || !item) return false;
    TMarkForm& form = *MarkForm;
    form.OnCreateFilter = [this] { actCreateAdvancedFilter->trigger(); };
    form.OnListFilters = [] { return ComplexFilterEntries(); };
    form.SetMarkAsSpam(asSpam);
    if (asSpam) {
        form.SetCaptions(Lg.Cap("yctrsbikxfys"), Lg.Cap("ycuvkurnotfa"));
        form.FillFilterBox(ComplexFilterEntries());
    } else {
        form.SetCaptions(Lg.Cap("ycndfnikkloj"), Lg.Cap("yczxlgeqsuzi"));
        form.FillFilterBox({});
    }
    TqbMarkChoices choices;
    (void)InitialMarkChoices(*item, asSpam, choices);
    form.MarkSubject = ShownSubject(*item);
    form.SetChoices(choices);
    if (form.exec() != QDialog::Accepted) return false;
    TqbMarkChoices chosen = form.Choices();
    KeepStoredSubject(*item, chosen);
    StoreMarkChoices(chosen, asSpam, *item->MarkOptions());
    return true;
}

namespace {

// Marks a row after OK in the Mark Message window and applies the choice.
void ApplyMark(TXListItem& row, TqbMailLogItem& item, bool spam)
{
    TqbMarkFilterOptions& record = *item.MarkOptions();
    if (spam) {
        // Deleting it now is the user's own decision.
        item.DeleteReason = drNone;
    } else {
        item.Friend = true;
    }
    // Only the left-on-server list has check boxes.
    auto* list = static_cast<TXCustomListView*>(row.treeWidget());
    if (list && list->CheckBoxes()) row.SetChecked(spam);
    record.MarkedAsSpam = spam;
    row.SetSubItem(FilteredBySubItem, Lg.Cap("ycgchcuspbfz"));
    if (ApplyLearn(FilterBase(), record)) (void)SaveFiltersAsking();
}

}  // namespace

void TMainForm::MarkSpam(TXListItem* row)
{
    TqbMailLogItem* item = RowItem(row);
    if (!item || !ShowMarkForm(item, true) || !item->MarkOptions()->AnyChecked) return;
    ApplyMark(*row, *item, true);
}

void TMainForm::MarkFriendly(TXListItem* row)
{
    TqbMailLogItem* item = RowItem(row);
    if (!item || !ShowMarkForm(item, false) || !item->MarkOptions()->AnyChecked) return;
    ApplyMark(*row, *item, false);
}

void TMainForm::actMarkForDeletionExecute()
{
    if (TXListItem* row = ManualLog->Selected()) row->SetChecked(true);
}

void TMainForm::MarkAllBtnClick()
{
    for (int i = 0; i < ManualLog->ItemCount(); ++i) ManualLog->Item(i)->SetChecked(true);
}

void TMainForm::UnmarkAllBtnClick()
{
    for (int i = 0; i < ManualLog->ItemCount(); ++i) ManualLog->Item(i)->SetChecked(false);
}

void TMainForm::QuickLearnChkClick() { qbIni->QuickLearn = QuickLearnChk->isChecked(); }

void TMainForm::ManualLogMouseDown(TXListItem* row)
{
    if (!row) return;
    ManualLog->setCurrentItem(row);
    TqbMailLogItem* item = RowItem(row);
    if (!item) return;
    if (item->HasMarkOptions()) {
        TqbMarkFilterOptions& record = *item->MarkOptions();
        const bool ticked = row->Checked();
        if (record.AnyChecked && record.AsSpam != ticked) {
            record.Clear();
            row->SetSubItem(FilteredBySubItem, "");
            if (ticked) item->Friend = false;
        }
    }
    if (!qbIni->QuickLearn) return;
    // The window opens once the click has been delivered, and only for a row still listed.
    QTimer::singleShot(0, this, [this, row] {
        if (ManualLog->indexOfTopLevelItem(row) < 0) return;
        if (row->Checked())
            MarkSpam(row);
        else
            MarkFriendly(row);
    });
}

void TMainForm::ManualMenuPopup()
{
    TXListItem* row = ManualLog->Selected();
    TqbMailLogItem* item = RowItem(row);
    const bool selected = item != nullptr;
    actViewMessageSource->setEnabled(selected);
    actManualViewHeader->setEnabled(selected);
    actMarkSpam->setEnabled(selected);
    actMarkForDeletion->setEnabled(selected && !row->Checked());
    actMarkFriendly->setEnabled(selected && !row->Checked());
    actRemoveFilteredTerm->setEnabled(selected && item->RFltID != 0);
}

void TMainForm::LogMenuPopup()
{
    TqbMailLogItem* item = RowItem(LogList->Selected());
    const bool selected = item != nullptr;
    actLogViewHeader->setEnabled(selected);
    actSendMail->setEnabled(selected);
    actMarkDeletedSpam->setEnabled(selected);
    actMarkDeletedFriendly->setEnabled(selected);
    actRemoveDeletedFilteredTerm->setEnabled(selected && item->RFltID != 0);
}

void TMainForm::actSendMailExecute()
{
    // The address is one recipient of the "mailto:" text, whatever characters it holds.
    if (TqbMailLogItem* item = RowItem(LogList->Selected())) (void)SendMail(item->Email(), std::string(), false);
}

namespace {

void RemoveTermOfRow(TXListItem* row)
{
    TqbMailLogItem* item = RowItem(row);
    if (!item) return;
    if (!RemoveFilteredTerm(FilterBase(), item->RFltID, item->FilterTerm)) {
        XMessageDialog(Lg.Msg("ymyjbnhurkpr"), std::string(), miWarning, 0, MsgButtonsOK);
        return;
    }
    FiltersModified = true;
    if (!SaveFiltersAsking()) return;
    XMessageDialog(SafeFormat(Lg.Msg("ymmzooirgszr"), item->FilterTerm), std::string(), miInformation, 0, MsgButtonsOK);
}

}  // namespace

void TMainForm::actRemoveFilteredTermExecute() { RemoveTermOfRow(ManualLog->Selected()); }

void TMainForm::actRemoveDeletedFilteredTermExecute() { RemoveTermOfRow(LogList->Selected()); }

std::vector<std::string> TMainForm::CollectNewWords()
{
    // The builder offers the words of the whole log, not only of the rows shown.
    if (!qbIni->ShowFullLog) ReloadLog(true);
    return ::CollectNewWords(FilterBase(), *logCollection);
}

void TMainForm::actWordListBuilderExecute()
{
    const std::vector<std::string> words = CollectNewWords();
    if (words.empty()) {
        XMessageDialog(Lg.Msg("ympncanfqwkx"), Lg.Cap("ycuczlxbovcc"), miWarning, 0, MsgButtonsOK);
        return;
    }
    if (!WordListForm) return;
    WordListForm->SetWords(words);
    WordListForm->exec();
    SaveSettings();
    FiltersModified = true;
    (void)SaveFiltersAsking();
}
