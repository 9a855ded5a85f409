// "Auto Accept Friends": the auto-accept passwords. A message whose subject holds one of them
// counts as coming from a friend. OK takes the list (trimmed, blanks dropped, sorted, each
// once) into the filter settings and writes the filter base at once; when that fails the
// user is told and the filter base stays marked for the next save. Cancel stores nothing.
// The main window fills WordList before showing it (FriendPasswordEntries). The list is the
// term editors' TTermListView (app/EditFilterF.h). Made once and
// reused. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QGroupBox;
class QKeyEvent;
class QPushButton;
class TKvRichEditOLE;
class TTermListView;

class TFrPasswordForm : public TXForm {
    Q_OBJECT
public:
    explicit TFrPasswordForm(QWidget* parent = nullptr);

    QGroupBox* EditGroupBox = nullptr;  // "Auto Accept Passwords"
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    TTermListView* WordList = nullptr;
    QPushButton* spSkinButton1 = nullptr;  // "Auto Reply Options"
    QGroupBox* DescriptionGroupBox = nullptr;  // "Tips"
    TKvRichEditOLE* DescriptionMemo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void RefreshLanguage() override;
    void OKBtnClick();
    void CloseBtnClick() { reject(); }
    void AddBtnClick();
    void RemoveBtnClick();
    void ClearBtnClick();
    // The list's click and keys, as in the term editors (TTermListView::ClickAdds, EditKey).
    void WordListClick();
    bool WordListKeyDown(QKeyEvent* event);
    void spSkinButton1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
