/*
 * Backs the "Configure E-Mail Accounts" dialog. The constructor builds a check-box list with one
 * row per account, and each row's Data points at its account. The Add, Edit, Copy and Delete
 * handlers change the accounts and the rows together, with the one reused account editor for Add
 * and Edit. The check marks stay only in the list until the dialog closes. Then FormCloseQuery
 * copies them into each account's Active flag and saves when anything changed.
 */
#include "app/UsersF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ConfigureF.h"
#include "app/qbImages.h"
#include "app/qbAccountEdit.h"
#include "app/qbIni.h"
#include "app/qbMainWindow.h"
#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "ui/XImageList.h"
#include "ui/XListView.h"

namespace {

// Turns a Win1252 string, as the language captions give it, into a QString.
QString Q(const std::string& s) { return Win1252ToQString(s); }

// Language keys of the five text column titles, in the order showRow fills subitems 0 to 4. Column
// 0, holding the check box and mode image, has no title.
constexpr const char* ColumnKeys[] = {"ycyzfgbcfbmv", "yckmedynavds", "ycudejvfhxej", "ycfpdhxhzomh", "ycvuqizraxac"};

}  // namespace

TUsersForm::TUsersForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    spSkinGroupBox1 = new QGroupBox(this);
    auto* inner = new QVBoxLayout(spSkinGroupBox1);
    auto* panel = new QHBoxLayout;
    AddBtn = new QPushButton(spSkinGroupBox1);
    EditBtn = new QPushButton(spSkinGroupBox1);
    DeleteBtn = new QPushButton(spSkinGroupBox1);
    CopyBtn = new QPushButton(spSkinGroupBox1);
    for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn, CopyBtn}) panel->addWidget(b);
    panel->addStretch(1);
    inner->addLayout(panel);
    UsersList = new TXCustomListView(spSkinGroupBox1);
    UsersList->SetCheckBoxes(true);
    UsersList->setSelectionMode(QAbstractItemView::SingleSelection);
    UsersList->setSelectionBehavior(QAbstractItemView::SelectRows);
    UsersList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Untitled column 0 is only wide enough for the check box and the 16 x 16 mode square.
    UsersList->AddColumn("", 46);
    for (const char* key : ColumnKeys) UsersList->AddColumn(Lg.Cap(key), 110);
    FitWidthToColumns(*UsersList);
    // Room beside the columns goes to the texts that are cut (a long account name), and
    // where that is not enough, the room columns with short texts do not use.
    UsersList->SetRoomToCutColumns(true);
    UsersList->SetRoomFromRoomyColumns(true);
    // The mode squares; the main window may hand its own list instead (SetSmallImages).
    auto* modeImages = new TImageList(this, 16, 16);
    AddModeImages(*modeImages);
    UsersList->SetSmallImages(modeImages);
    // A tick changed by the user recolours its row at once; the account's Active flag is not
    // touched until the dialog closes.
    UsersList->OnItemChecked = [this](TXCustomListView*, TXListItem* item) { colourRow(item); };
    inner->addWidget(UsersList);
    outer->addWidget(spSkinGroupBox1);
    AddButtonRow(*outer, this, {&CloseBtn});
    resize(640, 320);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(UsersList, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
    // Made once here and reused by Add and Edit; the handlers reset NameScope, EditedAccount and
    // the values before each showing.
    ConfigureForm = TXForm::Create<TConfigureForm>(this);
}

void TUsersForm::RefreshLanguage()
{
    setWindowTitle(Q(Lg.Cap("yczeyohvvdmu")));
    spSkinGroupBox1->setTitle(Q(Lg.Cap("ycswklitnwkk")));
    for (int i = 0; i < static_cast<int>(std::size(ColumnKeys)); ++i)
        UsersList->headerItem()->setText(i + 1, Q(Lg.Cap(ColumnKeys[i])));
    AddBtn->setText(Q(Lg.Cap("ycxbdqvxtdyf")));
    EditBtn->setText(Q(Lg.Cap("ycoqhmlojkix")));
    DeleteBtn->setText(Q(Lg.Cap("ycooicumubky")));
    CopyBtn->setText(Q(Lg.Cap("ycljsjibkxcz")));
    CloseBtn->setText(Q(Lg.Cap("ycyverzwuhlz")));
}

TqbAccountItem* TUsersForm::RowAccount(const TXListItem* item) const
{
    // Data is set only by addRow, so a row's Data is always an account pointer or nothing.
    return item ? static_cast<TqbAccountItem*>(item->Data) : nullptr;
}

void TUsersForm::showRow(TXListItem* item, const TqbAccountItem& a)
{
    item->SetCaption("");
    item->SetSubItem(0, a.Name);
    item->SetSubItem(1, a.UserName);
    item->SetSubItem(2, a.EMail);
    item->SetSubItem(3, a.POP3Server);
    item->SetSubItem(4, a.SMTPServer);
    // The image index is the filtering mode plus one, the same shift AccountValues uses for
    // ModeIndex; for example, mode 2 shows image 3.
    item->SetImageIndex(static_cast<int>(a.FilteringMode) + 1);
}

TXListItem* TUsersForm::addRow(TqbAccountItem* account)
{
    TXListItem* item = UsersList->AddItem();
    item->Data = account;
    showRow(item, *account);
    return item;
}

void TUsersForm::colourRow(TXListItem* item)
{
    // Calls made while ColourRowByTick is already running, such as one coming back through
    // OnItemChecked, return at once instead of recursing.
    if (colouring_ || !item) return;
    colouring_ = true;
    ColourRowByTick(item);
    colouring_ = false;
}

void TUsersForm::FillList()
{
    UsersList->ClearItems();
    // With no accounts set, the list is left empty.
    if (!Accounts) return;
    for (int i = 0; i < Accounts->Items()->Count(); ++i) {
        TqbAccountItem* account = Accounts->Items()->GetItem(i);
        TXListItem* item = addRow(account);
        item->SetChecked(account->Active);
        colourRow(item);
    }
}

void TUsersForm::AddBtnClick()
{
    if (!Accounts) return;
    ConfigureForm->NameScope = Accounts->Items();
    // With no edited account, the editor's name check compares against every account in NameScope.
    ConfigureForm->EditedAccount = nullptr;
    ConfigureForm->SetValues(NewAccountValues());
    // Cancelling adds nothing; the account is created only after the editor is accepted.
    if (ConfigureForm->exec() != QDialog::Accepted) return;
    TqbAccountItem* account = Accounts->Items()->Add();
    StoreAccountValues(ConfigureForm->Values(), *account);
    // The reply text starts as the language's default one; the auto-reply window edits it.
    account->CustomMessage = AutoReplyMessage;
    TXListItem* item = addRow(account);
    // The new row starts ticked; the account's Active flag takes the tick only in FormCloseQuery.
    item->SetChecked(true);
    colourRow(item);
    AccountsModified = true;
}

void TUsersForm::EditBtnClick()
{
    TXListItem* item = UsersList->Selected();
    TqbAccountItem* account = RowAccount(item);
    if (!account || !Accounts) return;
    ConfigureForm->NameScope = Accounts->Items();
    // Passing the account itself lets it keep its own name without counting as a name clash.
    ConfigureForm->EditedAccount = account;
    ConfigureForm->SetValues(AccountValues(*account));
    if (ConfigureForm->exec() != QDialog::Accepted) return;
    StoreAccountValues(ConfigureForm->Values(), *account);
    // Only the texts and mode image are redrawn; the row's tick is left as it was.
    showRow(item, *account);
    AccountsModified = true;
}

void TUsersForm::CopyBtnClick()
{
    TqbAccountItem* source = RowAccount(UsersList->Selected());
    if (!source || !Accounts) return;
    // CopyAccount gives the copy a name not yet used by the accounts.
    TqbAccountItem* copy = CopyAccount(*Accounts->Items(), *source);
    TXListItem* item = addRow(copy);
    item->SetChecked(true);
    colourRow(item);
    AccountsModified = true;
}

void TUsersForm::DeleteBtnClick()
{
    TXListItem* item = UsersList->Selected();
    TqbAccountItem* account = RowAccount(item);
    if (!account || !Accounts) return;
    if (XMessageDialog(Lg.Msg("ymbvlhmsbfid"), Lg.Cap("ycwspgffdqkv"), miQuestion, 0, MsgButtonsYesNo) != mrYes) return;
    // The row goes first so that no row points at the account after DeleteAccount frees it.
    UsersList->DeleteItem(item->Index());
    DeleteAccount(*Accounts, account, MainWindow());
    AccountsModified = true;
}

void TUsersForm::FormCloseQuery()
{
    for (int i = 0; i < UsersList->ItemCount(); ++i) {
        TXListItem* item = UsersList->Item(i);
        TqbAccountItem* account = RowAccount(item);
        // Only rows whose tick differs from the account mark the accounts as modified, so closing
        // without changes does not save.
        if (account && account->Active != item->Checked()) {
            account->Active = item->Checked();
            AccountsModified = true;
        }
    }
    SaveAccountsIfModified();
    // The main window's timer is set again from the stored AutoClean setting after the save.
    if (IQuellboxMainWindow* main = MainWindow()) main->SetAutoCleanTimer(main->Settings().AutoClean);
}

void TUsersForm::done(int result)
{
    // FormCloseQuery runs only when the dialog is still showing, so a done call on a hidden dialog
    // does not sync or save again.
    if (isVisible()) FormCloseQuery();
    TXForm::done(result);
}
