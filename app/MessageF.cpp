/*
 * Builds the auto-reply window: accounts on the left, six check boxes with labels and an Edit
 * button on the right. Selecting a row loads the boxes from that account through AutoReplyBoxes
 * and greys rows through AutoReplyEnabledStates. A user's click reads every box, lets the shared
 * rules adjust them, shows the result, then writes it to the selected account with
 * StoreAutoReplyBoxes and sets AccountsModified. boxesReady_ holds the handlers off while a
 * selection is being shown, and done() saves the accounts on the way out.
 */
#include "app/MessageF.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

#include "app/EditMsgF.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "shared/gui/KvRichEdOLE.h"
#include "ui/XListView.h"

namespace {

// Every caption and text from Lg passes through Win1252ToQString before it reaches a widget.
QString Q(const std::string& s) { return Win1252ToQString(s); }

}  // namespace

TMessageForm::TMessageForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QHBoxLayout(this);
    GroupBox2 = new QGroupBox(this);
    auto* listBox = new QVBoxLayout(GroupBox2);
    UsersList = new TXCustomListView(GroupBox2);
    UsersList->setSelectionMode(QAbstractItemView::SingleSelection);
    UsersList->setSelectionBehavior(QAbstractItemView::SelectRows);
    UsersList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UsersList->AddColumn("", 20);
    UsersList->AddColumn(Lg.Cap("ycyzfgbcfbmv"), 200);
    UsersList->setMinimumWidth(240);
    // Room beside the name column goes to a name that is cut.
    UsersList->SetRoomToCutColumns(true);
    listBox->addWidget(UsersList);
    outer->addWidget(GroupBox2);

    auto* right = new QVBoxLayout;
    GroupBox1 = new QGroupBox(this);
    auto* rows = new QVBoxLayout(GroupBox1);
    // Each indent level adds 20 px of spacing and takes 20 px off the label's minimum width, so
    // every row keeps the same total width; indent 2 gives a 40 px gap and a 220 px label. The box
    // is top-aligned so it stays beside the first line of a wrapped label.
    auto row = [&](int indent, QCheckBox*& box, QLabel*& label) {
        auto* line = new QHBoxLayout;
        box = new QCheckBox(GroupBox1);
        label = new QLabel(GroupBox1);
        label->setWordWrap(true);
        label->setMinimumWidth(260 - 20 * indent);
        line->addSpacing(20 * indent);
        line->addWidget(box, 0, Qt::AlignTop);
        line->addWidget(label, 1);
        rows->addLayout(line);
    };
    // Auto sits under AutoReply, the three deletion reasons sit under Auto, and Manual returns to
    // Auto's level.
    row(0, AutoReplyChk, AutoReplyLabel);
    row(1, AutoChk, AutoLabel);
    row(2, AggressiveChk, AggressiveLabel);
    row(2, NormalChk, NormalLabel);
    row(2, ShangrilaChk, ShangrilaLabel);
    row(1, ManualChk, ManualLabel);
    EditBtn = new QPushButton(GroupBox1);
    rows->addWidget(EditBtn, 0, Qt::AlignRight);
    right->addWidget(GroupBox1);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    right->addLayout(buttons);
    outer->addLayout(right);

    // The handlers answer the user's clicks only; the code ticks boxes with setChecked.
    connect(AutoReplyChk, &QCheckBox::clicked, this, [this] { AutoReplyChkClick(); });
    connect(AutoChk, &QCheckBox::clicked, this, [this] { AutoChkClick(); });
    connect(AggressiveChk, &QCheckBox::clicked, this, [this] { AggressiveChkClick(); });
    connect(NormalChk, &QCheckBox::clicked, this, [this] { NormalChkClick(); });
    connect(ShangrilaChk, &QCheckBox::clicked, this, [this] { ShangrilaChkClick(); });
    connect(ManualChk, &QCheckBox::clicked, this, [this] { ManualChkClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // When the selection is cleared, Selected() is nullptr and selected is false, so the boxes
    // reset.
    connect(UsersList, &QTreeWidget::itemSelectionChanged, this, [this] {
        TXListItem* item = UsersList->Selected();
        UsersListSelectItem(item, item != nullptr);
    });

    // FormCreate: one row per account, then the boxes for no selection.
    if (Accounts) {
        for (int i = 0; i < Accounts->Items()->Count(); ++i) {
            TqbAccountItem* account = Accounts->Items()->GetItem(i);
            TXListItem* item = UsersList->AddItem();
            item->SetSubItem(0, account->Name);
            item->Data = account;
        }
    }
    // The window opens with no row selected, so the boxes start in their reset state and Edit is
    // disabled.
    UsersListSelectItem(nullptr, false);
}

void TMessageForm::RefreshLanguage()
{
    setWindowTitle(Q(Lg.Cap("yclrhdzmnytw")));
    GroupBox2->setTitle(Q(Lg.Cap("ycswklitnwkk")));
    UsersList->headerItem()->setText(1, Q(Lg.Cap("ycyzfgbcfbmv")));
    GroupBox1->setTitle(Q(Lg.Cap("ycwosgcitrso")));
    AutoReplyLabel->setText(Q(Lg.Txt("ytuylvtwfybg")));
    AutoLabel->setText(Q(Lg.Txt("ytcblqhkcydu")));
    AggressiveLabel->setText(Q(Lg.Txt("ytlpsiodudvw")));
    NormalLabel->setText(Q(Lg.Txt("ytkpiygxebfk")));
    ShangrilaLabel->setText(Q(Lg.Txt("ytkjcjiuinmx")));
    ManualLabel->setText(Q(Lg.Txt("ytaaqnnhgigp")));
    EditBtn->setText(Q(Lg.Cap("yctcinffrctr")));
    OKBtn->setText(Q(Lg.Cap("ycyverzwuhlz")));
}

TqbAccountItem* TMessageForm::SelectedAccount() const
{
    TXListItem* item = UsersList->Selected();
    // The static_cast relies on the constructor having set every row's Data to a TqbAccountItem.
    return item ? static_cast<TqbAccountItem*>(item->Data) : nullptr;
}

TAutoReplyBoxes TMessageForm::boxes() const
{
    TAutoReplyBoxes b;
    b.AutoReply = AutoReplyChk->isChecked();
    b.Auto = AutoChk->isChecked();
    b.Aggressive = AggressiveChk->isChecked();
    b.Normal = NormalChk->isChecked();
    b.Shangrila = ShangrilaChk->isChecked();
    b.Manual = ManualChk->isChecked();
    return b;
}

void TMessageForm::showBoxes(const TAutoReplyBoxes& b)
{
    AutoReplyChk->setChecked(b.AutoReply);
    AutoChk->setChecked(b.Auto);
    AggressiveChk->setChecked(b.Aggressive);
    NormalChk->setChecked(b.Normal);
    ShangrilaChk->setChecked(b.Shangrila);
    ManualChk->setChecked(b.Manual);
}

void TMessageForm::showEnabled(const TAutoReplyEnabled& e)
{
    // Each enabled flag is paired with its box and its label, so both grey out together.
    const std::array<std::pair<bool, std::pair<QCheckBox*, QLabel*>>, 6> rows{{
        {e.AutoReply, {AutoReplyChk, AutoReplyLabel}},
        {e.Auto, {AutoChk, AutoLabel}},
        {e.Aggressive, {AggressiveChk, AggressiveLabel}},
        {e.Normal, {NormalChk, NormalLabel}},
        {e.Shangrila, {ShangrilaChk, ShangrilaLabel}},
        {e.Manual, {ManualChk, ManualLabel}},
    }};
    for (const auto& [on, controls] : rows) {
        controls.first->setEnabled(on);
        controls.second->setEnabled(on);
    }
}

void TMessageForm::ResetChecks()
{
    showBoxes(TAutoReplyBoxes{});
    showEnabled(TAutoReplyEnabled{});
    EditBtn->setEnabled(false);
}

void TMessageForm::UsersListSelectItem(TXListItem* item, bool selected)
{
    // The handlers return early while this is false, so nothing is stored while another account's
    // boxes are being shown.
    boxesReady_ = false;
    auto* account = item ? static_cast<TqbAccountItem*>(item->Data) : nullptr;
    // A row must be both selected and carry an account; otherwise every box is reset.
    if (selected && account) {
        const TAutoReplyBoxes b = AutoReplyBoxes(*account);
        showBoxes(b);
        showEnabled(AutoReplyEnabledStates(b));
        EditBtn->setEnabled(true);
    } else {
        ResetChecks();
    }
    boxesReady_ = true;
}

void TMessageForm::storeBoxes()
{
    // With no account selected, nothing is written and AccountsModified is left as it was.
    TqbAccountItem* account = SelectedAccount();
    if (!account) return;
    StoreAutoReplyBoxes(boxes(), *account);
    AccountsModified = true;
}

void TMessageForm::AutoReplyChkClick()
{
    if (!boxesReady_) return;
    // AutoReplySwitchClicked may change other boxes in b, so the whole set is shown again and all
    // six enabled states are recomputed.
    TAutoReplyBoxes b = boxes();
    AutoReplySwitchClicked(b);
    showBoxes(b);
    showEnabled(AutoReplyEnabledStates(b));
    TqbAccountItem* account = SelectedAccount();
    // Without a selected account the new state is only shown, never stored.
    if (!account) return;
    storeBoxes();
    // AutoReplyNeedsSenderData reads the account itself, so it has to run after storeBoxes has
    // written the new boxes.
    if (AutoReplyNeedsSenderData(*account))
        XMessageDialog(Lg.Msg("ymxxubuqesqu"), Lg.Cap("ycuczlxbovcc"), miWarning, 0, MsgButtonsOK);
}

void TMessageForm::AutoChkClick()
{
    if (!boxesReady_) return;
    TAutoReplyBoxes b = boxes();
    AutoReplyAutoClicked(b);
    showBoxes(b);
    const TAutoReplyEnabled e = AutoReplyEnabledStates(b);
    // Only the three reason rows change their enabled state here; the AutoReply, Auto and Manual
    // rows stay as they were.
    for (const auto& [on, box, label] : {std::tuple{e.Aggressive, AggressiveChk, AggressiveLabel},
                                         std::tuple{e.Normal, NormalChk, NormalLabel},
                                         std::tuple{e.Shangrila, ShangrilaChk, ShangrilaLabel}}) {
        box->setEnabled(on);
        label->setEnabled(on);
    }
    storeBoxes();
}

void TMessageForm::reasonClicked()
{
    // A reason box changes no other box, so its state is stored as clicked.
    if (!boxesReady_) return;
    storeBoxes();
}

void TMessageForm::EditBtnClick()
{
    TqbAccountItem* account = SelectedAccount();
    if (!account) return;
    // The editor is owned here and destroyed on every return path.
    std::unique_ptr<TEditMsgForm> editor(TXForm::Create<TEditMsgForm>(this));
    editor->RE->clear();
    editor->RE->LoadFromString(account->CustomMessage);
    // On Cancel, the account's message and AccountsModified stay unchanged.
    if (editor->exec() != QDialog::Accepted) return;
    account->CustomMessage = editor->RE->SaveToString();
    AccountsModified = true;
}

// This saves when needed and never refuses the close.
void TMessageForm::FormCloseQuery() { SaveAccountsIfModified(); }

void TMessageForm::done(int result)
{
    // The save runs only while the window is still visible when done is called.
    if (isVisible()) FormCloseQuery();
    TXForm::done(result);
}
