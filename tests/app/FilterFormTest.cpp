// The prebuilt filters window: its rows as the marks of the active set, the panel of the
// selected filter, a row selected by the tick of its box, switches saved only when the user
// changes them, plain-text names and descriptions, and a ".flt" filter ticked here that
// deletes its message in a real run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "TestServers.h"
#include "app/FilterF.h"
#include "app/qbDockPanel.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbCheckTestUtil.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "shared/gui/KvRichEdOLE.h"
#include "support/Screens.h"
#include "support/WindowSystem.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XListView.h"

namespace fs = std::filesystem;

namespace {

// A prebuilt filter file: one rule that deletes a message whose header holds term.
void writeFlt(const std::string& fileName, int32_t id, const std::string& name, const std::string& term,
              const std::string& description = std::string())
{
    TKvXSkinTFilterBase f;
    f.SetName("Prebuilt");
    f.FilterID = id;
    f.FilterPriority = SpamFilterPriority;
    f.FilterName = name;
    f.FilterDescription = description.empty() ? "Deletes mail carrying " + term + "." : description;
    TKvXBTFilterItem* rule = f.Data()->Add();
    rule->ActionID = 0;
    rule->SetTFAction(faHeaderContain);
    rule->YesAction = raDelete;
    rule->NoAction = raLeave;
    rule->TextList()->Add(term);
    ASSERT_TRUE(f.SaveToFile(fileName, false));
}

class FilterForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
        fs::create_directories(programFolder());
        filters = CreateFilters(&owner);
        filters->PrebuiltFiltersFolder = programFolder();
        FiltersFileName = root.Path() + "Filters.ini";
    }
    void TearDown() override
    {
        form.reset();
        FiltersModified = false;
        Lg.Clear();
    }
    std::string programFolder() const { return root.Path() + "program/"; }
    // Loads the filter base (the ".flt" files) and makes the window over it.
    void Open()
    {
        ASSERT_TRUE(filters->LoadFilterBase(FiltersFileName, nullptr)) << XError.GetMessage();
        form.reset(TXForm::Create<TFilterForm>(*filters));
        form->LoadFilterSets();
    }
    void Select(int row) { form->FilterList->setCurrentItem(form->FilterList->Item(row)); }
    // A left click of the mouse on the centre of row's check box, where the list's style draws it.
    static void ClickCheckBox(TXCustomListView& list, int row)
    {
        struct Options : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        } options;
        const QModelIndex index = list.model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.widget = &list;
        option.rect = list.visualRect(index);
        options.initStyleOption(&option, index);
        ASSERT_TRUE(option.features.testFlag(QStyleOptionViewItem::HasCheckIndicator));
        const QPointF at = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list.viewport(), &event);
        }
    }
    std::vector<TKvXSkinTFilterBase*> active() const { return filters->ActiveSpamFilters()->ToVector(); }

    qbtest::TempRoot root;
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TComponent owner;
    TqbFilters* filters = nullptr;
    std::unique_ptr<TFilterForm> form;
};

TEST_F(FilterForm, RowsFollowSpFiltersAndOkMakesTheTickedFiltersActive)
{
    writeFlt(programFolder() + "a.flt", 5001, "Casino offers", "X-Casino");
    writeFlt(programFolder() + "b.flt", 5002, "Loan offers", "X-Loan");
    filters->FilterIni()->SpFilters = "5002,-101,";
    Open();
    ASSERT_EQ(form->PrebuiltCount(), 2);
    const int loan = form->PrebuiltFilter(0)->FilterID == 5002 ? 0 : 1;
    const int casino = 1 - loan;
    EXPECT_TRUE(form->PrebuiltTicked(loan));
    EXPECT_FALSE(form->PrebuiltTicked(casino));
    EXPECT_EQ(form->FilterList->Item(loan)->SubItem(0), "Loan offers");
    EXPECT_EQ(form->FilterList->Item(loan)->Caption(), "");
    EXPECT_EQ(FilterWindowMarks().Prebuilt, form.get());

    form->FilterList->Item(casino)->SetChecked(true);
    EXPECT_EQ(filters->FilterIni()->SpFilters, "5002,-101,") << "a tick takes effect only at a save";
    form->OKBtnClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const std::string first = std::to_string(form->PrebuiltFilter(0)->FilterID);
    const std::string second = std::to_string(form->PrebuiltFilter(1)->FilterID);
    EXPECT_EQ(filters->FilterIni()->SpFilters, first + "," + second + ",-101,");
    const auto set = active();
    EXPECT_EQ(set.size(), 4u);  // the two prebuilt filters and the pair of -101
    EXPECT_NE(std::find(set.begin(), set.end(), form->PrebuiltFilter(casino)), set.end());
    EXPECT_TRUE(fs::exists(FiltersFileName));

    form.reset();
    EXPECT_EQ(FilterWindowMarks().Prebuilt, nullptr);
}

// The prebuilt filters that ship beside the program (the build folder): listed, switched off
// until the user ticks them, each catching the spam it names and none catching good mail.
TEST_F(FilterForm, TheShippedFiltersAreListedOffAndCatchOnlyTheirSpam)
{
    std::vector<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(std::string(QB_SOURCE_DIR) + "/app/filters"))
        if (entry.path().extension() == ".flt") shipped.push_back(entry.path().filename().string());
    ASSERT_GE(shipped.size(), 3u);
    for (const std::string& name : shipped) {
        const std::string built = std::string(QB_BUILD_DIR) + "/" + name;
        ASSERT_TRUE(fs::exists(built)) << name << " lies beside the program";
        fs::copy_file(built, programFolder() + name);
    }
    Open();
    ASSERT_EQ(form->PrebuiltCount(), static_cast<int>(shipped.size()));
    std::vector<int32_t> ids;
    for (int i = 0; i < form->PrebuiltCount(); ++i) {
        const TKvXSkinTFilterBase* f = form->PrebuiltFilter(i);
        SCOPED_TRACE(f->FilterName);
        EXPECT_FALSE(form->PrebuiltTicked(i)) << "off until the user switches it on";
        EXPECT_GT(f->FilterID, 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), f->FilterID), 0);
        ids.push_back(f->FilterID);
        EXPECT_FALSE(f->FilterName.empty());
        EXPECT_FALSE(f->FilterDescription.empty());
    }
    for (const TKvXSkinTFilterBase* f : active()) EXPECT_LT(f->FilterID, 0) << f->FilterName;
    Select(0);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "FilterForm", "ShippedFilters"));

    // The subject a message would carry, and whether one of the filters should take it.
    struct Case {
        const char* Subject;
        bool Spam;
    };
    const Case cases[] = {
        {"Cheap VIAGRA and Cialis - no prescription needed", true},
        {"Your 200 free spins are here", true},
        {"Casino bonus: 100% on your first deposit", true},
        {"WINNING NOTIFICATION: you have won the lottery", true},
        {"Unclaimed inheritance of a late client", true},
        {"Bad credit OK - instant cash loan today", true},
        {"Your prescription is ready for pickup", false},
        {"Pharmacy opening hours over the holidays", false},
        {"Re: Casino night at the club on Friday?", false},
        {"Lottery pool at work - who is in?", false},
        {"Your loan statement for March", false},
        {"Mortgage documents to sign", false},
        {"Credit card bill due", false},
        {"Re: free spinning class trial", false},
        {"Bonus payment in your next salary", false},
        {"Jackpot! We found the old photos", false},
        {"Next of kin form for the school trip", false},
        {"Fund raising dinner: beneficiary list", false},
        {"Winner of the chess tournament", false},
    };
    for (const Case& c : cases) {
        TqbMailLogItem message;
        message.SetMSubject(c.Subject);
        message.SetMFrom("Sender");
        message.SetEmail("sender@example.org");
        std::string caughtBy;
        for (int i = 0; i < form->PrebuiltCount() && caughtBy.empty(); ++i)
            if (message.MatchFilter(form->PrebuiltFilter(i), false)) caughtBy = form->PrebuiltFilter(i)->FilterName;
        EXPECT_EQ(!caughtBy.empty(), c.Spam) << c.Subject << " caught by " << caughtBy;
    }
}

TEST_F(FilterForm, PanelShowsTheSelectedFilterAndSwitchesSaveOnlyWhenTheUserChangesThem)
{
    writeFlt(programFolder() + "a.flt", 5001, "Casino offers", "X-Casino");
    writeFlt(programFolder() + "b.flt", 5002, "Loan offers", "X-Loan");
    Open();
    TKvXSkinTFilterBase* a = form->PrebuiltFilter(0);
    TKvXSkinTFilterBase* b = form->PrebuiltFilter(1);
    a->DoubleCheckFriends = true;
    a->AlwaysDelete = false;
    b->DoubleCheckFriends = false;
    b->AlwaysDelete = true;
    EXPECT_FALSE(form->DoubleChk->isEnabled());
    EXPECT_FALSE(form->AlwaysDeleteChk->isEnabled());

    // Filling the panel for a filter and then for another sets both switches each time:
    // nothing is copied into a filter and nothing is saved.
    Select(0);
    EXPECT_TRUE(form->DoubleChk->isChecked());
    EXPECT_FALSE(form->AlwaysDeleteChk->isChecked());
    Select(1);
    EXPECT_FALSE(form->DoubleChk->isChecked());
    EXPECT_TRUE(form->AlwaysDeleteChk->isChecked());
    EXPECT_TRUE(form->PanelReady());
    EXPECT_TRUE(a->DoubleCheckFriends);
    EXPECT_FALSE(a->AlwaysDelete);
    EXPECT_FALSE(b->DoubleCheckFriends);
    EXPECT_TRUE(b->AlwaysDelete);
    EXPECT_FALSE(fs::exists(FiltersFileName)) << "selecting saved something";
    EXPECT_EQ(form->DescriptionMemo->toPlainText(), "Deletes mail carrying X-Loan.");

    // The user's click changes the filter and saves; the switches are stored by filter id.
    form->DoubleChk->click();
    EXPECT_TRUE(b->DoubleCheckFriends);
    ASSERT_TRUE(fs::exists(FiltersFileName));
    const TqbFilterIniCollection& stored = *filters->FilterIni()->PrebuiltFiltersIni();
    bool found = false;
    for (int i = 0; i < stored.Count(); ++i) {
        if (stored.GetItem(i)->FilterID != 5002) continue;
        found = true;
        EXPECT_TRUE(stored.GetItem(i)->DoubleCheckFriends);
        EXPECT_TRUE(stored.GetItem(i)->AlwaysDelete);
    }
    EXPECT_TRUE(found);
    // Ticked or not, the names are in the list's own text colour (none of their own); every
    // row is as high as the style's row with a check box, which shows whole.
    form->FilterList->Item(0)->SetChecked(true);
    form->show();
    ASSERT_TRUE(qbtest::WaitFor([this] { return form->FilterList->isVisible(); }));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        TXListItem* item = form->FilterList->Item(row);
        EXPECT_FALSE(item->data(1, Qt::ForegroundRole).isValid());
        const QRect rect = form->FilterList->visualItemRect(item);
        EXPECT_GE(rect.height(), ListRowHeight(*form->FilterList));
        EXPECT_GE(rect.height(), form->FilterList->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, form->FilterList) + 2);
    }
    ASSERT_TRUE(qbtest::SaveScreen(*form, "FilterForm", "selected"));

    // No selection: the panel is emptied and the switches are off and disabled.
    form->FilterList->clearSelection();
    EXPECT_TRUE(form->DescriptionMemo->toPlainText().isEmpty());
    EXPECT_FALSE(form->DoubleChk->isEnabled());
    EXPECT_FALSE(form->DoubleChk->isChecked());
    EXPECT_TRUE(b->DoubleCheckFriends) << "clearing the panel changed the filter";
}

// A tick of a row's box, by the mouse on the box or by Space on the current row, selects the
// row: the panel shows that filter and its two switches can be used at once. A tick that the
// program sets (a load) selects nothing.
TEST_F(FilterForm, TickingARowsBoxSelectsTheRow)
{
    writeFlt(programFolder() + "a.flt", 5001, "Casino offers", "X-Casino");
    writeFlt(programFolder() + "b.flt", 5002, "Loan offers", "X-Loan");
    filters->FilterIni()->SpFilters = "5002,";
    Open();
    form->show();
    ASSERT_TRUE(qbtest::WaitFor([this] { return form->FilterList->isVisible(); }));
    TXCustomListView& list = *form->FilterList;
    const int loan = form->PrebuiltFilter(0)->FilterID == 5002 ? 0 : 1;
    const int casino = 1 - loan;
    ASSERT_TRUE(form->PrebuiltTicked(loan));
    EXPECT_EQ(list.Selected(), nullptr);
    EXPECT_FALSE(form->DoubleChk->isEnabled());
    form->PrebuiltFilter(casino)->AlwaysDelete = true;

    // The mouse on the casino row's box.
    ClickCheckBox(list, casino);
    ASSERT_TRUE(qbtest::WaitFor([&] { return form->PrebuiltTicked(casino); }, 5000)) << "the click missed the box";
    EXPECT_EQ(list.Selected(), list.Item(casino));
    EXPECT_EQ(form->DescriptionMemo->toPlainText(), "Deletes mail carrying X-Casino.");
    EXPECT_TRUE(form->DoubleChk->isEnabled());
    EXPECT_TRUE(form->AlwaysDeleteChk->isEnabled());
    EXPECT_FALSE(form->DoubleChk->isChecked());
    EXPECT_TRUE(form->AlwaysDeleteChk->isChecked());
    EXPECT_FALSE(fs::exists(FiltersFileName)) << "a tick takes effect only at a save";
    ASSERT_TRUE(qbtest::SaveScreen(*form, "FilterForm", "TickSelectsRow"));
    // Again on the selected row's box: unticked, still selected.
    ClickCheckBox(list, casino);
    ASSERT_TRUE(qbtest::WaitFor([&] { return !form->PrebuiltTicked(casino); }, 5000));
    EXPECT_EQ(list.Selected(), list.Item(casino));
    EXPECT_TRUE(form->DoubleChk->isEnabled());

    // Space on the loan row, current (on its name) but not selected.
    list.clearSelection();
    ASSERT_FALSE(form->DoubleChk->isEnabled());
    list.selectionModel()->setCurrentIndex(list.model()->index(loan, 1), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(list.Selected(), nullptr);
    list.setFocus();
    qbtest::PressKey(list, Qt::Key_Space);
    ASSERT_TRUE(qbtest::WaitFor([&] { return !form->PrebuiltTicked(loan); }, 5000));
    EXPECT_EQ(list.Selected(), list.Item(loan));
    EXPECT_EQ(form->DescriptionMemo->toPlainText(), "Deletes mail carrying X-Loan.");
    EXPECT_TRUE(form->DoubleChk->isEnabled());
    EXPECT_TRUE(form->AlwaysDeleteChk->isEnabled());
    qbtest::PressKey(list, Qt::Key_Space);
    ASSERT_TRUE(qbtest::WaitFor([&] { return form->PrebuiltTicked(loan); }, 5000));
    EXPECT_EQ(list.Selected(), list.Item(loan));

    // The switch of the filter just ticked saves, with the ticks as they stand.
    form->DoubleChk->click();
    EXPECT_TRUE(form->PrebuiltFilter(loan)->DoubleCheckFriends);
    EXPECT_EQ(filters->FilterIni()->SpFilters, "5002,");
    EXPECT_TRUE(fs::exists(FiltersFileName));
}

TEST_F(FilterForm, NamesAndDescriptionsOfFilterFilesArePlainText)
{
    const std::string name = "<b>Big</b> <a href=\"http://x.example\">offers</a>";
    const std::string description = "{\\rtf1 not rich} <i>nor</i> <img src=\"file:///etc/passwd\">";
    writeFlt(programFolder() + "a.flt", 5001, name, "X-Casino", description);
    Open();
    Select(0);
    EXPECT_EQ(form->FilterList->Item(0)->text(1), Win1252ToQString(name));
    EXPECT_EQ(form->DescriptionMemo->toPlainText(), Win1252ToQString(description));
    EXPECT_FALSE(form->DescriptionMemo->toHtml().contains("<img"));
}

TEST_F(FilterForm, SettingsStoredForAFilterComeBackAtTheNextLoad)
{
    writeFlt(programFolder() + "a.flt", 5001, "Casino offers", "X-Casino");
    Open();
    Select(0);
    form->AlwaysDeleteChk->click();
    form->FilterList->Item(0)->SetChecked(true);
    form->OKBtnClick();
    form.reset();

    filters = CreateFilters(&owner);
    filters->PrebuiltFiltersFolder = programFolder();
    Open();
    ASSERT_EQ(form->PrebuiltCount(), 1);
    EXPECT_TRUE(form->PrebuiltTicked(0));
    EXPECT_TRUE(form->PrebuiltFilter(0)->AlwaysDelete);
    const auto set = active();
    EXPECT_NE(std::find(set.begin(), set.end(), form->PrebuiltFilter(0)), set.end());
}

// A ".flt" filter in the program folder, ticked in the window and confirmed, deletes its
// message in a run against dovecot and keeps the other.
TEST_F(FilterForm, TickedFilterFileDeletesItsMessageInARun)
{
    qbtest::TDovecotServer server;
    server.AddUser("flt", "pw-flt");
    ASSERT_TRUE(server.Start()) << server.Error();
    server.AddMessage("flt", qbtest::Mail("Casino <win@casino.example>", "Spin now", "Free spins.\n")
                                 .insert(0, "X-Casino: jackpot\n"));
    server.AddMessage("flt", qbtest::UnknownMail);

    writeFlt(programFolder() + "casino.flt", 5001, "Casino offers", "X-Casino");
    filters->FilterIni()->SpFilters.clear();
    Open();
    ASSERT_EQ(form->PrebuiltCount(), 1);
    form->FilterList->Item(0)->SetChecked(true);
    form->OKBtnClick();
    ASSERT_EQ(active().size(), 1u);

    qbtest::TCheckRig rig(server.Port(), "flt", "pw-flt", qbfmAuto);
    rig.accounts.Filters = filters;
    rig.accounts.CheckAccount(false);
    ASSERT_EQ(rig.account->CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    ASSERT_EQ(rig.account->DeletedMessages()->Count(), 1);
    EXPECT_EQ(rig.account->DeletedMessages()->GetItem(0)->Filter, "Casino offers");
    const std::vector<std::string> left = server.Messages("flt");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("Your weekly newsletter"), std::string::npos);
}

}  // namespace
