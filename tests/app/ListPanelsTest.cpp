// The main window's list panels off screen: the splitters' limits and guards, a drag on a
// rolled-up panel that unrolls it, the caps kept when the panels or the window change size,
// and the rows of an account dropped before it is freed (then everything is painted again).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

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
    const int statisticsCap = form->CenterPanel->height() - 150;
    const int deletedCap = form->MsgPanel->height() - form->Split1->height() - 100;
    ASSERT_GT(statisticsCap, 100);
    ASSERT_GT(deletedCap, 100);
    struct Case {
        bool Statistics;
        int Asked;
        int Given;
    };
    for (const Case& c : {Case{true, 10, 40}, Case{true, 90, 90}, Case{true, 5000, statisticsCap},
                          Case{false, 10, 60}, Case{false, 90, 90}, Case{false, 5000, deletedCap}}) {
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

    // A drag keeps the limits too.
    GiveListPanelsRoom(*form);
    Drag(*form->Split2, 200);
    EXPECT_EQ(form->AccountPanel->height(), 40);
    Drag(*form->Split1, -2000);
    EXPECT_EQ(form->DeletedPanel->height(), form->MsgPanel->height() - form->Split1->height() - 100);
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
    EXPECT_EQ(form->DeletedPanel->height(), form->MsgPanel->height() - form->Split1->height() - 100);
    form->AccountPanel->SetFullHeight(300);
    form->resize(900, 400);
    QApplication::processEvents();
    EXPECT_LE(form->AccountPanel->height(), std::max(form->CenterPanel->height() - 150, form->AccountPanel->StripHeight()));
    EXPECT_LE(form->DeletedPanel->height(),
              std::max(form->MsgPanel->height() - form->Split1->height() - 100, form->DeletedPanel->StripHeight()));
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
