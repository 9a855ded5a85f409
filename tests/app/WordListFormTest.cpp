// The Word List Builder and its ignored-words window: moving selected words into the subject
// filters or the ignored words, blank rows, deleting while a caption is edited, the ignored
// words round trip, and the save when the builder closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "app/WordListF.h"
#include "tests/app/FilterWindowsFixture.h"
#include "tests/app/ModalHelper.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "support/Screens.h"
#include "ui/KvXHelpDialog.h"
#include "ui/XListView.h"

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

// The built-ins of the "Subject Contains" test: friend, normal spam, aggressive spam.
constexpr int FriendSubjectContains = 5;
constexpr int NormalSubjectContains = 13;
constexpr int AggressiveSubjectContains = 14;

// Filters are set up by the base fixture, and SetUp stops early on a fatal failure so no form is
// built without them. The ignored-words window is made first because the builder takes it by
// reference, and TearDown destroys the two in the reverse order before the filters.
class WordListForm : public FilterWindowsFixture {
protected:
    void SetUp() override
    {
        SetUpFilters();
        if (HasFatalFailure()) return;
        ignore.reset(TXForm::Create<TIgnoreListForm>(*filters));
        builder.reset(TXForm::Create<TWordListForm>(*filters, *ignore));
    }
    void TearDown() override
    {
        builder.reset();
        ignore.reset();
        TearDownFilters();
    }
    // Returns the words of the first data item of a built-in spam filter, the list that the moves
    // fill.
    Words terms(int spamIndex) const { return filters->BuiltinSpamFilters(spamIndex)->Data()->GetItem(0)->TextList()->ToVector(); }
    TStringList& termList(TKvXSkinTFilterBase* f) const { return *f->Data()->GetItem(0)->TextList(); }
    // Replaces the current selection with exactly the given rows.
    static void Select(TWordRowsForm& form, const std::vector<int>& rows)
    {
        form.WordList->clearSelection();
        for (int r : rows) form.WordList->Item(r)->setSelected(true);
    }
    std::unique_ptr<TIgnoreListForm> ignore;
    std::unique_ptr<TWordListForm> builder;
};

// Each move uses fresh filters and a new builder. The selected rows hold a word, whitespace only,
// text with inner and outer spaces, and an empty caption. The two blank rows are dropped instead
// of moved, " typed blanks " keeps its spaces and sorts before "casino", and only the unselected
// "kept" stays.
TEST_F(WordListForm, MovesTakeTheSelectedWordsAndDropBlankRows)
{
    struct TCase {
        const char* name;
        std::function<void(TWordListForm&)> move;
        int target;  // spam built-in, or -1 for the ignored words
    };
    const TCase cases[] = {
        {"normal", [](TWordListForm& f) { f.actMoveNormal->trigger(); }, NormalSubjectContains},
        {"aggressive", [](TWordListForm& f) { f.actMoveAggressive->trigger(); }, AggressiveSubjectContains},
        {"ignored", [](TWordListForm& f) { f.actMoveIgnored->trigger(); }, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        filters = CreateFilters(&owner);
        builder.reset(TXForm::Create<TWordListForm>(*filters, *ignore));
        // The word is in every list of its triple: a move to a filter takes it from the others.
        for (int spam : {NormalSubjectContains, AggressiveSubjectContains}) termList(filters->BuiltinSpamFilters(spam)).Add("casino");
        termList(filters->BuiltinFriendFilters(FriendSubjectContains)).Add("casino");
        builder->SetWords({"casino", "   ", " typed blanks ", "kept", ""});
        Select(*builder, {0, 1, 2, 4});
        c.move(*builder);
        EXPECT_EQ(builder->Words(), Words{"kept"});
        const Words moved{" typed blanks ", "casino"};
        if (c.target < 0) {
            EXPECT_EQ(filters->FilterIni()->IgnoredWords()->ToVector(), moved);
            continue;
        }
        EXPECT_EQ(terms(c.target), moved);
        const int other = c.target == NormalSubjectContains ? AggressiveSubjectContains : NormalSubjectContains;
        EXPECT_EQ(terms(other), Words{});
        EXPECT_EQ(termList(filters->BuiltinFriendFilters(FriendSubjectContains)).Count(), 0);
    }
    // No filters file exists afterwards, so moves only change the filters in memory.
    EXPECT_FALSE(fs::exists(FiltersFileName)) << "moves save nothing";
}

TEST_F(WordListForm, DeleteKeyDeletesTheSelectionButNotWhileACaptionIsEdited)
{
    // Row 1 is selected and its caption editor opened, so a Delete aimed at the editor must not
    // remove rows from the list.
    builder->SetWords({"one", "two", "three"});
    builder->show();
    Select(*builder, {1});
    builder->actEdit->trigger();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    auto* editor = builder->WordList->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no caption is being edited";
    // The press goes to the editor and the release goes to the list, which deletes on key release;
    // both together leave all three rows.
    QApplication::sendEvent(editor, &press);
    QApplication::sendEvent(builder->WordList, &release);
    EXPECT_EQ(builder->WordList->ItemCount(), 3) << "deleted rows while editing";
    editor->setText("zwei");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The delegate commits the edit from the event loop.
    QElapsedTimer waited;
    waited.start();
    while (builder->Words()[1] != "zwei" && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(builder->Words(), (Words{"one", "zwei", "three"}));

    // A release of Shift+Delete deletes nothing. A plain release removes the selected row 1.
    QKeyEvent shifted(QEvent::KeyRelease, Qt::Key_Delete, Qt::ShiftModifier);
    QApplication::sendEvent(builder->WordList, &shifted);
    EXPECT_EQ(builder->WordList->ItemCount(), 3);
    QApplication::sendEvent(builder->WordList, &release);
    EXPECT_EQ(builder->Words(), (Words{"one", "three"}));
    builder->hide();
}

TEST_F(WordListForm, IgnoredWordsComeBackAsTheRowsLeftInTheirWindow)
{
    filters->FilterIni()->IgnoredWords()->AddStrings({"alpha", "beta", "gamma"});
    builder->move(100, 100);
    QTimer poll;
    bool shown = false;
    // The callback runs while IgnoredBtnClick shows the window modally, 20 pixels right of and
    // below the builder. Beta is deleted and gamma's caption emptied, and the rows left become the
    // ignored words. Unlike a move, the empty caption is kept, and it sorts first.
    qbtest::WhenModal(*ignore, [&] {
        shown = true;
        EXPECT_EQ(ignore->Words(), (Words{"alpha", "beta", "gamma"}));
        EXPECT_EQ(ignore->pos(), builder->pos() + QPoint(20, 20));
        Select(*ignore, {1});
        ignore->DeleteBtn->click();
        ignore->WordList->Item(1)->SetCaption("");  // gamma edited to nothing
        Select(*ignore, {0});
        EXPECT_TRUE(qbtest::SaveScreen(*ignore, "WordListForm", "ignored"));
        ignore->CloseBtn->click();
    }, poll);
    builder->IgnoredBtnClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(filters->FilterIni()->IgnoredWords()->ToVector(), (Words{"", "alpha"}));
}

TEST_F(WordListForm, IgnoredWindowMovesIntoTheSubjectFilters)
{
    filters->FilterIni()->IgnoredWords()->AddStrings({"alpha", "beta"});
    QTimer poll;
    // Moving a word out of the ignored words into the aggressive list removes it from the ignored
    // words as well.
    qbtest::WhenModal(*ignore, [&] {
        Select(*ignore, {0});
        ignore->actMoveAggressive->trigger();
        ignore->CloseBtn->click();
    }, poll);
    builder->IgnoredBtnClick();
    EXPECT_EQ(terms(AggressiveSubjectContains), Words{"alpha"});
    EXPECT_EQ(filters->FilterIni()->IgnoredWords()->ToVector(), Words{"beta"});
}

TEST_F(WordListForm, ClosingTheBuilderSavesTheFilterBase)
{
    // The file is removed before each closing, so its existence afterwards proves that this close,
    // by button or by Escape, saved the filter base; reloading it shows the moved word.
    for (const char* how : {"close button", "escape"}) {
        SCOPED_TRACE(how);
        fs::remove(FiltersFileName);
        builder->SetWords({"casino"});
        QTimer poll;
        qbtest::WhenModal(*builder, [&] {
            Select(*builder, {0});
            builder->actMoveNormal->trigger();
            if (std::string(how) == "escape") {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(builder.get(), &esc);
            } else {
                builder->CloseBtn->click();
            }
        }, poll);
        builder->exec();
        EXPECT_TRUE(FiltersModified);
        EXPECT_TRUE(fs::exists(FiltersFileName));
    }
    auto reloaded = CreateFilters(&owner);
    ASSERT_TRUE(reloaded->LoadFilterBase(FiltersFileName, nullptr));
    EXPECT_EQ(reloaded->BuiltinSpamFilters(NormalSubjectContains)->Data()->GetItem(0)->TextList()->ToVector(), Words{"casino"});
}

TEST_F(WordListForm, HelpShowsTheHelpPageInTheHelpWindow)
{
    std::string page;
    bool saveShown = true;
    // The hook runs when the help form executes. Its zero-delay timer reads the page and the Save
    // button while the window is shown, then closes it.
    builder->HelpDlg.SetOnExecute([&](TXForm* form) {
        QTimer::singleShot(0, form, [&, form] {
            TKvXHelpDlg& help = *builder->HelpDlg.HelpForm();
            page = help.PageLines.Text();
            saveShown = help.SaveBtn->isVisible();
            EXPECT_TRUE(qbtest::SaveScreen(help, "WordListForm", "help"));
            form->close();
        });
    });
    builder->HelpBtn->click();
    // rfind with start 0 only matches at the front, so this checks that the page begins with an
    // RTF header.
    EXPECT_EQ(page.rfind("{\\rtf", 0), 0u) << page.substr(0, 40);
    EXPECT_FALSE(saveShown) << "the builder's help window has no options";
}

TEST_F(WordListForm, ColumnTitlesAreNotCutOffByTheScrollBar)
{
    Words many;
    // Sixty rows are enough to show a vertical scroll bar. The first column must still be at least
    // as wide as its title needs.
    for (int i = 0; i < 60; ++i) many.push_back("word" + std::to_string(i));
    for (TWordRowsForm* form : {static_cast<TWordRowsForm*>(builder.get()), static_cast<TWordRowsForm*>(ignore.get())}) {
        form->SetWords(many);
        form->show();
        EXPECT_TRUE(qbtest::SaveScreen(*form, "WordListForm", form == builder.get() ? "long-list" : "long-ignored"));
        const QHeaderView* header = form->WordList->header();
        EXPECT_TRUE(form->WordList->verticalScrollBar()->isVisible());
        EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0))
            << form->WordList->headerItem()->text(0).toStdString();
        form->hide();
    }
}

TEST_F(WordListForm, Pictures)
{
    builder->SetWords({"casino", "jackpot", "mortgage", "pharmacy", "refinance"});
    Select(*builder, {1, 3});
    EXPECT_TRUE(qbtest::SaveScreen(*builder, "WordListForm", "builder"));
    EXPECT_EQ(builder->windowTitle(), "Word List Builder");
    EXPECT_EQ(builder->actMoveAggressive->text().toStdString(),
              "Move to Aggressive (Delete Without Confirmation)");
}

}  // namespace
