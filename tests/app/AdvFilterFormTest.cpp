// The complex filter editor window, its description window and the complex filter list:
// texts and pictures, the term lists, the edited filter, the list's marks, switches, create,
// edit and delete, and filters deleted while a checking run is using them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "TempRoot.h"
#include "TestServers.h"
#include "app/AFilterF.h"
#include "app/AdvFilterF.h"
#include "app/AdvTermList.h"
#include "app/DescrF.h"
#include "app/qbAdvFilterState.h"
#include "app/qbDockPanel.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbCheckTestUtil.h"
#include "mail/qbFilters.h"
#include "net/Pop3Client.h"
#include "platform/IdleHook.h"
#include "foundation/XErrors.h"
#include "shared/gui/KvRichEdOLE.h"
#include "support/Screens.h"
#include "tests/app/FilterWindowsFixture.h"
#include "ui/XListView.h"
#include "ui/XNotebook.h"

namespace {

// Queues f on the event loop and returns at once. Qt drops the call if context is destroyed first.
// Tests queue their steps this way before a call that only returns once a window closes, so the
// steps run during that call's event processing.
void SoonInLoop(QObject* context, std::function<void()> f) { QTimer::singleShot(0, context, std::move(f)); }

// Sends only a key press, with no release and no modifiers, straight to w. The widget therefore
// reacts whether or not it has focus.
void Key(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Tells whether a component was freed.
class TFreedFlag : public TFreeListener {
public:
    // Called through AddFreeListener when the watched component is freed. Tests read the flag
    // afterwards to tell freeing apart from merely dropping a row.
    void ComponentFreed(TComponent*) override { freed = true; }
    bool freed = false;
};

// Each test gets a fresh complex filter editor and a complex filter list built on it, over the
// fixture's filter base and files.
class AdvFilterForms : public FilterWindowsFixture {
protected:
    void SetUp() override
    {
        // An ASSERT inside the helper only ends the helper, so HasFatalFailure stops SetUp from
        // going on with a half-built filter base.
        SetUpFilters();
        if (HasFatalFailure()) return;
        filters->FilterIni()->SpFilters.clear();  // only complex filters in the active set
        filters->FilterIni()->DeleteSize50 = false;
        // The editor is built first because the list receives it when it is created.
        editor.reset(TXForm::Create<TAdvFilterForm>());
        list.reset(TXForm::Create<TAdvancedFilterForm>(editor.get()));
    }
    void TearDown() override
    {
        // The list goes before the editor it was given. The global message dialog goes back to the
        // headless one in case a test replaced it.
        list.reset();
        editor.reset();
        XMessageDialog = HeadlessMessageDialog;
        Filters = nullptr;
        TearDownFilters();
    }

    // A complex filter built from a state and added to the filter base.
    TKvXSkinTCustomFilterBase* AddComplex(const std::string& name, bool active, TqbEditorList l, const std::string& term)
    {
        // The state holds a name and one term in list l; every other list and switch keeps its
        // default.
        TqbAdvFilterState s;
        s.Name = name;
        s.Lists[l].Rows = {term};
        auto* f = new TKvXSkinTCustomFilterBase();
        f->FilterActive = active;
        // The filter is added to the base but not saved. The list and the active set see it only
        // after FillList and ReloadFilterSets.
        BuildFilter(s, *f);
        filters->CustomFilters()->Add(f);
        return f;
    }
    // A snapshot in the base's order, so tests can check both which filters are active and the
    // order in which they run.
    std::vector<TKvXSkinTFilterBase*> Active() const { return filters->ActiveSpamFilters()->ToVector(); }
    // Making a row current is what enables the list's per-row switches and fills its description
    // panel.
    void Select(int row) { list->FilterList->setCurrentItem(list->FilterList->Item(row)); }
    // The custom filters as "Filters.ini" holds them now.
    std::vector<std::pair<std::string, bool>> Stored() const
    {
        // A separate filter base, owned by a temporary component, reads the file. The result shows
        // what was saved, not the in-memory filters.
        TComponent o;
        TqbFilters read(&o);
        // EXPECT rather than ASSERT, because gtest ASSERTs only compile in functions returning
        // void.
        EXPECT_TRUE(read.LoadFilterBase(FiltersFileName, nullptr));
        std::vector<std::pair<std::string, bool>> v;
        for (int i = 0; i < read.CustomFilters()->Count(); ++i) {
            auto* f = static_cast<TKvXSkinTCustomFilterBase*>(read.CustomFilters()->GetItem(i));
            v.emplace_back(f->FilterName, f->FilterActive);
        }
        return v;
    }

    std::unique_ptr<TAdvFilterForm> editor;
    std::unique_ptr<TAdvancedFilterForm> list;
};

// Fills many lists, with more than one row where marks matter, and sets every switch away from its
// default. A round trip therefore proves each value is really carried. The subject-contains list
// has three terms so that rows 1 and 2 both carry marks.
TqbAdvFilterState SampleState()
{
    TqbAdvFilterState s;
    s.Name = "Pharmacy spam";
    s.Rules = rbAllRules;
    s.Lists[elNameIs].Rows = {"Pharmacy Deals", "Pills Online"};
    s.Lists[elNameCo].Rows = {"pharm"};
    s.Lists[elEmailIs].Rows = {"deals@pharma.example"};
    s.Lists[elSubjectCo].Rows = {"cheap", "meds", "now"};
    s.Lists[elSubjectCo].AndTerms = true;
    s.Lists[elToDCo].Rows = {"ann@home.example"};
    s.Lists[elReplyToCo].Rows = {"offers"};
    s.Lists[elReturnPathIs].Rows = {"<>"};
    s.Lists[elHeaderCo].Rows = {"X-Mailer: Bulk"};
    s.Lists[elBodyCo].Rows = {"unsubscribe", "prescription"};
    s.BodyChk = true;
    s.BodyLines = 20;
    s.SizeBox = sbLarger;
    s.KB = 200;
    s.AlwaysDelete = true;
    return s;
}

}  // namespace

TEST_F(AdvFilterForms, EditorTextsAndAPictureOfEveryTab)
{
    EXPECT_EQ(editor->windowTitle(), "Complex Filter");
    EXPECT_EQ(editor->Tabs->tabText(0), "From");
    EXPECT_EQ(editor->Tabs->tabText(8), "Size");
    EXPECT_EQ(editor->RulesBox->itemText(1), "all rules are satisfied");
    EXPECT_EQ(editor->AndOrBoxes[elSubjectCo]->itemText(1), "all of the terms (and)");
    // Subject Is has no and/or box; its slot in AndOrBoxes is null.
    EXPECT_EQ(editor->AndOrBoxes[elSubjectIs], nullptr);
    EXPECT_EQ(editor->Notebooks[2]->Page(0)->Caption(), "Subject Is");
    EXPECT_EQ(editor->Notebooks[2]->Page(1)->Caption(), "or Subject Contains");
    EXPECT_EQ(editor->Notebooks[7]->PageCount(), 2);
    EXPECT_EQ(editor->AddBtns[0]->text(), "Add Term");
    EXPECT_EQ(editor->SizeBox->itemText(2), "larger than");
    // The spin boxes take their maxima from the shared editor limits, not from numbers of their
    // own.
    EXPECT_EQ(editor->KbUpDown->maximum(), qbEditorMaxKB);
    EXPECT_EQ(editor->LinesUpDown->maximum(), qbEditorMaxLines);

    // The sample state and the second subject page make the pictures show filled lists rather than
    // empty ones.
    editor->SetState(SampleState());
    editor->Notebooks[2]->SetPageIndex(1);
    editor->show();
    // Saves one picture per tab, each named after that tab page's object name.
    for (int t = 0; t < editor->Tabs->count(); ++t) {
        editor->Tabs->setCurrentIndex(t);
        EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", "AdvFilterForm-" + editor->TabPages[static_cast<size_t>(t)]->objectName().toStdString()));
    }
    // Switching the language keeps the user's choices.
    editor->RefreshLanguage();
    // RefreshLanguage refills the combo texts, yet the chosen indexes must survive it.
    EXPECT_EQ(editor->RulesBox->currentIndex(), rbAllRules);
    EXPECT_EQ(editor->SizeBox->currentIndex(), sbLarger);
    EXPECT_EQ(editor->AndOrBoxes[elSubjectCo]->currentIndex(), 1);
}

TEST_F(AdvFilterForms, StateRoundTripClearAndMarks)
{
    const TqbAdvFilterState s = SampleState();
    editor->SetState(s);
    const TqbAdvFilterState back = editor->State();
    // Each list's rows and and/or choice must come back unchanged; the trace names the list that
    // differs.
    for (size_t l = 0; l < qbEditorListCount; ++l) {
        SCOPED_TRACE(EditorLists[l].ListName);
        EXPECT_EQ(back.Lists[l].Rows, s.Lists[l].Rows);
        EXPECT_EQ(back.Lists[l].AndTerms, s.Lists[l].AndTerms);
    }
    EXPECT_EQ(back.Name, s.Name);
    EXPECT_EQ(back.Rules, s.Rules);
    EXPECT_EQ(back.SizeBox, s.SizeBox);
    EXPECT_EQ(back.KB, s.KB);
    EXPECT_EQ(back.BodyChk, s.BodyChk);
    EXPECT_EQ(back.BodyLines, s.BodyLines);
    EXPECT_EQ(back.AlwaysDelete, s.AlwaysDelete);

    // The first row has no mark; the others show the or mark, or the and mark.
    TAdvTermList* subject = editor->Lists[elSubjectCo];
    // Row 0 has no mark, so its icon differs from row 1's.
    EXPECT_NE(subject->item(0)->icon().cacheKey(), subject->item(1)->icon().cacheKey());
    // The and-mark key is taken while the subject list is set to all terms.
    const qint64 andKey = subject->item(1)->icon().cacheKey();
    EXPECT_FALSE(subject->item(1)->icon().isNull());
    // Picking "any" (index 0) switches the list to or marks, so row 2 no longer shows the saved
    // and mark.
    editor->AndOrBoxes[elSubjectCo]->setCurrentIndex(0);
    EXPECT_FALSE(subject->AndMarks());
    EXPECT_NE(subject->item(2)->icon().cacheKey(), andKey);

    // The tab and page are moved first so that ClearEditor's return to the first tab and page can
    // be seen.
    editor->Tabs->setCurrentIndex(3);
    editor->Notebooks[1]->SetPageIndex(2);
    editor->ClearEditor();
    EXPECT_EQ(editor->Tabs->currentIndex(), 0);
    EXPECT_EQ(editor->Notebooks[1]->PageIndex(), 0);
    // Both spin boxes are reset to 50, not to 0.
    EXPECT_EQ(editor->KbUpDown->value(), 50);
    EXPECT_EQ(editor->LinesUpDown->value(), 50);
    for (TAdvTermList* l : editor->Lists) EXPECT_EQ(l->count(), 0);
    EXPECT_EQ(editor->FilterNameEdit->text(), "");
}

// The and/or marks are drawn on magenta where the list shows through: no magenta reaches the
// screen, and the marks keep their own size (32 x 16) instead of the style's icon size.
TEST_F(AdvFilterForms, MarksShowAtTheirSizeWithoutTheirMaskColour)
{
    editor->SetState(SampleState());
    editor->Tabs->setCurrentIndex(2);
    editor->Notebooks[2]->SetPageIndex(1);
    editor->show();
    TAdvTermList* subject = editor->Lists[elSubjectCo];
    ASSERT_GE(subject->count(), 2);
    // Both kinds of mark are checked the same way; the box index selects and (1) or or (0).
    for (const bool andMarks : {true, false}) {
        SCOPED_TRACE(andMarks ? "and" : "or");
        editor->AndOrBoxes[elSubjectCo]->setCurrentIndex(andMarks ? 1 : 0);
        // The list's icon size is the marks' 32 x 16, not the style default.
        EXPECT_EQ(subject->iconSize(), QSize(32, 16));
        const QImage mark = subject->item(1)->icon().pixmap(QSize(32, 16)).toImage();
        ASSERT_EQ(mark.size(), QSize(32, 16));
        // The corner is transparent, so the mask colour became alpha and is not drawn.
        EXPECT_EQ(qAlpha(mark.pixel(0, 0)), 0);   // a masked corner
        EXPECT_EQ(qAlpha(mark.pixel(16, 8)), 255);  // the mark itself
        // Counts pixels of the drawn list whose RGB, with alpha masked off, is pure magenta. Any
        // such pixel means a mark was drawn without its mask.
        const QImage shown = subject->viewport()->grab().toImage();
        int magenta = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) magenta += (shown.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
        EXPECT_EQ(magenta, 0);
        const QRect row = subject->visualItemRect(subject->item(1));
        // A row at least as tall as the mark keeps the mark from being clipped.
        EXPECT_GE(row.height(), 16);
    }
    EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", "AdvFilterForm-Marks"));
}

TEST_F(AdvFilterForms, TermListKeysAddEditAndRemoveRows)
{
    editor->show();
    TAdvTermList* l = editor->Lists[elNameIs];
    Key(l, Qt::Key_Return);  // nothing selected: a new row, being edited
    ASSERT_EQ(l->count(), 1);
    EXPECT_TRUE(l->Editing());
    // The inline editor is a line edit placed inside the list's viewport.
    auto* edit = l->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText("John Doe");
    // Ending the edit commits the typed text as the row.
    l->EndEdit();
    EXPECT_FALSE(l->Editing());
    EXPECT_EQ(l->Rows(), std::vector<std::string>{"John Doe"});
    Key(l, Qt::Key_Down);  // on the last row: another row
    ASSERT_EQ(l->count(), 2);
    // The second row is left empty. After the edit ends and Delete is pressed, only the first row
    // is left.
    l->EndEdit();
    Key(l, Qt::Key_Delete);
    EXPECT_EQ(l->Rows(), std::vector<std::string>{"John Doe"});
    // With a row selected, Return edits that row and adds none.
    l->setCurrentRow(0);
    Key(l, Qt::Key_Return);  // edits the selected row
    EXPECT_TRUE(l->Editing());
    EXPECT_EQ(l->count(), 1);

    // OK ends the edit in progress and builds what was typed.
    auto* f = new TKvXSkinTCustomFilterBase(&owner);
    editor->SetEditedFilter(f);
    editor->AddBtnClick(2);  // the subject tab's Add: a row in its current list
    auto* subjectEdit = editor->Lists[elSubjectIs]->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(subjectEdit, nullptr);
    subjectEdit->setText("Hello there");
    // The name list is still being edited. OK must commit that edit as well as the subject one
    // before building.
    editor->OKBtnClick();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // One item per filled list, in list order: the names list first, then the subject line in item
    // 1.
    ASSERT_EQ(f->Data()->Count(), 2);
    EXPECT_EQ(f->Data()->GetItem(1)->TFAction(), faSubjectIs);
    EXPECT_EQ(f->Data()->GetItem(1)->TextList()->ToVector(), std::vector<std::string>{"Hello there"});
}

TEST_F(AdvFilterForms, ClearAsksImportAppendsExportSorts)
{
    std::string asked;
    int answer = mrNo;
    // Records caption and text and checks the question's shape: question icon, default button 0,
    // two buttons. It then returns whatever answer holds.
    TXMessageDialogScope dialog([&](const std::string& text, const std::string& caption, int32_t icon, int32_t def,
                                    const TXMsgBoxButtons& buttons) {
        asked = caption + "|" + text;
        EXPECT_EQ(icon, miQuestion);
        EXPECT_EQ(def, 0);
        EXPECT_EQ(buttons.size(), 2u);
        return answer;
    });
    editor->Lists[elNameIs]->SetRows({"a", "b"});
    // The first clear is answered No and must leave both rows in place.
    editor->ClearBtnClick(0);
    EXPECT_EQ(asked, "Confirm|Remove all entries from this list?");
    EXPECT_EQ(editor->Lists[elNameIs]->count(), 2);
    answer = mrYes;
    editor->ClearBtnClick(0);
    EXPECT_EQ(editor->Lists[elNameIs]->count(), 0);

    std::vector<bool> splits;
    // The hook records the split flag each import asks for. It supplies a blank term and two
    // spellings of one word.
    editor->ImportTerms = [&](bool split, TStrings& terms) {
        splits.push_back(split);
        terms.Add("zeta");
        terms.Add("   ");
        terms.Add("Alpha");
        terms.Add("alpha");
    };
    editor->Lists[elEmailIs]->SetRows({"first"});
    editor->ImportBtnClick(1);  // sender e-mail is: addresses only
    // New terms are appended after the existing row, sorted, with the blank term and one spelling
    // of alpha dropped.
    EXPECT_EQ(editor->Lists[elEmailIs]->Rows(), (std::vector<std::string>{"first", "Alpha", "zeta"}));
    editor->Notebooks[1]->SetPageIndex(1);
    editor->ImportBtnClick(1);  // sender e-mail contains
    editor->ImportBtnClick(2);  // subject is
    editor->ImportBtnClick(3);  // to is
    editor->Notebooks[4]->SetPageIndex(0);
    editor->ImportBtnClick(4);  // reply-to is
    // The flag is true for the e-mail is, to is and reply-to is lists, and false for e-mail
    // contains and subject is.
    EXPECT_EQ(splits, (std::vector<bool>{true, false, false, true, true}));
    // The contains list got the same two terms as the is list.
    EXPECT_EQ(editor->Lists[elEmailCo]->count(), 2);

    std::vector<std::string> exported;
    editor->ExportTerms = [&](const TStrings& terms) { exported = terms.ToVector(); };
    // Export sorts, drops the empty row and keeps one of b and B (here b).
    editor->Lists[elSubjectIs]->SetRows({"zz", "", "b", "B", "a"});
    editor->ExportBtnClick(2);
    EXPECT_EQ(exported, (std::vector<std::string>{"a", "b", "zz"}));
}

TEST_F(AdvFilterForms, EditedFilterIsForgottenWhenFreedAndCloseLeavesItAlone)
{
    auto* f = AddComplex("keep me", false, elSubjectCo, "x");
    // Saved so the check below can prove that Close left the description alone.
    const std::string description = f->FilterDescription;
    editor->SetEditedFilter(f);
    // LoadFilter copies the edited filter's name and terms into the editor's lists.
    editor->LoadFilter();
    EXPECT_EQ(editor->FilterNameEdit->text(), "keep me");
    EXPECT_EQ(editor->Lists[elSubjectCo]->Rows(), std::vector<std::string>{"x"});
    editor->Lists[elSubjectCo]->SetRows({"y"});
    // Close rejects the dialog. The changed row must not reach the filter's data or its
    // description.
    editor->CloseBtn->click();
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_EQ(f->Data()->GetItem(0)->TextList()->ToVector(), std::vector<std::string>{"x"});
    EXPECT_EQ(f->FilterDescription, description);

    // Removing the filter from the base makes the editor drop its pointer. A later OK has nothing
    // to build into, and the dialog stays rejected.
    filters->CustomFilters()->Remove(f);
    EXPECT_EQ(editor->EditedFilter(), nullptr);
    editor->OKBtnClick();
    EXPECT_EQ(editor->result(), QDialog::Rejected);
}

TEST_F(AdvFilterForms, DescriptionWindowShowsTheEditorsFilter)
{
    editor->SetState(SampleState());
    bool seen = false;
    // Queued because the button click only returns once the description window is closed. seen
    // proves the queued step ran.
    SoonInLoop(editor.get(), [&] {
        auto* d = dynamic_cast<TDescriptionForm*>(editor->DescriptionWindow());
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Filter Description: Pharmacy spam");
        EXPECT_EQ(d->CloseBtn->text(), "Close");
        EXPECT_TRUE(d->RE->isReadOnly());
        const std::string text = d->RE->SaveToString();
        EXPECT_NE(text.find("Always delete, even when only marking spam"), std::string::npos);
        EXPECT_NE(text.find("Only the first 20 lines of the body are searched."), std::string::npos);
        // With all rules required, the description joins the rules with a line holding AND.
        EXPECT_NE(text.find("\r\nAND\r\n"), std::string::npos);
        qbtest::SaveScreen(*d, "app", "DescriptionForm");
        d->CloseBtn->click();
    });
    editor->ViewDescriptionBtn->click();
    EXPECT_TRUE(seen);
    // After its window closes, the editor no longer holds a description window.
    EXPECT_EQ(editor->DescriptionWindow(), nullptr);
}

TEST_F(AdvFilterForms, ListTextsRowsAndPicture)
{
    AddComplex("Pharmacy", true, elSubjectCo, "meds");
    AddComplex("Lottery", false, elNameIs, "Lottery Board");
    // The list is filled from the base; each row's tick follows the filter's FilterActive.
    list->FillList(*filters);
    EXPECT_EQ(list->windowTitle(), "Complex Filters");
    EXPECT_EQ(list->OKBtn->text(), "Close");
    EXPECT_EQ(list->CreateNewBtn->text(), "Create New Filter");
    EXPECT_EQ(list->FilterList->ColumnCaption(1), "Filter Name");
    // The window has no title-bar close button.
    EXPECT_FALSE(list->windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_EQ(list->ComplexCount(), 2);
    EXPECT_TRUE(list->ComplexTicked(0));
    EXPECT_FALSE(list->ComplexTicked(1));
    // SubItem(0) is the second column, the one captioned Filter Name.
    EXPECT_EQ(list->FilterList->Item(1)->SubItem(0), "Lottery");
    // The per-row switches stay disabled until a row is selected.
    EXPECT_FALSE(list->DoubleChk->isEnabled());
    Select(0);
    EXPECT_TRUE(list->DoubleChk->isEnabled());
    EXPECT_NE(list->DescriptionMemo->SaveToString().find("Subject contains any of \"meds\""), std::string::npos);
    // Ticked or not, the names are in the list's own text colour; the check boxes show whole.
    list->show();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        TXListItem* item = list->FilterList->Item(row);
        // No foreground is set on the name cell, so the list's own text colour applies.
        EXPECT_FALSE(item->data(1, Qt::ForegroundRole).isValid());
        EXPECT_GE(list->FilterList->visualItemRect(item).height(), ListRowHeight(*list->FilterList));
    }
    EXPECT_TRUE(qbtest::SaveScreen(*list, "app", "AdvancedFilterForm"));
}

TEST_F(AdvFilterForms, UntickAndCloseSavesAndDropsTheFilter)
{
    auto* on = AddComplex("on", true, elSubjectCo, "a");
    auto* off = AddComplex("off", false, elSubjectCo, "b");
    list->FillList(*filters);
    // Builds the active set from the list's ticks. Only the ticked filter is active at first.
    list->ReloadFilterSets();
    EXPECT_EQ(Active(), std::vector<TKvXSkinTFilterBase*>{on});

    list->FilterList->Item(0)->SetChecked(false);
    list->FilterList->Item(1)->SetChecked(true);
    list->ReloadFilterSets();  // another dialog's reload reads the marks
    EXPECT_EQ(Active(), std::vector<TKvXSkinTFilterBase*>{off});
    EXPECT_TRUE(on->FilterActive);  // until Close
    Key(list.get(), Qt::Key_Escape);  // Esc acts as Close
    EXPECT_FALSE(on->FilterActive);
    EXPECT_TRUE(off->FilterActive);
    EXPECT_EQ(Active(), std::vector<TKvXSkinTFilterBase*>{off});
    // The file holds the new marks in the base's order.
    EXPECT_EQ(Stored(), (std::vector<std::pair<std::string, bool>>{{"on", false}, {"off", true}}));
    EXPECT_EQ(list->result(), QDialog::Accepted);
}

TEST_F(AdvFilterForms, SwitchesRewriteTheDescriptionAndMoveTheFilter)
{
    auto* first = AddComplex("first", true, elSubjectCo, "a");
    auto* second = AddComplex("second", true, elBodyCo, "b");  // runs later: needs the body
    list->FillList(*filters);
    list->ReloadFilterSets();
    EXPECT_EQ(Active(), (std::vector<TKvXSkinTFilterBase*>{first, second}));
    Select(1);
    // The switch changes the selected filter at once and marks the filters as modified. It puts
    // the always-delete line first in the description and panel, and moves the filter ahead of the
    // other in the active set.
    list->AlwaysDeleteChk->click();
    EXPECT_TRUE(second->AlwaysDelete);
    EXPECT_TRUE(FiltersModified);
    EXPECT_EQ(second->FilterDescription.rfind("Always delete, even when only marking spam", 0), 0u);
    EXPECT_EQ(list->DescriptionMemo->SaveToString().rfind("Always delete", 0), 0u);
    EXPECT_EQ(Active(), (std::vector<TKvXSkinTFilterBase*>{second, first}));
    // Filling the panel for another row changes nothing.
    FiltersModified = false;
    // Selecting another row only refills the panel; the switch handler must not write that row's
    // values back.
    Select(0);
    EXPECT_FALSE(first->AlwaysDelete);
    EXPECT_FALSE(FiltersModified);
}

TEST_F(AdvFilterForms, DeleteAsksAndNoChangesNothing)
{
    AddComplex("one", true, elSubjectCo, "a");
    auto* two = AddComplex("two", true, elSubjectCo, "b");
    list->FillList(*filters);
    list->ReloadFilterSets();
    int answer = mrNo;
    std::string asked;
    TXMessageDialogScope dialog([&](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                    const TXMsgBoxButtons&) {
        asked = caption + "|" + text;
        EXPECT_EQ(icon, miQuestion);
        return answer;
    });
    Select(1);
    list->DeleteBtnClick();
    // The question text comes from the language by its key, not from a literal.
    EXPECT_EQ(asked, "Confirm|" + Lg.Msg("ymrrpqryazei"));
    EXPECT_EQ(filters->CustomFilters()->Count(), 2);
    EXPECT_EQ(list->ComplexCount(), 2);
    EXPECT_FALSE(FiltersModified);

    TFreedFlag freed;
    // The listener shows that Yes frees the filter object itself, not just its row.
    two->AddFreeListener(&freed);
    answer = mrYes;
    list->DeleteBtnClick();
    EXPECT_TRUE(freed.freed);
    EXPECT_EQ(filters->CustomFilters()->Count(), 1);
    EXPECT_EQ(list->ComplexCount(), 1);
    EXPECT_EQ(Active().size(), 1u);
    EXPECT_TRUE(FiltersModified);
    // The per-row switches are disabled again once the deleted row is gone.
    EXPECT_FALSE(list->DoubleChk->isEnabled());

    // A filter freed elsewhere leaves its row by itself.
    filters->CustomFilters()->Delete(0);
    // The list follows the base's free notice and drops the row.
    EXPECT_EQ(list->ComplexCount(), 0);
}

TEST_F(AdvFilterForms, CreateCancelFreesOkAppendsSavesAndTicks)
{
    list->FillList(*filters);
    TFreedFlag freed;
    // Queued because CreateAdvancedFilter only returns when the editor closes. The queued step
    // grabs the new filter and closes without OK.
    SoonInLoop(editor.get(), [&] {
        ASSERT_NE(editor->EditedFilter(), nullptr);
        editor->EditedFilter()->AddFreeListener(&freed);
        editor->Lists[elSubjectCo]->SetRows({"x"});
        editor->CloseBtn->click();
    });
    // Close gives null, frees the new filter, adds no row and never writes Filters.ini.
    EXPECT_EQ(CreateAdvancedFilter(*editor, list.get()), nullptr);
    EXPECT_TRUE(freed.freed);
    EXPECT_EQ(filters->CustomFilters()->Count(), 0);
    EXPECT_EQ(list->ComplexCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(FiltersFileName));

    SoonInLoop(editor.get(), [&] {
        EXPECT_EQ(editor->FilterNameEdit->text(), "");  // the editor starts cleared
        editor->FilterNameEdit->setText("New one");
        editor->Lists[elSubjectCo]->SetRows({"winner"});
        editor->OKBtn->click();
    });
    TKvXSkinTCustomFilterBase* f = CreateAdvancedFilter(*editor, list.get());
    ASSERT_NE(f, nullptr);
    // After OK the editor lets go of the filter, which now belongs to the base.
    EXPECT_EQ(editor->EditedFilter(), nullptr);
    EXPECT_TRUE(f->FilterActive);
    // A filter made here is ticked, counted as a spam filter, added to the active set and saved.
    EXPECT_TRUE(f->SpamFilter);
    EXPECT_EQ(filters->CustomFilters()->Count(), 1);
    ASSERT_EQ(list->ComplexCount(), 1);
    EXPECT_TRUE(list->ComplexTicked(0));
    EXPECT_EQ(Active(), std::vector<TKvXSkinTFilterBase*>{f});
    EXPECT_EQ(Stored(), (std::vector<std::pair<std::string, bool>>{{"New one", true}}));
}

TEST_F(AdvFilterForms, EditRenamesTheRowAndKeepsTheMark)
{
    auto* f = AddComplex("old name", false, elSubjectCo, "a");
    list->FillList(*filters);
    Select(0);
    // Queued because the list's edit call only returns when the editor closes.
    SoonInLoop(editor.get(), [&] {
        EXPECT_EQ(editor->EditedFilter(), f);
        EXPECT_EQ(editor->Lists[elSubjectCo]->Rows(), std::vector<std::string>{"a"});
        editor->FilterNameEdit->setText("new name");
        editor->Lists[elSubjectCo]->AppendRows({"b"});
        editor->OKBtn->click();
    });
    list->EditBtnClick();
    EXPECT_EQ(list->FilterList->Item(0)->SubItem(0), "new name");
    // Editing leaves the row's tick as it was, here unticked, and does not switch the filter on.
    EXPECT_FALSE(list->ComplexTicked(0));
    EXPECT_FALSE(f->FilterActive);
    EXPECT_TRUE(FiltersModified);
    EXPECT_EQ(f->Data()->GetItem(0)->TextList()->ToVector(), (std::vector<std::string>{"a", "b"}));
    // The panel is rewritten from the changed filter and names the new term.
    EXPECT_NE(list->DescriptionMemo->SaveToString().find("\"b\""), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Complex filters and checking runs

using qbtest::TCheckRig;

namespace {

// The one password both checking-run tests give their servers and rigs.
const char RunPassword[] = "Run-Pw-37";

// A POP3 multi-line reply of a message (LF line ends; lines starting with "." stuffed).
std::string Reply(const std::string& text)
{
    // dupAccept keeps repeated lines, so the reply carries every line of the message.
    TStringList lines(false, TDuplicates::dupAccept);
    lines.SetText(text);
    std::string r = "+OK\r\n";
    // A line starting with a dot gets a second dot, so the reply's own terminating dot line stays
    // unique.
    for (const std::string& line : lines.ToVector()) r += (!line.empty() && line[0] == '.' ? "." : "") + line + "\r\n";
    return r + ".\r\n";
}

// Points the global filter base at another one for a while.
class TFiltersScope {
public:
    // Saves the global filter base and restores it in the destructor. The global is put back even
    // when an ASSERT ends the test early.
    explicit TFiltersScope(TqbFilters* other) : previous_(Filters) { Filters = other; }
    ~TFiltersScope() { Filters = previous_; }

private:
    TqbFilters* previous_;
};

}  // namespace

TEST_F(AdvFilterForms, FilterDeletedInTheListWhileARunFetchesItsTextIsNotApplied)
{
    const std::string text = qbtest::Mail("Shop <a@shop.example>", "offer", "buy cheap pills today\n");
    const std::string size = std::to_string(text.size());
    qbtest::TScriptedServer server;
    // Greeting, then the answers to the user and password commands.
    server.Send("+OK POP3 ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK Logged in.\r\n");
    server.Expect().Send("+OK 1 " + size + "\r\n");                                   // STAT
    // The reply to the header fetch is the text up to and including the first newline before the
    // blank line.
    server.Expect().Send(Reply(text.substr(0, text.find("\n\n") + 1)));                // TOP 1 0
    server.Expect().Send("+OK 1 " + size + "\r\n");                                   // LIST 1
    // The body reply is held until OpenGate. The run therefore waits for the text while the filter
    // is deleted.
    server.Expect().Gate().Send(Reply(text));                                         // RETR 1
    server.Expect().Send("+OK bye\r\n");                                              // QUIT
    server.Start();
    TCheckRig rig(server.Port(), "ann", RunPassword, qbfmAuto);
    // Commands go one at a time, in the order the scripted server expects them.
    rig.accounts.Pipelining = false;
    rig.filters.FilterIni()->SpFilters.clear();
    TFiltersScope scope(&rig.filters);

    // A complex filter on the whole body that would delete the message.
    TqbAdvFilterState s;
    s.Name = "pills in the body";
    s.Lists[elBodyCo].Rows = {"pills"};
    auto* f = new TKvXSkinTCustomFilterBase();
    f->FilterActive = true;
    BuildFilter(s, *f);
    rig.filters.CustomFilters()->Add(f);
    list->FillList(rig.filters);
    list->ReloadFilterSets();
    ASSERT_EQ(rig.filters.ActiveSpamFilters()->ToVector(), std::vector<TKvXSkinTFilterBase*>{f});

    // Answers the list's delete question with Yes.
    TXMessageDialogScope yes([](const std::string&, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&) { return mrYes; });
    bool deleted = false;
    // Runs while the check is idle. The first time the account is filtering, it deletes the filter
    // through the list, then lets the body through. deleted keeps this to one time.
    platform::TIdleHookScope hook([&] {
        if (deleted || rig.accounts.Status() != rsFiltering) return;
        deleted = true;
        Select(0);
        list->DeleteBtnClick();
        server.OpenGate();
    });
    rig.accounts.CheckAccount(false);
    EXPECT_TRUE(deleted);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_TRUE(server.WaitForEnd(10'000));
    const std::vector<std::string> sent = server.Received();
    ASSERT_GE(sent.size(), 2u);
    // The run fetched the text and quit without a DELE, because the deleted filter was not
    // applied.
    EXPECT_EQ(sent[sent.size() - 2], "RETR 1");
    EXPECT_EQ(sent.back(), "QUIT") << "no DELE";
    EXPECT_EQ(rig.filters.CustomFilters()->Count(), 0);
    EXPECT_EQ(list->ComplexCount(), 0);
    ASSERT_EQ(rig.account->RemainingMessages()->Count(), 1);
    // The message stays on the server, unmarked.
    EXPECT_FALSE(rig.account->RemainingMessages()->GetItem(0)->Marked);
}

TEST_F(AdvFilterForms, AllRulesFilterMadeInTheEditorDeletesOnlyTheMessageMatchingBoth)
{
    qbtest::TDovecotServer dovecot;
    dovecot.AddUser("complex", RunPassword);
    ASSERT_TRUE(dovecot.Start()) << dovecot.Error();
    // The first message matches both the name and subject rules, the second only the name, the
    // third only the subject.
    dovecot.AddMessage("complex", qbtest::Mail("Pharmacy Deals <deals@pharma.example>", "Cheap meds now", "Order.\n"));
    dovecot.AddMessage("complex", qbtest::Mail("Pharmacy Deals <deals@pharma.example>", "Your invoice", "Paid.\n"));
    dovecot.AddMessage("complex", qbtest::Mail("Ann Other <ann@other.example>", "meds list", "For the trip.\n"));

    TCheckRig rig(dovecot.Port(), "complex", RunPassword, qbfmAuto);
    rig.filters.FilterIni()->SpFilters.clear();
    TFiltersScope scope(&rig.filters);
    list->FillList(rig.filters);
    SoonInLoop(editor.get(), [&] {
        editor->FilterNameEdit->setText("Pharmacy meds");
        // With all rules required, only a message matching both the name and subject terms is
        // deleted.
        editor->RulesBox->setCurrentIndex(rbAllRules);
        editor->Lists[elNameCo]->SetRows({"pharmacy"});
        editor->Lists[elSubjectCo]->SetRows({"meds"});
        editor->OKBtn->click();
    });
    TKvXSkinTCustomFilterBase* f = CreateAdvancedFilter(*editor, list.get());
    ASSERT_NE(f, nullptr);
    // The filter made in the editor is at once the only active spam filter, with no reload.
    ASSERT_EQ(rig.filters.ActiveSpamFilters()->ToVector(), std::vector<TKvXSkinTFilterBase*>{f});

    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    EXPECT_EQ(rig.account->DeletedCount, 1);
    std::vector<std::string> kept;
    for (int i = 0; i < rig.account->RemainingMessages()->Count(); ++i)
        kept.push_back(rig.account->RemainingMessages()->GetItem(i)->MSubject());
    // The two messages matching only one rule are kept, in server order.
    EXPECT_EQ(kept, (std::vector<std::string>{"Your invoice", "meds list"}));

    // The server holds what the run kept.
    TPop3Client client;
    client.Host = "127.0.0.1";
    client.Port = dovecot.Port();
    client.Username = "complex";
    client.Password = RunPassword;
    int32_t count = 0;
    int64_t octets = 0;
    ASSERT_TRUE(client.Connect() && client.Stat(count, octets));
    EXPECT_EQ(count, 2);
    client.Quit();
}

TEST_F(AdvFilterForms, WindowCloseActsAsCloseAndAClickOnAnEmptyListAddsARow)
{
    auto* f = AddComplex("on", true, elSubjectCo, "a");
    list->FillList(*filters);
    list->show();
    list->FilterList->Item(0)->SetChecked(false);
    // A window close event works like Close: it applies the unticked mark, saves it and hides the
    // list.
    QCloseEvent close;
    QApplication::sendEvent(list.get(), &close);
    EXPECT_FALSE(f->FilterActive);
    EXPECT_EQ(Stored(), (std::vector<std::pair<std::string, bool>>{{"on", false}}));
    EXPECT_FALSE(list->isVisible());

    editor->show();
    TAdvTermList* l = editor->Lists[elNameIs];
    // A point near the bottom of the viewport, below any row of the still-empty list.
    const QPoint empty(5, l->viewport()->height() - 5);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(empty), l->viewport()->mapToGlobal(QPointF(empty)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l->viewport(), &click);
    // A click in empty space adds a row and starts editing it, as Return does on an empty list.
    EXPECT_EQ(l->count(), 1);
    EXPECT_TRUE(l->Editing());
}
