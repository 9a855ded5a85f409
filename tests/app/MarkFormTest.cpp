// The Mark Message window off screen: the OK rule over its boxes, "contains" opening the phrase
// view with the subject being edited, an emptied phrase deleted after the edit (the others
// keep their order), the boxes that tick themselves, Create refilling the filter list with
// nothing selected, the choices set and read back, and the pictures of its four layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MarkF.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "support/Screens.h"
#include "tests/app/WindowTestSupport.h"

namespace {

using qbtest::WaitFor;

using Words = std::vector<std::string>;

// Stand-ins for complex filters: only their addresses are used.
struct FakeFilters {
    // At(i) steps 16 bytes into the 64-byte array, so At(0) to At(3) each fall inside it at
    // distinct 16-aligned addresses; At(2), for example, is storage + 32. The tests compare only
    // these pointers, against what the form hands back.
    alignas(16) char storage[64] = {};
    TKvXSkinTCustomFilterBase* At(int i) { return reinterpret_cast<TKvXSkinTCustomFilterBase*>(storage + 16 * i); }
};

class MarkForm : public ::testing::Test {
protected:
    // The built-in English table is added and made current before the form is created, so its
    // captions resolve. Spam mode is set before the filter list and choices are filled, and the
    // form is shown, because the isVisible checks below only hold on a shown window.
    void SetUp() override
    {
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
        form.reset(TXForm::Create<TMarkForm>());
        form->MarkSubject = "Cheap pills now";
        TqbMarkChoices c;
        c.NameText = "Cheap Pills";
        c.MailText = "pills@spam.example";
        c.SubjectText = "Cheap pills now";
        form->SetMarkAsSpam(true);
        // Two filters, so FilterBox index 0 is Pharmacy at At(0) and index 1 is Casino at At(1).
        form->FillFilterBox({{"Pharmacy", filters.At(0)}, {"Casino", filters.At(1)}});
        // SubjectText matches MarkSubject, so the phrase view opened later starts from this same
        // subject.
        form->SetChoices(c);
        form->show();
        QApplication::processEvents();
    }
    // The form is destroyed before the global language table is cleared. That leaves the next
    // test's SetUp adding English to an empty table, where it becomes index 0 again.
    void TearDown() override
    {
        form.reset();
        Lg.Clear();
    }
    // Returns the first visible line edit under WordList, which is the in-place editor while a row
    // is being edited, or nullptr when no edit is open. Tests poll it with WaitFor because the
    // editor appears only after events are processed.
    QLineEdit* PhraseEditor() const
    {
        for (QLineEdit* e : form->WordList->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand to run the form's handler as a click would.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    FakeFilters filters;
    std::unique_ptr<TMarkForm> form;
};

TEST_F(MarkForm, OkRule)
{
    struct Case {
        bool Spam, Complex, Name, Mail, Subject, Filter;
        bool Ok;
    };
    // Fields run Spam, Complex, Name, Mail, Subject, Filter, then the expected OK. For example,
    // {true, true, true, ...} with no filter gives OK off, while ticking Mail with filter index 1
    // turns it on.
    const Case cases[] = {
        {true, false, false, false, false, false, false},
        {true, false, true, false, false, false, true},
        {true, false, false, false, true, false, true},
        {true, true, true, false, false, false, false},  // complex without a filter
        {true, true, false, true, false, true, true},
        {true, true, false, false, false, true, false},  // a filter but no term
        {false, true, false, true, false, false, true},  // friendly: no complex choice
        {false, false, false, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Spam << k.Complex << k.Name << k.Mail << k.Subject << k.Filter);
        form->SetMarkAsSpam(k.Spam);
        form->UseComplexChk->setChecked(k.Complex);
        // Index 1 picks Casino, and -1 leaves no filter selected.
        form->FilterBox->setCurrentIndex(k.Filter ? 1 : -1);
        form->NameChk->setChecked(k.Name);
        form->EmailChk->setChecked(k.Mail);
        form->SubjectChk->setChecked(k.Subject);
        EXPECT_EQ(form->OKBtn->isEnabled(), k.Ok);
        // The complex group shows only for spam with complex ticked, and Always Delete only for
        // spam without it.
        EXPECT_EQ(form->ComplexGroupShown(), k.Spam && k.Complex);
        EXPECT_EQ(form->AlwaysDeleteChk->isVisible(), k.Spam && !k.Complex);
    }
}

TEST_F(MarkForm, ContainsOpensThePhraseViewEditingTheSubject)
{
    Choose(form->SubjectBox, 1);
    EXPECT_TRUE(form->PhraseViewOpen());
    EXPECT_TRUE(form->SubjectChk->isChecked());
    EXPECT_TRUE(form->Subject2Chk->isChecked());
    EXPECT_EQ(form->Subject2Box->currentIndex(), 1);
    EXPECT_EQ(form->Phrases(), Words{"Cheap pills now"});
    // The editor opens asynchronously, so its text is read only once it exists.
    ASSERT_TRUE(WaitFor([this] { return PhraseEditor() != nullptr; }));
    EXPECT_EQ(PhraseEditor()->text().toStdString(), "Cheap pills now");

    // Back to "is": the subject row returns with "is".
    form->WordList->setCurrentItem(nullptr);
    Choose(form->Subject2Box, 0);
    EXPECT_FALSE(form->PhraseViewOpen());
    EXPECT_EQ(form->SubjectBox->currentIndex(), 0);
    EXPECT_TRUE(form->SubjectEdit->isVisible());
}

TEST_F(MarkForm, AnEmptiedPhraseGoesAfterTheEdit)
{
    TqbMarkChoices c = form->Choices();
    c.SubjectChecked = true;
    c.SubjectContains = true;
    c.Phrases = {"first", "second", "third"};
    form->SetChoices(c);
    QTreeWidgetItem* second = form->WordList->topLevelItem(1);
    form->WordList->setCurrentItem(second);
    // Opening the editor on the middle row "second" lets the test empty it through the editor, as
    // a user would.
    form->WordList->editItem(second, 0);
    ASSERT_TRUE(WaitFor([this] { return PhraseEditor() != nullptr; }));
    QLineEdit* editor = PhraseEditor();
    // What the edit's notification leaves: the row still there, the timer armed.
    int rowsAtEdit = -1;
    bool armedAtEdit = false;
    // The itemChanged notification captures the state at the moment of the edit. It shows the row
    // is not removed inside the notification but left to DelTimer.
    auto watch = QObject::connect(form->WordList, &QTreeWidget::itemChanged, [&] {
        rowsAtEdit = form->WordList->topLevelItemCount();
        armedAtEdit = form->DelTimer->isActive();
    });
    editor->setText("");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(WaitFor([this] { return form->WordList->topLevelItemCount() == 2; }));
    // The watch is disconnected so the setText calls below do not overwrite the recorded values.
    QObject::disconnect(watch);
    EXPECT_EQ(rowsAtEdit, 3);
    EXPECT_TRUE(armedAtEdit);
    EXPECT_EQ(form->Phrases(), (Words{"first", "third"}));
    EXPECT_FALSE(form->DelTimer->isActive());

    // An armed deletion never takes another row after the list was refilled.
    form->WordList->topLevelItem(0)->setText(0, "");
    EXPECT_TRUE(form->DelTimer->isActive());
    c.Phrases = {"one", "two"};
    form->SetChoices(c);
    QApplication::processEvents();
    form->WordList->topLevelItem(1)->setText(0, "");
    ASSERT_TRUE(WaitFor([this] { return !form->DelTimer->isActive(); }));
    EXPECT_EQ(form->Phrases(), Words{"one"});
}

TEST_F(MarkForm, EnteringAnEditOrChoosingItsTestTicksItsBox)
{
    // With complex off and nothing ticked, OK starts disabled.
    form->UseComplexChk->setChecked(false);
    EXPECT_FALSE(form->OKBtn->isEnabled());
    // One FocusIn event is sent to each edit in turn, standing in for the user entering it.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(form->NameEdit, &in);
    EXPECT_TRUE(form->NameChk->isChecked());
    EXPECT_TRUE(form->OKBtn->isEnabled());
    // Index 1 is "contains", and choosing it ticks EmailChk.
    Choose(form->EmailBox, 1);
    EXPECT_TRUE(form->EmailChk->isChecked());
    QApplication::sendEvent(form->SubjectEdit, &in);
    EXPECT_TRUE(form->SubjectChk->isChecked());
    // A language change resets the four tests to "is" without ticking anything.
    form->NameChk->setChecked(false);
    form->RefreshLanguage();
    EXPECT_EQ(form->EmailBox->currentIndex(), 0);
    EXPECT_FALSE(form->NameChk->isChecked());
}

TEST_F(MarkForm, CreateRefillsTheFiltersWithNoneSelected)
{
    // Index 0 with Name ticked satisfies the OK rule before Create runs.
    form->UseComplexChk->setChecked(true);
    form->FilterBox->setCurrentIndex(0);
    form->NameChk->setChecked(true);
    ASSERT_TRUE(form->OKBtn->isEnabled());
    int created = 0;
    form->OnCreateFilter = [&] { ++created; };
    // The refreshed list adds a third filter at At(2). After Create the box holds three entries
    // with none chosen, so OK is disabled again until one is picked.
    form->OnListFilters = [this] {
        return TMarkForm::TFilterEntries{{"Pharmacy", filters.At(0)}, {"Casino", filters.At(1)}, {"New", filters.At(2)}};
    };
    form->CreateBtn->click();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(form->FilterBox->count(), 3);
    EXPECT_EQ(form->FilterBox->currentIndex(), -1);
    EXPECT_FALSE(form->OKBtn->isEnabled());
    form->FilterBox->setCurrentIndex(2);
    EXPECT_TRUE(form->OKBtn->isEnabled());
    EXPECT_EQ(form->Choices().ComplexFilter, filters.At(2));
}

TEST_F(MarkForm, ChoicesComeBackAsSet)
{
    TqbMarkChoices c;
    c.AlwaysDelete = false;
    c.UseComplex = true;
    c.ComplexFilter = filters.At(1);
    c.NameChecked = true;
    c.NameContains = true;
    c.NameText = "Pills";
    c.MailChecked = false;
    // MailText is set while MailChecked stays false, showing that the tick is read back
    // independently of the text.
    c.MailText = "x@y";
    c.SubjectChecked = true;
    c.SubjectContains = true;
    c.SubjectText = "Cheap pills now";
    c.Phrases = {"cheap", "pills"};
    form->SetChoices(c);
    const TqbMarkChoices back = form->Choices();
    EXPECT_EQ(back.ComplexFilter, filters.At(1));
    EXPECT_TRUE(back.UseComplex && back.NameChecked && back.NameContains && back.SubjectChecked && back.SubjectContains);
    EXPECT_FALSE(back.MailChecked);
    EXPECT_EQ(back.NameText, "Pills");
    EXPECT_EQ(back.Phrases, (Words{"cheap", "pills"}));
    // SubjectContains opens the phrase view, whose row ticks Subject2Chk.
    EXPECT_TRUE(form->Subject2Chk->isChecked());
    // Friendly never gives a complex or aggressive choice.
    form->AlwaysDeleteChk->setChecked(true);
    form->SetMarkAsSpam(false);
    EXPECT_FALSE(form->Choices().UseComplex);
    EXPECT_FALSE(form->Choices().AlwaysDelete);
}

TEST_F(MarkForm, Pictures)
{
    // Events are processed before each picture so the layout changes from the preceding calls are
    // applied first.
    auto shot = [this](const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(qbtest::SaveScreen(*form, "MarkForm", name));
    };
    form->UseComplexChk->setChecked(false);
    form->SetCaptions(Lg.Cap("yctrsbikxfys"), Lg.Cap("ycuvkurnotfa"));
    form->NameChk->setChecked(true);
    shot("Spam");
    form->UseComplexChk->setChecked(true);
    form->FilterBox->setCurrentIndex(0);
    shot("ComplexGroup");
    form->SetMarkAsSpam(false);
    form->SetCaptions(Lg.Cap("ycndfnikkloj"), Lg.Cap("yczxlgeqsuzi"));
    shot("Friendly");
    form->SetMarkAsSpam(true);
    form->SetCaptions(Lg.Cap("yctrsbikxfys"), Lg.Cap("ycuvkurnotfa"));
    Choose(form->SubjectBox, 1);
    form->WordList->setCurrentItem(nullptr);
    shot("PhraseView");
    // The phrase view's subject row keeps the columns of the rows above it.
    const auto left = [this](const QWidget* w) { return w->mapTo(form->MessagePanel, QPoint(0, 0)).x(); };
    EXPECT_EQ(left(form->Subject2Box), left(form->NameBox));
    EXPECT_EQ(left(form->Subject2Box), left(form->EmailBox));
    EXPECT_EQ(left(form->WordList), left(form->NameEdit));
    EXPECT_EQ(form->Subject2Box->width(), form->NameBox->width());
    // And leaving it puts the subject row back in the same columns.
    Choose(form->Subject2Box, 0);
    shot("SubjectIs");
    EXPECT_EQ(left(form->SubjectBox), left(form->NameBox));
    EXPECT_EQ(left(form->SubjectEdit), left(form->NameEdit));
}

}  // namespace
