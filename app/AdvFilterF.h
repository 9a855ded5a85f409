// TAdvFilterForm: the complex filter editor. The user names the filter, chooses whether any
// rule or all rules must hold, fills term lists for six header fields, the whole header and
// the body (Is, Contains and Does not contain pages, each Contains list with its and/or
// choice), a size limit and the body lines to search. The window only moves values between
// its controls and a TqbAdvFilterState; the rule graph is made by app/qbAdvFilterState.
//
// The edited filter is a reference that forgets the filter when it is freed (EditedFilter is
// then null and OK builds nothing). The import and export of term lists go through the two
// routines in ImportTerms and ExportTerms: by default the main window's file dialogs
// (app/qbTermDialogs.h).
// GUI thread; nothing fails.
#pragma once

#include <QIcon>

#include <array>
#include <functional>

#include "foundation/XComponent.h"
#include "foundation/gui/XForm.h"

// The header names no test values: foundation's graphics enumerations share a name with them.
struct TqbAdvFilterState;
class TKvXSkinTFilterBase;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TAdvTermList;
class TKvXSkinTCustomFilterBase;
class TStrings;
class TXNotebook;

class TAdvFilterForm : public TXForm, private TFreeListener {
    Q_OBJECT
public:
    explicit TAdvFilterForm(QWidget* parent = nullptr);
    ~TAdvFilterForm() override;

    // --- Controls ---
    QGroupBox* spSkinGroupBox2 = nullptr;  // the filter
    QLabel* MinLabel = nullptr;
    QLineEdit* FilterNameEdit = nullptr;
    QLabel* spSkinStdLabel2 = nullptr;
    QComboBox* RulesBox = nullptr;
    QGroupBox* RulesPanel = nullptr;
    QTabWidget* Tabs = nullptr;
    // The tabs: SenderNameTab .. BodyTab (the eight groups of lists), then SizeTab.
    std::array<QWidget*, 9> TabPages{};
    std::array<TXNotebook*, 8> Notebooks{};
    std::array<TAdvTermList*, 22> Lists{};
    std::array<QComboBox*, 22> AndOrBoxes{};  // null for the Is lists
    // The buttons of each group's tab.
    std::array<QPushButton*, 8> AddBtns{}, ImportBtns{}, RemoveBtns{}, ClearBtns{}, ExportBtns{};
    QLabel* spSkinStdLabel4 = nullptr;
    QCheckBox* BodyChk = nullptr;
    QSpinBox* LinesUpDown = nullptr;  // with its edit, BodyLinesEdit
    QLabel* spSkinStdLabel3 = nullptr;
    QComboBox* SizeBox = nullptr;
    QSpinBox* KbUpDown = nullptr;  // with its edit, KBEdit
    QGroupBox* spSkinGroupBox1 = nullptr;  // options
    QCheckBox* DoubleChk = nullptr;
    QCheckBox* AlwaysDeleteChk = nullptr;
    QPushButton* ViewDescriptionBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // The filter the editor works on; not owned, forgotten when it is freed.
    TKvXSkinTCustomFilterBase* EditedFilter() const { return edited_; }
    void SetEditedFilter(TKvXSkinTCustomFilterBase* filter);

    // The controls as a state, and the reverse.
    TqbAdvFilterState State() const;
    void SetState(const TqbAdvFilterState& state);

    // Fills the editor from the edited filter (cleared when there is none).
    void LoadFilter();
    // Writes the editor's state into f.
    void BuildFilter(TKvXSkinTCustomFilterBase& f) const;
    // Every control to its reset value, the first tab and the first pages shown.
    void ClearEditor();
    // Sets f's description (the switches and rules it holds).
    static void BuildDescription(TKvXSkinTFilterBase& f);

    void RefreshLanguage() override;

    // Handlers.
    void OKBtnClick();
    void CloseBtnClick() { reject(); }
    void ViewDescriptionBtnClick();
    void AddBtnClick(int group);
    void RemoveBtnClick(int group);
    void ClearBtnClick(int group);
    void ImportBtnClick(int group);
    void ExportBtnClick(int group);

    // The list on the current page of a group's tab.
    TAdvTermList* CurrentList(int group) const;
    int CurrentListIndex(int group) const;

    // (splitWords, list): fills list from a file the user picks; (list): writes list to one.
    std::function<void(bool splitWords, TStrings& list)> ImportTerms;
    std::function<void(const TStrings& list)> ExportTerms;

    // The description window while it is shown (for tests); null otherwise.
    QWidget* DescriptionWindow() const { return description_; }

private:
    void ComponentFreed(TComponent* component) override;
    QWidget* buildGroupTab(int group);
    QWidget* buildSizeTab();
    void endEdits();
    void loadMarkImages();

    TKvXSkinTCustomFilterBase* edited_ = nullptr;
    QWidget* description_ = nullptr;
    QIcon orMark_;
    QIcon andMark_;
};
