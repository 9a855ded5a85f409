// The Word List Builder (TWordListForm) and its list of ignored words (TIgnoreListForm). Both
// show one word per row; the user moves the selected words into the normal or the aggressive
// "Subject Contains" spam filter (AddWords, so the word leaves the sibling lists), into the
// ignored words (builder only), or removes them. Moves change the filter base in memory
// only; the builder saves it when it closes. The main window fills the builder's rows before
// each showing; "Show Ignored" refills the ignored-words window from IgnoredWords and writes
// its rows back when it closes. Both forms are made once and reused; shown modally.
// GUI thread. A failed save asks the user (SaveFiltersAsking).
#pragma once

#include <string>
#include <vector>

#include "foundation/gui/XForm.h"
#include "ui/KvXHelpDialog.h"

class QAction;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class TMenuButton;
class TStrings;
class TXCustomListView;
class TqbFilters;

// What the two windows share: the editable word rows, the move, delete and edit actions and
// their menus.
class TWordRowsForm : public TXForm {
    Q_OBJECT
public:
    QPushButton* CloseBtn = nullptr;
    QGroupBox* EditGroupBox = nullptr;
    TXCustomListView* WordList = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    TMenuButton* MoveBtn = nullptr;
    QAction* actMoveNormal = nullptr;
    QAction* actMoveAggressive = nullptr;
    QAction* actDelete = nullptr;
    QAction* actEdit = nullptr;
    QMenu* EditMenu = nullptr;
    QMenu* MoveMenu = nullptr;

    // The rows: replaced by one row per word, in order; the captions of all rows in order.
    void SetWords(const std::vector<std::string>& words);
    std::vector<std::string> Words() const;

    void actMoveNormalExecute();
    void actMoveAggressiveExecute();
    void actDeleteExecute();
    void actEditExecute();
    void DeleteBtnClick() { actDeleteExecute(); }
    void EditBtnClick() { actEditExecute(); }
    // The Delete key without Shift, Ctrl or Alt, while no caption is being edited, deletes.
    void WordListKeyUp(QKeyEvent* event);
    void CloseBtnClick();

protected:
    TWordRowsForm(TqbFilters& filters, QWidget* parent);
    // The controls of both windows; extra buttons go between Edit and Close.
    void Build(const std::vector<QPushButton*>& extraButtons);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The captions of the selected rows in list order whose text is not blank, unchanged;
    // then every selected row is deleted.
    std::vector<std::string> TakeSelected();
    // The texts shared by both windows.
    void RefreshRowTexts();

    TqbFilters& filters_;

private:
    void moveToSubjectFilter(bool aggressive);
};

class TIgnoreListForm : public TWordRowsForm {
    Q_OBJECT
public:
    explicit TIgnoreListForm(TqbFilters& filters, QWidget* parent = nullptr);
    void RefreshLanguage() override;
};

class TWordListForm : public TWordRowsForm {
    Q_OBJECT
public:
    // ignoreList: the ignored-words window "Show Ignored" uses (not owned).
    TWordListForm(TqbFilters& filters, TIgnoreListForm& ignoreList, QWidget* parent = nullptr);

    QPushButton* IgnoredBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QAction* actMoveIgnored = nullptr;

    // The help window of the builder's help page (500 x 408, no options).
    TKvXHelpDialog HelpDlg;

    void actMoveIgnoredExecute();
    void IgnoredBtnClick();
    // Loads the rich text of the language item "wlhelp" into HelpDlg and shows it.
    void HelpBtnClick();
    // Closing saves the filter base; closing is always allowed.
    void FormCloseQuery();
    void RefreshLanguage() override;

    void done(int result) override;

private:
    TIgnoreListForm& ignoreList_;
};
