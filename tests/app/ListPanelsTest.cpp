// The main window's list panels off screen: the splitters' limits and guards, a drag on a
// rolled-up panel that unrolls it, the caps kept when the panels or the window change size
// (each panel shows whole rows or only its title, at every window height), and the rows of
// an account dropped before it is freed (then everything is painted again).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>

#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "app/qbDockPanel.h"
#include "app/qbEngineData.h"
#include "foundation/XComponent.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "tests/app/ListPanelsHelpers.h"
#include "tests/app/MessageRows.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XListView.h"
#include "ui/XPanels.h"
#include "ui/XProgressBar.h"
#include "ui/XTrayHost.h"

void GiveListPanelsRoom(TMainForm& form)
{
    form.DeletedPanel->SetRollUpState(false);
    form.AccountPanel->SetRollUpState(false);
    form.DeletedPanel->SetFullHeight(130);
    form.AccountPanel->SetFullHeight(130);
    QApplication::processEvents();
}

namespace {

using qbtest::QuietTray;

void Drag(QWidget& splitter, int dy)
{
    const QPointF local(10, 3);
    const QPointF global = splitter.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &press);
    const QPointF to = global + QPointF(0, dy);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, dy), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(0, dy), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&splitter, &release);
}

// The panel lies whole inside its parent and is either rolled up to its caption strip or
// shows the list below the strip with the column titles and the first row whole.
testing::AssertionResult ShowsTitlesAndAWholeRow(const TXGroupPanel& panel, TXCustomListView& list)
{
    const QWidget* parent = panel.parentWidget();
    if (panel.y() < 0 || panel.geometry().bottom() >= parent->height())
        return testing::AssertionFailure() << "panel " << panel.y() << "+" << panel.height() << " outside "
                                           << parent->height();
    if (panel.RollUpState()) {
        if (panel.height() == panel.StripHeight()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "rolled up at " << panel.height();
    }
    if (list.y() < panel.StripHeight() || list.geometry().bottom() >= panel.height())
        return testing::AssertionFailure() << "list " << list.y() << "+" << list.height() << " in " << panel.height();
    const QHeaderView* titles = list.header();
    if (titles->isHidden() || titles->height() < titles->sizeHint().height())
        return testing::AssertionFailure() << "titles " << titles->height() << " of " << titles->sizeHint().height();
    if (list.ItemCount() == 0) return testing::AssertionFailure() << "no row";
    const QRect row = list.visualItemRect(list.Item(0));
    if (row.isEmpty() || row.top() < 0 || row.bottom() >= list.viewport()->height())
        return testing::AssertionFailure() << "row " << row.top() << ".." << row.bottom() << " in a viewport of "
                                           << list.viewport()->height();
    return testing::AssertionSuccess();
}

class ListPanelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (LgWizard.Headers().Count() == 0) {
            ASSERT_TRUE(LgWizard.AddLanguageStream(BuiltinEnglishStream()));
        }
        ASSERT_TRUE(LgWizard.SwitchLanguage(0));
        CreateEngineObjects(&engine_);
        Accounts->Items()->Clear();
        accWork.reset(TXForm::Create<TAccWorkForm>());
        form.reset(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
        form->AccWorkForm = accWork.get();
        form->qbIni->Reset();
        form->resize(900, 620);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        accWork.reset();
    }
    // A row in the deleted log and a statistics row.
    void AddRowsToPanels()
    {
        TXListItem* row = form->LogList->AddItem();
        for (int column = 1; column < form->LogList->ColumnCount(); ++column) row->setText(column, "Text");
        Account("Home");
        form->RefreshAccounts();
        QApplication::processEvents();
    }
    TqbAccountItem* Account(const std::string& name)
    {
        TqbAccountItem* a = Accounts->Items()->Add();
        a->Name = name;
        a->POP3Server = "127.0.0.1";
        a->UserName = "user";
        a->Active = true;
        return a;
    }

    qbtest::TempRoot root_;
    TComponent engine_;
    std::unique_ptr<TAccWorkForm> accWork;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(ListPanelsTest, SplittersKeepTheirLimitsAndRefuseWhileUnrolling)
{
    // Each panel leaves room above it: at least the designed 150 and 100, raised to what
    // keeps a whole row of the list of messages left on the server.
    const int statisticsRoom = form->AccountPanelRoomAboveHeight();
    const int deletedRoom = form->DeletedPanelRoomAboveHeight();
    EXPECT_GE(statisticsRoom, 150);
    EXPECT_GE(deletedRoom, std::max(100, form->ManualAreaLeastHeight()));
    EXPECT_GE(statisticsRoom, form->ManualAreaLeastHeight() + form->Split1->height() +
                                  form->DeletedPanel->StripHeight() + form->Split2->height());
    const int statisticsCap = form->CenterPanel->height() - statisticsRoom;
    const int deletedCap = form->MsgPanel->height() - form->Split1->height() - deletedRoom;
    ASSERT_GT(statisticsCap, 100);
    ASSERT_GT(deletedCap, 100);
    struct Case {
        bool Statistics;
        int Asked;
        int Given;
    };
    // The least heights: at least the designed limits (40 and 60), raised to what shows the
    // column titles and one whole row.
    const int statisticsLeast = form->AccountPanelLeastHeight();
    const int deletedLeast = form->DeletedPanelLeastHeight();
    ASSERT_GE(statisticsLeast, 40);
    ASSERT_GE(deletedLeast, 60);
    ASSERT_LT(std::max(statisticsLeast, deletedLeast), 110);
    for (const Case& c : {Case{true, 10, statisticsLeast}, Case{true, 110, 110}, Case{true, 5000, statisticsCap},
                          Case{false, 10, deletedLeast}, Case{false, 110, 110}, Case{false, 5000, deletedCap}}) {
        int size = c.Asked;
        EXPECT_TRUE(c.Statistics ? form->Split2CanResize(size) : form->Split1CanResize(size));
        EXPECT_EQ(size, c.Given) << c.Statistics << " " << c.Asked;
    }
    int size = 90;
    form->accountPanelUnrolling = true;
    EXPECT_FALSE(form->Split2CanResize(size));
    form->accountPanelUnrolling = false;
    form->deletedPanelUnrolling = true;
    EXPECT_FALSE(form->Split1CanResize(size));
    form->deletedPanelUnrolling = false;

    // A drag keeps the limits too; at the least height a whole row shows.
    GiveListPanelsRoom(*form);
    AddRowsToPanels();
    Drag(*form->Split2, 200);
    EXPECT_EQ(form->AccountPanel->height(), statisticsLeast);
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->AccountPanel, *form->AccountLog));
    Drag(*form->Split1, 200);
    EXPECT_EQ(form->DeletedPanel->height(), deletedLeast);
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->DeletedPanel, *form->LogList));
    Drag(*form->Split1, -2000);
    EXPECT_EQ(form->DeletedPanel->height(), form->MsgPanel->height() - form->Split1->height() - deletedRoom);

    // Where the window leaves no room for a whole row a drag changes nothing.
    form->resize(900, 280);
    QApplication::processEvents();
    size = 200;
    EXPECT_FALSE(form->Split1CanResize(size));
    EXPECT_FALSE(form->Split2CanResize(size));
}

TEST_F(ListPanelsTest, ADragOnARolledUpPanelUnrollsIt)
{
    form->AccountPanel->SetRollUpState(true);
    form->DeletedPanel->SetRollUpState(true);
    QApplication::processEvents();
    EXPECT_TRUE(qbtest::SaveScreen(*form, "ListPanelsTest", "RolledUp"));

    const int strip = form->AccountPanel->StripHeight();
    Drag(*form->Split2, -80);
    EXPECT_FALSE(form->AccountPanel->RollUpState());
    EXPECT_FALSE(form->accountPanelUnrolling);
    EXPECT_EQ(form->AccountPanel->height(), strip + 80);
    EXPECT_EQ(form->Split2->y() + form->Split2->height() + form->AccountPanel->height(), form->CenterPanel->height());

    Drag(*form->Split1, -100);
    EXPECT_FALSE(form->DeletedPanel->RollUpState());
    EXPECT_EQ(form->DeletedPanel->height(), form->DeletedPanel->StripHeight() + 100);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "ListPanelsTest", "UnrolledByDrag"));
}

TEST_F(ListPanelsTest, PanelsStayWithinTheWindowWhenSizesChange)
{
    form->DeletedPanel->SetFullHeight(form->MsgPanel->height());
    EXPECT_EQ(form->DeletedPanel->height(),
              form->MsgPanel->height() - form->Split1->height() - form->DeletedPanelRoomAboveHeight());
    form->AccountPanel->SetFullHeight(300);
    form->resize(900, 400);
    QApplication::processEvents();
    EXPECT_LE(form->AccountPanel->height(), std::max(form->CenterPanel->height() - form->AccountPanelRoomAboveHeight(),
                                                     form->AccountPanel->StripHeight()));
    EXPECT_LE(form->DeletedPanel->height(),
              std::max(form->MsgPanel->height() - form->Split1->height() - form->DeletedPanelRoomAboveHeight(),
                       form->DeletedPanel->StripHeight()));
    // The list of messages left on the server keeps a whole row above the panels.
    EXPECT_GE(form->ManualArea->height(), form->ManualAreaLeastHeight());
}

TEST_F(ListPanelsTest, AnAccountsRowsGoBeforeItIsFreed)
{
    TqbAccountItem* home = Account("Home");
    TqbAccountItem* club = Account("Club");
    for (TqbAccountItem* a : {home, club}) {
        for (int i = 0; i < 2; ++i) AddMessageRowOf(*form, AddKeptMessage(*a, a->Name + std::to_string(i)));
        form->AddWorkRow(a);
    }
    form->RefreshAccounts();
    accWork->show();
    ASSERT_EQ(form->ManualLog->ItemCount(), 4);
    ASSERT_EQ(form->AccountLog->ItemCount(), 2);
    ASSERT_EQ(accWork->AccountList->topLevelItemCount(), 2);
    EXPECT_FALSE(accWork->AccountList->topLevelItem(0)->icon(0).isNull());

    form->RemoveAccountRows(*home);
    delete home;
    // Painting reads every row's record.
    form->repaint();
    (void)form->grab();
    (void)accWork->grab();
    ASSERT_EQ(form->ManualLog->ItemCount(), 2);
    EXPECT_EQ(MessageSubject(form->ManualLog->Item(0)->Data), "Club0");
    ASSERT_EQ(form->AccountLog->ItemCount(), 1);
    EXPECT_EQ(form->AccountLog->Item(0)->Data, club);
    ASSERT_EQ(accWork->AccountList->topLevelItemCount(), 1);
    EXPECT_EQ(accWork->RowAccount(0), club);

    form->ClearAccountRows();
    EXPECT_EQ(form->ManualLog->ItemCount(), 0);
    EXPECT_EQ(form->AccountLog->ItemCount(), 0);
    EXPECT_EQ(accWork->AccountList->topLevelItemCount(), 0);
}

TEST_F(ListPanelsTest, PanelsShowWholeRowsOrOnlyTheirTitleAtEveryWindowHeight)
{
    AddRowsToPanels();
    enum TExpect { Open, Rolled, Either };
    struct Case {
        int Width, Height;
        TExpect Panels;
        const char* Screen;
    };
    const Case cases[] = {
        {900, 620, Open, "Default"},  {900, 480, Open, nullptr}, {700, 400, Open, nullptr},
        {900, 330, Either, "Low"},    {900, 260, Rolled, nullptr}, {900, 120, Rolled, "Lowest"},
        {1100, 800, Open, "High"},    {900, 420, Open, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        form->resize(c.Width, c.Height);
        QApplication::processEvents();
        for (auto [panel, list] : {std::pair{form->DeletedPanel, form->LogList}, std::pair{form->AccountPanel, form->AccountLog}}) {
            EXPECT_TRUE(ShowsTitlesAndAWholeRow(*panel, *list));
            if (c.Panels != Either) { EXPECT_EQ(panel->RollUpState(), c.Panels == Rolled); }
        }
        // The list of messages left on the server keeps the rest above the panels.
        EXPECT_GE(form->ManualArea->height(), 0);
        EXPECT_EQ(form->ManualArea->y(), 0);
        if (c.Screen) { EXPECT_TRUE(qbtest::SaveScreen(*form, "ListPanelsTest", std::string("Window") + c.Screen)); }
    }
}

// The window cannot be made lower or narrower than keeps the tool rows and the status bar
// whole and a whole row of the list of messages left on the server (the panels below roll up
// for want of room).
TEST_F(ListPanelsTest, AtItsLeastSizeTheWindowKeepsTheToolRowsAndAWholeMessageRow)
{
    AddRowsToPanels();
    TXListItem* message = form->ManualLog->AddItem();
    for (int column = 1; column < form->ManualLog->ColumnCount(); ++column) message->setText(column, "Text");
    const QWidget* tools = form->MarkAllBtn->parentWidget();
    const struct {
        int Width, Height;
        const char* Screen;
    } cases[] = {{900, 330, "Low330"}, {900, 150, "Least"}, {300, 100, nullptr}, {900, 620, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        form->resize(c.Width, c.Height);
        QApplication::processEvents();
        EXPECT_GE(form->height(), std::min(c.Height, form->minimumHeight()));
        // The check row, the tool row above the list and the status bar lie whole in the window.
        for (const QWidget* w : {static_cast<const QWidget*>(form->CheckMailBtn->parentWidget()), tools,
                                 static_cast<const QWidget*>(form->StatusBar)}) {
            const QRect r(w->mapTo(form.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(form->rect().contains(r)) << w->metaObject()->className() << " at " << r.y() << "+"
                                                  << r.height() << " in " << form->height();
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            // As high as they ask to be: a line of the status bar's text, the rows' controls.
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->metaObject()->className();
        }
        EXPECT_LE(form->LaunchMailerBtn->geometry().right(), tools->width());
        EXPECT_LE(form->QuickLearnChk->geometry().right(), tools->width());
        // The list shows its titles and its first row whole.
        const TXCustomListView& list = *form->ManualLog;
        EXPECT_GE(list.header()->height(), list.header()->sizeHint().height());
        const QRect row = list.visualItemRect(list.Item(0));
        EXPECT_FALSE(row.isEmpty());
        EXPECT_GE(row.top(), 0);
        EXPECT_LT(row.bottom(), list.viewport()->height());
        EXPECT_LE(form->ManualArea->geometry().bottom(), form->MsgPanel->height());
        for (auto [panel, panelList] :
             {std::pair{form->DeletedPanel, form->LogList}, std::pair{form->AccountPanel, form->AccountLog}})
            EXPECT_TRUE(ShowsTitlesAndAWholeRow(*panel, *panelList));
        if (c.Screen) { EXPECT_TRUE(qbtest::SaveScreen(*form, "ListPanelsTest", std::string("Window") + c.Screen)); }
    }
    EXPECT_GT(form->minimumHeight(), 150);
}

TEST_F(ListPanelsTest, APanelRolledUpForWantOfRoomStaysTheUsersChoice)
{
    AddRowsToPanels();
    form->DeletedPanel->SetFullHeight(120);
    // The user rolls the statistics up; the window then becomes too low for the log.
    form->AccountPanel->SetRollUpState(true);
    form->resize(900, 250);
    QApplication::processEvents();
    ASSERT_TRUE(form->DeletedPanel->RollUpState());

    // Unrolling by its button while there is no room leaves only the title.
    form->DeletedPanel->ToolPanel()->DoubleClick();
    QApplication::processEvents();
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->DeletedPanel, *form->LogList));
    EXPECT_TRUE(form->DeletedPanel->RollUpState());

    // Stored as the user left them.
    form->StoreLayout();
    EXPECT_FALSE(form->qbIni->DeletedPanel_RollUpState);
    EXPECT_TRUE(form->qbIni->AccountPanel_RollUpState);
    EXPECT_EQ(form->qbIni->DeletedPanel_Height, 120);

    // With room again the log comes back at its height; the statistics stay rolled up.
    form->resize(900, 620);
    QApplication::processEvents();
    EXPECT_FALSE(form->DeletedPanel->RollUpState());
    EXPECT_EQ(form->DeletedPanel->height(), 120);
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->DeletedPanel, *form->LogList));
    EXPECT_TRUE(form->AccountPanel->RollUpState());
    EXPECT_EQ(form->Split1->geometry().bottom() + 1, form->DeletedPanel->y());
    EXPECT_EQ(form->DeletedPanel->geometry().bottom() + 1, form->MsgPanel->height());
}

TEST_F(ListPanelsTest, StoredHeightsTooLowForARowAreRaisedWhenShown)
{
    AddRowsToPanels();
    form->hide();
    // Heights of an older layout (the designed 60 and less); the window shows them again.
    form->DeletedPanel->SetFullHeight(30);
    form->AccountPanel->SetFullHeight(40);
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->DeletedPanel->height(), form->DeletedPanelLeastHeight());
    EXPECT_EQ(form->AccountPanel->height(), form->AccountPanelLeastHeight());
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->DeletedPanel, *form->LogList));
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->AccountPanel, *form->AccountLog));

    // Unrolling a panel stored rolled up at a low height shows whole rows too.
    form->AccountPanel->SetRollUpState(true);
    form->AccountPanel->SetFullHeight(25);
    form->AccountPanel->SetRollUpState(false);
    QApplication::processEvents();
    EXPECT_TRUE(ShowsTitlesAndAWholeRow(*form->AccountPanel, *form->AccountLog));
}
