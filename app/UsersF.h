// "Configure E-Mail Accounts": the list of the accounts of Accounts with Add, Edit, Copy and
// Delete; each row's check mark switches its account on or off. Add and Copy change the
// accounts at once; closing the dialog (Close, Esc or the close box) takes the check marks
// into the accounts, saves them when changed and switches the minute timer back on by the
// AutoClean setting.
//
// FillList rebuilds the list from the accounts; the main window calls it when it refreshes
// its own account lists. The rows point at the accounts (not owned); Delete asks first and
// frees the account only after the main window has dropped every row of it.
// Made once with its account editor and reused. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QGroupBox;
class QPushButton;
class TConfigureForm;
class TXCustomListView;
class TXListItem;
class TqbAccountItem;

class TUsersForm : public TXForm {
    Q_OBJECT
public:
    explicit TUsersForm(QWidget* parent = nullptr);

    QGroupBox* spSkinGroupBox1 = nullptr;  // "List of E-Mail Accounts"
    QPushButton* AddBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    TXCustomListView* UsersList = nullptr;
    QPushButton* CloseBtn = nullptr;
    // The account editor (owned by this form).
    TConfigureForm* ConfigureForm = nullptr;

    // Empties the list and adds one row per account of Accounts, in order.
    void FillList();
    // The account of a row (nullptr for none).
    TqbAccountItem* RowAccount(const TXListItem* item) const;

    void RefreshLanguage() override;
    void AddBtnClick();
    void EditBtnClick();
    void CopyBtnClick();
    void DeleteBtnClick();
    void CloseBtnClick() { close(); }
    // The check marks into the accounts, the save, the minute timer.
    void FormCloseQuery();

    void done(int result) override;

private:
    TXListItem* addRow(TqbAccountItem* account);
    void showRow(TXListItem* item, const TqbAccountItem& account);
    void colourRow(TXListItem* item);
    bool colouring_ = false;
};
