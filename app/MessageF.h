// "Auto Reply": per account, whether replies go out and to the senders of which deletions,
// and the account's own message (edited in TEditMsgForm). The boxes show the selected
// account; a user's click on a box writes into that account at once and marks the accounts
// for saving; closing the window saves them. The accounts are listed as they are when the
// window is made. Made for one showing. GUI thread.
#pragma once

#include <array>

#include "app/qbAutoReplyEdit.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TXCustomListView;
class TXListItem;
class TqbAccountItem;

class TMessageForm : public TXForm {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    QPushButton* OKBtn = nullptr;  // "Close"
    QGroupBox* GroupBox2 = nullptr;  // "List of E-Mail Accounts"
    TXCustomListView* UsersList = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "Auto Reply Settings for This Account"
    QCheckBox* AutoReplyChk = nullptr;
    QCheckBox* AutoChk = nullptr;
    QCheckBox* AggressiveChk = nullptr;
    QCheckBox* NormalChk = nullptr;
    QCheckBox* ShangrilaChk = nullptr;
    QCheckBox* ManualChk = nullptr;
    QLabel* AutoReplyLabel = nullptr;
    QLabel* AutoLabel = nullptr;
    QLabel* AggressiveLabel = nullptr;
    QLabel* NormalLabel = nullptr;
    QLabel* ShangrilaLabel = nullptr;
    QLabel* ManualLabel = nullptr;
    QPushButton* EditBtn = nullptr;

    // The account of the selected row; nullptr when none is selected.
    TqbAccountItem* SelectedAccount() const;

    void RefreshLanguage() override;
    void UsersListSelectItem(TXListItem* item, bool selected);
    void ResetChecks();
    void AutoReplyChkClick();
    void AutoChkClick();
    void AggressiveChkClick() { reasonClicked(); }
    void NormalChkClick() { reasonClicked(); }
    void ShangrilaChkClick() { reasonClicked(); }
    void ManualChkClick() { reasonClicked(); }
    void EditBtnClick();
    void OKBtnClick() { close(); }
    // Saves the accounts when changed; closing is always allowed.
    void FormCloseQuery();

    void done(int result) override;

private:
    TAutoReplyBoxes boxes() const;
    void showBoxes(const TAutoReplyBoxes& b);
    void showEnabled(const TAutoReplyEnabled& e);
    void storeBoxes();
    void reasonClicked();
    bool boxesReady_ = false;  // the boxes show the selected account
};
