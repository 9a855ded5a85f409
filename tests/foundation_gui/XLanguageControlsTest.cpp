/*
 * Checks that a language wizard keeps its Qt controls in step with the global word table Lg. One
 * control is a menu control that fills a sub-menu with one checkable, mutually exclusive item per
 * loaded language; the other is a combo-box control. SetUp clears Lg, loads the built-in English
 * and a German file written into a temporary folder, then registers the menu control, so each test
 * starts with English and German listed in that order. Tests trigger items or change the combo
 * index, then read Lg, the wizard's LgID and which item is checked. TearDown resumes notification
 * and clears Lg so no state leaks into the next test.
 */
#include "foundation/gui/XLanguageControls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "foundation/LanguageTestUtil.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/gui/XQtStrings.h"
#include "support/Screens.h"
#include "support/TempRoot.h"

namespace {

// The header's LangID $0007 matches LgID 7, and the one encoded caption is the word the first test
// expects as the menu's title after switching.
qbtest::LgSample German()
{
    qbtest::LgSample s;
    s.Name = "Deutsch";
    s.LgID = 7;
    s.Words = "LangID=$0007\r\nLangName=Deutsch\r\nycrozwxedjfn=" + BaseEncode("Sprachen", 36) + "\r\n";
    return s;
}

// A main window with an Options menu whose Languages sub-menu the wizard fills, a wizard of
// the program with the built-in English and one German file.
class XLanguageControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lg is global, so it is cleared before loading; words from an earlier test would
        // otherwise mix in.
        Lg.Clear();
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        qbtest::WriteLanguageFile(file, German());
        ASSERT_TRUE(wizard.AddLanguageFile(file));
        QMenu* options = window.menuBar()->addMenu("Options");
        languages = options->addMenu("Languages");
        // Registering fills the sub-menu at once: the first test finds both items without any
        // switch.
        menu = new TXLgMenuControl(languages);
        wizard.RegisterControl(menu);
        window.resize(320, 200);
    }
    void TearDown() override
    {
        // Resumes any suspension left behind, for example by a failed assertion, before Lg is
        // cleared.
        ResumeLanguageNotify(false);
        Lg.Clear();
    }
    QList<QAction*> Items() const { return languages->actions(); }
    int Checked() const
    {
        // Index of the checked item, or -1 when none is; the exclusive group allows at most one.
        for (int i = 0; i < Items().size(); ++i)
            if (Items()[i]->isChecked()) return i;
        return -1;
    }

    qbtest::TempRoot root;
    // Declared after root because members initialise in declaration order.
    std::string file = root.Path() + "deqb.xlg";
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    QMainWindow window;
    QMenu* languages = nullptr;
    TXLgMenuControl* menu = nullptr;
};

TEST_F(XLanguageControlsTest, TheMenuShowsRadioItemsAndSwitches)
{
    ASSERT_EQ(Items().size(), 2);
    EXPECT_EQ(Items()[0]->text(), "English");
    EXPECT_EQ(Items()[1]->text(), "Deutsch");
    for (QAction* a : Items()) {
        EXPECT_TRUE(a->isCheckable());
        ASSERT_NE(a->actionGroup(), nullptr);
        EXPECT_TRUE(a->actionGroup()->isExclusive());
    }
    EXPECT_EQ(Checked(), -1);
    ASSERT_TRUE(wizard.SwitchToLanguageID());
    EXPECT_EQ(Checked(), 0);

    // The window re-reads the menu's title when the language changes.
    int notified = 0;
    TXProcedureObject* listener = AddLanguageProc([&] {
        ++notified;
        languages->setTitle(Win1252ToQString(Lg.Cap("ycrozwxedjfn")));
    });
    EXPECT_EQ(languages->title(), "Languages");
    // Reset so only the switch below is counted.
    notified = 0;
    // One trigger must move Lg, LgID, the check mark and the title together; the listener runs
    // once and reads the new German caption.
    Items()[1]->trigger();
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    EXPECT_EQ(wizard.LgID, 7);
    EXPECT_EQ(Checked(), 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(languages->title(), "Sprachen");
    RemoveLanguageListener(listener);

    languages->popup(QPoint(10, 10));
    EXPECT_TRUE(qbtest::SaveScreen(*languages, "XLanguageControlsTest", "LanguagesMenu"));
    languages->close();
}

TEST_F(XLanguageControlsTest, ADamagedFilePickedFromTheMenuLeavesEnglishChecked)
{
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    // The file is no language any more, so the trigger below cannot load it: English must stay
    // loaded and checked, and the failed switch must not leave notification suspended.
    qbtest::WriteBytes(file, "no language any more");
    Items()[1]->trigger();
    EXPECT_EQ(Lg.Value("LangName"), "English");
    EXPECT_EQ(Lg.Cap("CapYes"), "Yes");
    EXPECT_EQ(Checked(), 0);
    EXPECT_FALSE(Items()[1]->isChecked());
    EXPECT_FALSE(LanguageNotifySuspended());
}

TEST_F(XLanguageControlsTest, ClicksWhileSuspendedDoNothing)
{
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    SuspendLanguageNotify();
    // Suspended, the click changes neither Lg nor the check mark; after resuming, the same click
    // switches.
    Items()[1]->trigger();
    EXPECT_EQ(Lg.Value("LangName"), "English");
    EXPECT_EQ(Checked(), 0);
    ResumeLanguageNotify(false);
    Items()[1]->trigger();
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    EXPECT_EQ(Checked(), 1);
}

TEST_F(XLanguageControlsTest, TheComboBoxSwitchesOnItsChangeOnly)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* combo = new QComboBox(&panel);
    layout->addWidget(combo);
    int changes = 0;
    wizard.OnChange = [&](TObject*) { ++changes; };
    auto* control = new TXLgComboControl(combo);
    wizard.RegisterControl(control);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "Deutsch");
    EXPECT_EQ(changes, 0);  // filling picks nothing

    // The change of index switches the language and fires OnChange once, and the menu control
    // registered in SetUp follows.
    combo->setCurrentIndex(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Lg.Value("LangName"), "Deutsch");
    EXPECT_EQ(Checked(), 1);  // the menu follows

    SuspendLanguageNotify();
    combo->setCurrentIndex(0);
    // Refused while suspended, the combo goes back to the index of the current language.
    EXPECT_EQ(combo->currentIndex(), 1);
    ResumeLanguageNotify(false);
    EXPECT_EQ(changes, 1);

    panel.resize(200, 40);
    EXPECT_TRUE(qbtest::SaveScreen(panel, "XLanguageControlsTest", "LanguageComboBox"));

    // Ending the widget ends its control, which leaves the wizard.
    delete combo;
    ASSERT_EQ(wizard.Controls().size(), 1u);
    ASSERT_TRUE(wizard.SwitchLanguage(0));
    EXPECT_EQ(changes, 2);
}

}  // namespace
