// The term editors of the built-in word-list filters: TEditFilterForm edits a spam test's
// normal and aggressive lists on two pages, TFrEditFilterForm a friendly test's one list.
// The lists are filled from the filters each time the editor is shown; OK stores every
// caption that is not blank (sorted, each once) into the filters and saves the filter base,
// Cancel and the close box leave the filters as they were. Import and Export go through the
// main window's term routines (qbTermDialogs.h). Made once and reused; shown modally.
// GUI thread. A failed save asks the user (SaveFiltersAsking).
#pragma once

#include <vector>

#include "foundation/gui/XForm.h"
#include "ui/XListView.h"

class QGroupBox;
class QKeyEvent;
class QPushButton;
class QTabWidget;
class TKvXSkinTFilterBase;
class TStrings;

// The term list of a page: captions edited in place.
class TTermListView : public TXCustomListView {
    Q_OBJECT
public:
    explicit TTermListView(QWidget* parent = nullptr);
    // True while a caption is being edited.
    bool Editing() const;
    // Ends a caption edit in progress, keeping the typed text.
    void CommitEdit();
    // Appends an empty row, scrolls to it, selects it and starts editing it.
    void AddAndEdit();
    // Removes the selected row, if any.
    void RemoveSelected();
    // Asks whether to clear the list (Yes/No, Yes the default) and on Yes empties it.
    void ClearAsking();
    // A click into the list: with nothing selected it adds a row in edit.
    void ClickAdds();
    // The list's keys, only without Shift, Ctrl and Alt and while no caption is edited: Enter
    // edits the selected row or adds one; Down on the last row (or with nothing selected) adds
    // one. True when the key was used.
    bool EditKey(const QKeyEvent& event);
    // One row per string of terms, in order, added in one batch.
    void Fill(const TStrings& terms);
    std::vector<std::string> Captions() const;
};

// One page: its list and buttons (MoveBtn only on the pages of the two-page editor).
struct TTermPage {
    QWidget* Page = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QPushButton* MoveBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    TTermListView* WordList = nullptr;
};

// What both editors share. The handlers of a page's buttons pick the page by the sender.
class TTermEditorForm : public TXForm {
    Q_OBJECT
public:
    QPushButton* OKBtn = nullptr;
    QGroupBox* EditGroupBox = nullptr;
    QPushButton* CloseBtn = nullptr;
    // Import takes the e-mail address of every line.
    bool ImportAddresses = false;

    void OKBtnClick();
    void CloseBtnClick();
    void AddBtnClick(QObject* sender);
    void ImportBtnClick(QObject* sender);
    void ExportBtnClick(QObject* sender);
    void RemoveBtnClick(QObject* sender);
    void ClearBtnClick(QObject* sender);
    // The list's click and keys (TTermListView::ClickAdds, EditKey).
    void WordListClick(TTermListView* list) { list->ClickAdds(); }
    bool WordListKeyDown(TTermListView* list, QKeyEvent* event) { return list->EditKey(*event); }

    // Every caption of list that is not blank, stored into terms in one step (the terms stay
    // sorted and unique).
    static void StoreTerms(const TTermListView& list, TStrings& terms);

protected:
    explicit TTermEditorForm(QWidget* parent);
    // Builds the group box with the given pages inside (one page: no tabs) and OK/Cancel.
    void Build(int pageCount);
    TTermPage* PageOf(QObject* sender);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void RefreshPageTexts();
    // Stores the lists into the filters (OK).
    virtual void StoreLists() = 0;

    std::vector<TTermPage> pages_;
    QTabWidget* tabs_ = nullptr;
};

class TEditFilterForm : public TTermEditorForm {
    Q_OBJECT
public:
    explicit TEditFilterForm(QWidget* parent = nullptr);

    QTabWidget* spSkinPageControl1 = nullptr;
    QWidget* NormalTab = nullptr;
    QWidget* DeleteTab = nullptr;
    QPushButton *AddBtn, *ImportBtn, *RemoveBtn, *ClearBtn, *MoveBtn, *ExportBtn;
    QPushButton *dAddBtn, *dImportBtn, *dRemoveBtn, *dClearBtn, *dMoveBtn, *dExportBtn;
    TTermListView* WordList = nullptr;
    TTermListView* dWordList = nullptr;

    // The pair edited (not owned); nullptr: none.
    void SetFilters(TKvXSkinTFilterBase* normal, TKvXSkinTFilterBase* aggressive);
    TKvXSkinTFilterBase* NormalFilter() const { return normal_; }
    TKvXSkinTFilterBase* AggressiveFilter() const { return aggressive_; }
    // The selected row of the sender's page goes to the end of the other page.
    void MoveBtnClick(QObject* sender);
    void RefreshLanguage() override;

protected:
    void StoreLists() override;

private:
    TKvXSkinTFilterBase* normal_ = nullptr;
    TKvXSkinTFilterBase* aggressive_ = nullptr;
};

class TFrEditFilterForm : public TTermEditorForm {
    Q_OBJECT
public:
    explicit TFrEditFilterForm(QWidget* parent = nullptr);

    QPushButton *AddBtn, *ImportBtn, *RemoveBtn, *ClearBtn, *ExportBtn;
    TTermListView* WordList = nullptr;
    // The filter edited (not owned).
    TKvXSkinTFilterBase* EditedFilter = nullptr;
    void RefreshLanguage() override;

protected:
    void StoreLists() override;
};
