// The simple and friendly filter windows and their term editors: the nine boxes as marks of
// the active set, the large-message limit, storing, cancelling, moving, importing and
// exporting terms, the keys and clicks that add a term, the friendly boxes in FrFilters, and
// what stored terms do in real runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "TestServers.h"
#include "app/EditFilterF.h"
#include "app/SFilterF.h"
#include "app/SFrFilterF.h"
#include "app/qbTermDialogs.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "mail/qbCheckTestUtil.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "support/Screens.h"
#include "tests/app/FilterWindowsFixture.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

using qbtest::ReadFile;

// Answers every open and save dialog with the name held in next; with next unset it reports a
// cancel and leaves fileName as it was.
class TFakeDialogs : public IqbTermFileDialogs {
public:
    bool ExecuteOpen(const std::string&, std::string& fileName) override { return answer(fileName); }
    bool ExecuteSave(const std::string&, std::string& fileName) override { return answer(fileName); }
    // next is never cleared after use, so every later dialog in the same test gets the same file
    // name.
    std::optional<std::string> next;

private:
    bool answer(std::string& fileName)
    {
        if (!next) return false;
        fileName = *next;
        return true;
    }
};

// Builds the simple and friendly filter windows on the filters that FilterWindowsFixture sets up,
// each window handed the editor form it opens for a test button.
class SimpleFilters : public FilterWindowsFixture {
protected:
    void SetUp() override
    {
        SetUpFilters();
        // When SetUpFilters has already failed fatally, no forms are made; TearDown then only
        // resets empty pointers.
        if (HasFatalFailure()) return;
        editor.reset(TXForm::Create<TEditFilterForm>());
        simple.reset(TXForm::Create<TSimpleFilterForm>(*filters, *editor));
        frEditor.reset(TXForm::Create<TFrEditFilterForm>());
        friendly.reset(TXForm::Create<TFriendlyFilterForm>(*filters, *frEditor));
    }
    // Forms go in reverse order of creation, each window before the editor it was given.
    void TearDown() override
    {
        friendly.reset();
        frEditor.reset();
        simple.reset();
        editor.reset();
        // Puts XMessageDialog back to the headless handler so that a handler set during one test
        // cannot answer dialogs of the next.
        XMessageDialog = HeadlessMessageDialog;
        TearDownFilters();
    }
    // A built-in filter's terms are the text list of the first item of its data.
    TStringList& terms(TKvXSkinTFilterBase* f) const { return *f->Data()->GetItem(0)->TextList(); }
    TStringList& spamTerms(int index) const { return terms(filters->BuiltinSpamFilters(index)); }
    std::vector<TKvXSkinTFilterBase*> active() const { return filters->ActiveSpamFilters()->ToVector(); }
    // Opens the editor of the button and runs act inside it.
    void InEditor(QPushButton* button, std::function<void()> act)
    {
        // The timer lives here for the whole modal loop that button->click() runs below.
        QTimer poll;
        bool shown = false;
        qbtest::WhenModal(*editor, [&] {
            shown = true;
            act();
            if (editor->isVisible()) editor->CloseBtn->click();
        }, poll);
        button->click();
        EXPECT_TRUE(shown);
    }
    // Sends only the key press, no release, straight to the target widget.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
    }
    // The in-place edit box is a child of the viewport, so nullptr means no row is being edited.
    static QLineEdit* OpenEditor(TTermListView* list) { return list->viewport()->findChild<QLineEdit*>(); }

    std::unique_ptr<TEditFilterForm> editor;
    std::unique_ptr<TSimpleFilterForm> simple;
    std::unique_ptr<TFrEditFilterForm> frEditor;
    std::unique_ptr<TFriendlyFilterForm> friendly;
};

TEST_F(SimpleFilters, EachBoxWritesItsIdAndActivatesItsPairAndLoadTicksItBack)
{
    // The window registers itself in FilterWindowMarks while it exists; the end of the test checks
    // that destroying it clears the mark.
    EXPECT_EQ(FilterWindowMarks().Simple, simple.get());
    for (int row = 0; row < qbSimpleFilterCount; ++row) {
        const TqbSimpleFilterRow& r = SimpleFilterRows[static_cast<size_t>(row)];
        SCOPED_TRACE(r.CheckBoxName);
        // Ticks only the box of this row, so the stored set and the active list can come from
        // nothing else.
        for (int other = 0; other < qbSimpleFilterCount; ++other) simple->Box(other)->setChecked(other == row);
        EXPECT_EQ(simple->Box(row)->objectName().toStdString(), r.CheckBoxName);
        simple->OKBtnClick();
        // Each chosen filter is stored as its id followed by a comma, e.g. a FilterID of 5 stores
        // "5,".
        EXPECT_EQ(filters->FilterIni()->SpFilters, std::to_string(r.FilterID) + ",");
        std::vector<TKvXSkinTFilterBase*> want{filters->BuiltinSpamFilters(r.Normal)};
        if (r.Aggressive >= 0) want.insert(want.begin(), filters->BuiltinSpamFilters(r.Aggressive));  // always-delete first
        EXPECT_EQ(active(), want);
        // Inverting every box before the reload means a load that failed to tick or untick a box
        // would show in the check below.
        for (int other = 0; other < qbSimpleFilterCount; ++other) simple->Box(other)->setChecked(other != row);
        LoadFilterSets(*filters);
        for (int other = 0; other < qbSimpleFilterCount; ++other) EXPECT_EQ(simple->Box(other)->isChecked(), other == row);
    }
    // The OK clicks in the loop have written the filters file.
    EXPECT_TRUE(fs::exists(FiltersFileName));
    simple.reset();
    EXPECT_EQ(FilterWindowMarks().Simple, nullptr);
}

TEST_F(SimpleFilters, LargeMessageBoxSavesOnlyWhenItDiffersFromTheSetting)
{
    // With the box off and 1 KB, loading the settings changes nothing, so nothing is marked or
    // written.
    filters->FilterIni()->DeleteSize50 = false;
    filters->FilterIni()->DeleteSizeKB = 1;
    simple->LoadSizeSettings(*filters->FilterIni());
    EXPECT_FALSE(FiltersModified);
    EXPECT_FALSE(fs::exists(FiltersFileName));

    // Ticking the box stores the setting at once, puts the size filter first among the active
    // filters and writes the file.
    simple->LargeChk->click();
    EXPECT_TRUE(filters->FilterIni()->DeleteSize50);
    ASSERT_FALSE(active().empty());
    EXPECT_EQ(active().front(), filters->BuiltinSpamFilters(qbSizeFilterIndex));
    EXPECT_TRUE(fs::exists(FiltersFileName));

    simple->LargeChk->click();
    EXPECT_FALSE(filters->FilterIni()->DeleteSize50);
    // Unticking removes the size filter from the active list wherever it stood.
    for (TKvXSkinTFilterBase* f : active()) EXPECT_NE(f, filters->BuiltinSpamFilters(qbSizeFilterIndex));
}

TEST_F(SimpleFilters, SizeTextIsReadAsKilobytes)
{
    struct TCase {
        const char* text;
        int32_t kb;
        int32_t bytes;
    };
    // Bytes are kilobytes times 1024, e.g. 50 gives 51200 and 32767 gives 33553408; text that is
    // no number, or empty, falls back to 1 KB, 1024 bytes, while "0" is kept as 0.
    const TCase cases[] = {{"50", 50, 51200}, {"0", 0, 0}, {"x", 1, 1024}, {"", 1, 1024}, {"32767", 32767, 33553408}};
    const TKvXBTFilterItem& rule = *filters->BuiltinSpamFilters(qbSizeFilterIndex)->Data()->GetItem(0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Setting "7" first makes each case text a change from what the edit holds, and clearing
        // the mark lets each case prove it set the mark again.
        simple->KBEdit->setText("7");
        FiltersModified = false;
        simple->KBEdit->setText(c.text);
        EXPECT_EQ(filters->FilterIni()->DeleteSizeKB, c.kb);
        EXPECT_EQ(rule.Bytes, c.bytes);
        EXPECT_TRUE(FiltersModified);
    }
    EXPECT_FALSE(fs::exists(FiltersFileName)) << "a size change is written with the next save";
    // Five characters are just enough for the largest allowed value, 32767.
    EXPECT_EQ(simple->KBEdit->maxLength(), 5);

    // The up-down steps within 1 to 32767 from what the edit holds.
    simple->KBEdit->setText("32767");
    simple->KbUpDown->UpBtn->click();
    EXPECT_EQ(simple->KBEdit->text(), "32767");
    simple->KBEdit->setText("0");
    // From 0 a step down would leave the range, so the edit shows the lower bound 1.
    simple->KbUpDown->DownBtn->click();
    EXPECT_EQ(simple->KBEdit->text(), "1");
}

TEST_F(SimpleFilters, LoadingAStoredSizeOtherThanOneMarksTheFilterBaseChanged)
{
    for (const int32_t kb : {1, 120}) {
        SCOPED_TRACE(kb);
        // The edit starts at "1" each time, so only the loaded value differs between the two
        // rounds.
        simple->KBEdit->setText("1");
        FiltersModified = false;
        filters->FilterIni()->DeleteSizeKB = kb;
        simple->LoadSizeSettings(*filters->FilterIni());
        EXPECT_EQ(simple->KBEdit->text().toInt(), kb);
        // A stored 1 is what the edit already holds, so only 120 marks the filters as changed.
        EXPECT_EQ(FiltersModified, kb != 1);
    }
}

TEST_F(SimpleFilters, OkStoresSortedUniqueTermsWithoutBlankOnesAndSaves)
{
    // Lists 13 and 14 are what this test expects the subject-contains editor to show on its normal
    // and delete pages.
    spamTerms(13).AddStrings({"old normal"});
    spamTerms(14).AddStrings({"old aggressive"});
    InEditor(simple->SpSubjectCoBtn, [&] {
        // The editor opens on its normal page, titled with the built-in filter's name.
        EXPECT_EQ(editor->spSkinPageControl1->currentWidget(), editor->NormalTab);
        EXPECT_EQ(editor->EditGroupBox->title().toStdString(), filters->BuiltinSpamFilters(13)->FilterName);
        EXPECT_EQ(editor->WordList->Captions(), Words{"old normal"});
        EXPECT_EQ(editor->dWordList->Captions(), Words{"old aggressive"});
        // Blank captions ("   ", "" and later "\t ") are dropped on OK, " spaced " keeps its
        // spaces, and only one of "zebra" and "Zebra" survives, so duplicates are found without
        // regard to case.
        for (const char* t : {"zebra", "   ", " spaced ", "", "Zebra", "apple"}) editor->WordList->AddItem()->SetCaption(t);
        editor->dWordList->ClearItems();
        editor->dWordList->AddItem()->SetCaption("\t ");
        editor->OKBtn->click();
    });
    // Stored terms are merged with the old ones and sorted; the leading space puts " spaced "
    // first.
    EXPECT_EQ(spamTerms(13).ToVector(), (Words{" spaced ", "apple", "old normal", "zebra"}));
    EXPECT_EQ(spamTerms(14).Count(), 0) << "a caption of blanks is no term";
    EXPECT_TRUE(fs::exists(FiltersFileName));
}

// Neither the Close button nor the window's close box stores the edits, and no file is written.
TEST_F(SimpleFilters, CancelAndTheCloseBoxLeaveBothLists)
{
    spamTerms(1).AddStrings({"Ann"});
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "cancel");
        InEditor(simple->SpFromIsBtn, [&] {
            editor->WordList->ClearItems();
            editor->dWordList->AddItem()->SetCaption("Bob");
            if (closeBox)
                editor->close();
            else
                editor->CloseBtn->click();
        });
        EXPECT_EQ(spamTerms(1).ToVector(), Words{"Ann"});
        // List 2 is where the "Bob" added to the delete page would have landed.
        EXPECT_EQ(spamTerms(2).Count(), 0);
    }
    EXPECT_FALSE(fs::exists(FiltersFileName));
}

TEST_F(SimpleFilters, MoveTakesTheSelectedTermToTheOtherPage)
{
    spamTerms(8).AddStrings({"a@x.example", "b@x.example"});
    InEditor(simple->SpEmailCoBtn, [&] {
        // Selects the second term on the normal page and moves it to the delete page.
        editor->WordList->setCurrentItem(editor->WordList->Item(1));
        editor->MoveBtn->click();
        EXPECT_EQ(editor->WordList->Captions(), Words{"a@x.example"});
        EXPECT_EQ(editor->dWordList->Captions(), Words{"b@x.example"});
        editor->dMoveBtn->click();  // nothing selected on that page
        editor->dWordList->setCurrentItem(editor->dWordList->Item(0));
        // With a row selected, the delete page's move sends it back to the normal page.
        editor->dMoveBtn->click();
        EXPECT_EQ(editor->WordList->Captions(), (Words{"a@x.example", "b@x.example"}));
        editor->WordList->setCurrentItem(editor->WordList->Item(0));
        editor->MoveBtn->click();
        editor->OKBtn->click();
    });
    // After the last move and OK, each page's caption list is stored into its own filter.
    EXPECT_EQ(spamTerms(8).ToVector(), Words{"b@x.example"});
    EXPECT_EQ(spamTerms(9).ToVector(), Words{"a@x.example"});
}

TEST_F(SimpleFilters, ImportTakesAddressesOnlyForTheAddressTests)
{
    // One line holds an address, the other none; what gets imported depends on the button that
    // opened the editor.
    const std::string file = root.Path() + "people.csv";
    std::ofstream(file, std::ios::binary) << "Ann, <ann@example.org>\r\nplain words\r\n";
    TFakeDialogs dialogs;
    dialogs.next = file;
    TqbTermFileDialogsScope scope(dialogs);
    // Any notice shown during import, such as the one shown before an address import, is answered
    // with OK.
    TXMessageDialogScope messages([](const std::string&, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&) { return mrOk; });
    struct TCase {
        QPushButton* button;
        Words imported;
    };
    // The email-is test keeps only the address found in each line, while the subject test takes
    // every whole line.
    const TCase cases[] = {{simple->SpEmailIsBtn, {"ann@example.org"}},
                           {simple->SpSubjectCoBtn, {"Ann, <ann@example.org>", "plain words"}}};
    for (const TCase& c : cases) {
        InEditor(c.button, [&] {
            editor->WordList->AddItem()->SetCaption("zz listed");
            editor->ImportBtn->click();
            // Imported terms follow the term already in the list; the editor does not sort them,
            // and sorting waits for OK.
            Words want{"zz listed"};
            want.insert(want.end(), c.imported.begin(), c.imported.end());
            EXPECT_EQ(editor->WordList->Captions(), want);
        });
    }
}

TEST_F(SimpleFilters, ExportWritesAnEmptyLineForAnEmptiedCaption)
{
    const std::string file = root.Path() + "out.txt";
    TFakeDialogs dialogs;
    dialogs.next = file;
    TqbTermFileDialogsScope scope(dialogs);
    // Stored sorted as "alpha", "beta", so row 1 is "beta" before it is emptied.
    spamTerms(11).AddStrings({"beta", "alpha"});
    InEditor(simple->SpSubjectIsBtn, [&] {
        editor->WordList->Item(1)->SetCaption("");
        editor->ExportBtn->click();
    });
    // The expected file puts the emptied caption as an empty line before "alpha", so export writes
    // the captions sorted, not in row order.
    EXPECT_EQ(ReadFile(file), "\r\nalpha\r\n");
}

TEST_F(SimpleFilters, ClearAsksAndOnlyYesEmptiesThePage)
{
    spamTerms(3).AddStrings({"one", "two"});
    for (const int32_t answer : {mrNo, mrYes}) {
        // Starting values differ from those expected, so a confirmation that never showed fails
        // the checks below.
        int32_t icon = 0, defaultIndex = -1;
        std::string caption;
        TXMessageDialogScope messages([&](const std::string&, const std::string& c, int32_t i, int32_t d, const TXMsgBoxButtons&) {
            caption = c;
            icon = i;
            defaultIndex = d;
            return answer;
        });
        InEditor(simple->SpFromCoBtn, [&] {
            editor->ClearBtn->click();
            // Only mrYes empties the page; after mrNo both terms remain.
            EXPECT_EQ(editor->WordList->ItemCount(), answer == mrYes ? 0 : 2);
        });
        EXPECT_EQ(caption, "Confirm");
        EXPECT_EQ(icon, miQuestion);
        // The confirmation is captioned "Confirm", shows the question icon and has the first
        // button as default.
        EXPECT_EQ(defaultIndex, 0);
    }
}

TEST_F(SimpleFilters, KeysAndClicksAddATermInEditMode)
{
    spamTerms(13).AddStrings({"one", "two"});
    InEditor(simple->SpSubjectCoBtn, [&] {
        TTermListView* list = editor->WordList;
        // Down moves the selection until the last row, then adds a row.
        list->setCurrentItem(list->Item(0));
        Key(list, Qt::Key_Down);
        // From the first of two rows, Down only moves the selection, adding nothing.
        EXPECT_EQ(list->ItemCount(), 2);
        list->setCurrentItem(list->Item(1));
        Key(list, Qt::Key_Down);
        ASSERT_EQ(list->ItemCount(), 3);
        // The added row opens at once in an edit box and is the selected row.
        ASSERT_NE(OpenEditor(list), nullptr);
        EXPECT_TRUE(list->Item(2)->isSelected());
        // Ends the edit so the next key starts from a list that is not editing.
        list->CommitEdit();
        // Enter edits the selected row; with Shift nothing happens.
        list->setCurrentItem(list->Item(0));
        Key(list, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_FALSE(list->Editing());
        Key(list, Qt::Key_Return);
        EXPECT_TRUE(list->Editing());
        // Editing the selected row adds no row.
        EXPECT_EQ(list->ItemCount(), 3);
        list->CommitEdit();
        // Enter and a click into the list with nothing selected add a row.
        list->clearSelection();
        Key(list, Qt::Key_Return);
        EXPECT_EQ(list->ItemCount(), 4);
        list->CommitEdit();
        list->clearSelection();
        // A left-button release 5 pixels above the bottom of the viewport, below the rows, counts
        // as a click into the list.
        QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, list->viewport()->height() - 5),
                          list->viewport()->mapToGlobal(QPointF(5, list->viewport()->height() - 5)), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &click);
        EXPECT_EQ(list->ItemCount(), 5);
        EXPECT_TRUE(list->Editing());
        EXPECT_TRUE(qbtest::SaveScreen(*editor, "SimpleFilters", "editor"));
        list->CommitEdit();
        // A click with a row selected adds nothing.
        list->setCurrentItem(list->Item(0));
        // The same release with a row selected adds nothing.
        QApplication::sendEvent(list->viewport(), &click);
        EXPECT_EQ(list->ItemCount(), 5);
    });
}

// The first click on Add Term, in a list without terms, opens the new row's edit box where
// the row is, whole and with its frame, ready for typing.
TEST_F(SimpleFilters, TheFirstAddTermOpensAVisibleEditBox)
{
    InEditor(simple->SpSubjectCoBtn, [&] {
        TTermListView* list = editor->WordList;
        ASSERT_EQ(list->ItemCount(), 0);
        // The Add button may not be visible and enabled the moment the modal editor appears, so
        // the test waits for both.
        ASSERT_TRUE(qbtest::WaitFor([&] { return editor->AddBtn->isVisible() && editor->AddBtn->isEnabled(); }));
        editor->AddBtn->click();
        ASSERT_EQ(list->ItemCount(), 1);
        QLineEdit* typing = OpenEditor(list);
        ASSERT_NE(typing, nullptr);
        ASSERT_TRUE(qbtest::WaitFor([&] { return typing->isVisible(); }));
        const QRect row = list->visualItemRect(list->Item(0));
        EXPECT_FALSE(row.isEmpty());
        EXPECT_TRUE(typing->geometry().intersects(row)) << "the box is where the row is";
        // The box must be at least as tall as its minimum size hint, so that it is not cut off.
        EXPECT_GE(typing->height(), typing->minimumSizeHint().height()) << "the box shows whole";
        EXPECT_TRUE(typing->hasFrame()) << "the box stands out from the row";
        EXPECT_EQ(editor->focusWidget(), typing);
        EXPECT_TRUE(qbtest::SaveScreen(*editor, "SimpleFilters", "FirstAddTerm"));
        typing->insert("casino");
        list->CommitEdit();
        EXPECT_EQ(list->Captions(), Words{"casino"});
    });
}

// Text typed into an edit box that is still open is committed by OK and stored in list 13.
TEST_F(SimpleFilters, AnEditInProgressSurvivesOk)
{
    InEditor(simple->SpSubjectCoBtn, [&] {
        editor->AddBtn->click();
        QLineEdit* typing = OpenEditor(editor->WordList);
        ASSERT_NE(typing, nullptr);
        typing->setText("typed but not ended");
        editor->OKBtn->click();
    });
    EXPECT_EQ(spamTerms(13).ToVector(), Words{"typed but not ended"});
}

TEST_F(SimpleFilters, WordListBuilderButtonRunsTheMainWindowsCommand)
{
    int runs = 0;
    // A click before OnWordListBuilder is set runs nothing; only the second click is counted.
    simple->WordListBuilderBtn->click();
    simple->OnWordListBuilder = [&] { ++runs; };
    simple->WordListBuilderBtn->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(SimpleFilters, FriendlyBoxesFollowFrFilters)
{
    struct TCase {
        const char* stored;
        std::vector<bool> boxes;
        std::vector<int> active;  // friend built-ins
    };
    // The ids map to the six boxes in the order -1, -2, -4, -5, -7, -8, and the active list
    // follows the stored order, e.g. "-8,-4," gives built-ins 5 then 2. Ids that match no box (-3,
    // -101) and text that is no number are skipped, and an entry without its trailing comma ("-8"
    // in "-4,-8") is not read.
    const TCase cases[] = {
        {"-1,-2,-4,-5,-7,-8,", {true, true, true, true, true, true}, {0, 1, 2, 3, 4, 5}},
        {"-8,-4,", {false, false, true, false, false, true}, {5, 2}},
        {"-4,-3,abc,-101,", {false, false, true, false, false, false}, {2}},
        {"-4,-8", {false, false, true, false, false, false}, {2}},
        {"", {false, false, false, false, false, false}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored);
        filters->FilterIni()->FrFilters = c.stored;
        friendly->LoadFilters();
        for (int row = 0; row < qbFriendlyCount; ++row) EXPECT_EQ(friendly->Box(row)->isChecked(), c.boxes[row]) << row;
        std::vector<TKvXSkinTFilterBase*> want;
        for (int i : c.active) want.push_back(filters->BuiltinFriendFilters(i));
        EXPECT_EQ(filters->ActiveFriendFilters()->ToVector(), want);
    }

    // Close without a change: nothing written, nothing marked.
    filters->FilterIni()->FrFilters = "-4,-8,";
    friendly->LoadFilters();
    // Clears the mark that loading may have set, so that OK alone is tested.
    FiltersModified = false;
    friendly->OKBtnClick();
    EXPECT_EQ(filters->FilterIni()->FrFilters, "-4,-8,");
    EXPECT_FALSE(FiltersModified);
    EXPECT_FALSE(fs::exists(FiltersFileName));
    // Written back in table order, without the id that matches no friendly test.
    filters->FilterIni()->FrFilters = "-8,-3,-4,";
    friendly->LoadFilters();
    friendly->FrFromIsChk->setChecked(true);
    friendly->OKBtnClick();
    // Stored in table order, so -1, -4, -8 come back as "-1,-4,-8," and the unmatched -3 is
    // dropped.
    EXPECT_EQ(filters->FilterIni()->FrFilters, "-1,-4,-8,");
    EXPECT_TRUE(FiltersModified);
    EXPECT_TRUE(fs::exists(FiltersFileName));
    // All three ticked boxes make their friend filters active.
    EXPECT_EQ(filters->ActiveFriendFilters()->Count(), 3);
}

TEST_F(SimpleFilters, FriendlyEditorStoresItsOneList)
{
    terms(filters->BuiltinFriendFilters(2)).AddStrings({"bob@friends.example"});
    QTimer poll;
    qbtest::WhenModal(*frEditor, [&] {
        // The friendly editor imports addresses and has one term list, loaded from the stored
        // terms of friend filter 2.
        EXPECT_TRUE(frEditor->ImportAddresses);
        EXPECT_EQ(frEditor->WordList->Captions(), Words{"bob@friends.example"});
        frEditor->WordList->AddItem()->SetCaption("ann@friends.example");
        EXPECT_TRUE(qbtest::SaveScreen(*frEditor, "SimpleFilters", "friendly-editor"));
        frEditor->OKBtn->click();
    }, poll);
    // The click opens the friendly editor modally, where the handler above runs; OK stores the
    // terms sorted and writes the file.
    friendly->FrEmailIsBtn->click();
    EXPECT_EQ(terms(filters->BuiltinFriendFilters(2)).ToVector(), (Words{"ann@friends.example", "bob@friends.example"}));
    EXPECT_TRUE(fs::exists(FiltersFileName));
}

TEST_F(SimpleFilters, Pictures)
{
    simple->SpSubjectCoChk->setChecked(true);
    simple->LargeChk->setChecked(true);
    EXPECT_TRUE(qbtest::SaveScreen(*simple, "SimpleFilters", "simple"));
    // The size arrows sit against the edit's right side, level with it.
    EXPECT_EQ(simple->KbUpDown->geometry().left(), simple->KBEdit->geometry().right() + 1);
    // The vertical centres of the arrows and the edit may differ by at most one pixel.
    EXPECT_LE(std::abs(simple->KbUpDown->geometry().center().y() - simple->KBEdit->geometry().center().y()), 1);
    friendly->FrEmailIsChk->setChecked(true);
    EXPECT_TRUE(qbtest::SaveScreen(*friendly, "SimpleFilters", "friendly"));
    EXPECT_EQ(simple->windowTitle(), "Simple Filters");
    EXPECT_EQ(friendly->spSkinGroupBox1->title(), "Allow Messages If: ");
}

// Terms stored through the windows decide real runs: a subject term on the aggressive page
// deletes its message even when the account only marks spam, and a sender term of the
// friendly editor keeps a message that a spam term would take.
TEST_F(SimpleFilters, StoredTermsDecideARunAgainstDovecot)
{
    qbtest::TDovecotServer server;
    server.AddUser("simple", "pw-simple");
    ASSERT_TRUE(server.Start()) << server.Error();
    // The first message matches the subject term only, the second matches it too but comes from
    // the friend, and the third matches neither.
    server.AddMessage("simple", qbtest::Mail("Deals <deals@shop.example>", "Cheap watches today", "Buy.\n"));
    server.AddMessage("simple", qbtest::Mail("Bob Friend <bob@friends.example>", "Cheap tickets for us", "See you.\n"));
    server.AddMessage("simple", qbtest::UnknownMail);

    InEditor(simple->SpSubjectCoBtn, [&] {
        // The term goes onto the delete page, whose terms delete a message outright.
        editor->spSkinPageControl1->setCurrentWidget(editor->DeleteTab);
        editor->dAddBtn->click();
        QLineEdit* typing = OpenEditor(editor->dWordList);
        ASSERT_NE(typing, nullptr);
        typing->setText("cheap");
        editor->OKBtn->click();
    });
    QTimer poll;
    qbtest::WhenModal(*frEditor, [&] {
        frEditor->AddBtn->click();
        QLineEdit* typing = OpenEditor(frEditor->WordList);
        ASSERT_NE(typing, nullptr);
        typing->setText("bob@friends.example");
        frEditor->OKBtn->click();
    }, poll);
    friendly->FrEmailIsBtn->click();
    // Terms alone do nothing: the boxes must be ticked and the sets stored with OK to make both
    // filters active.
    simple->SpSubjectCoChk->setChecked(true);
    simple->OKBtnClick();
    friendly->FrEmailIsChk->setChecked(true);
    friendly->OKBtnClick();

    qbtest::TCheckRig rig(server.Port(), "simple", "pw-simple", qbfmManual);
    rig.accounts.Filters = filters;
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    // Only the deals message is deleted: "cheap" matched "Cheap watches" regardless of case, and
    // the friend term kept Bob's message, which also has "Cheap" in its subject.
    ASSERT_EQ(rig.account->DeletedMessages()->Count(), 1);
    EXPECT_EQ(rig.account->DeletedMessages()->GetItem(0)->DeleteReason, drAlwaysDelete);
    const std::vector<std::string> left = server.Messages("simple");
    ASSERT_EQ(left.size(), 2u);
    // The two messages left on the server are Bob's and the unknown one.
    for (const std::string& m : left) EXPECT_EQ(m.find("Cheap watches"), std::string::npos);
}

}  // namespace
