// TAdvancedFilterForm ("Complex Filters"): the user's complex filters (CustomFilters of the
// global filter base Filters), one row each with a check mark. A ticked row is a filter the
// user has switched on: the marks are what CollectActiveFilters reads (this form is the
// complex-marks interface of app/qbFilterSets.h), and FilterActive follows them when the
// window is closed, which also saves the filter base. Create, Edit and Delete change
// CustomFilters at once; the two switches of the selected filter apply at once.
//
// Rows refer to their filters without owning them and drop by themselves when a filter is
// freed. The window has no close box: Esc and a close request of the window system act as
// its Close button.
//
// CreateAdvancedFilter is the create command shared by the main window and the Mark Message
// window. GUI thread; a failed save is asked about by the save routine (SaveFiltersAsking).
#pragma once

#include "app/qbFilterSets.h"
#include "foundation/XComponent.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QWidget;
class TAdvFilterForm;
class TKvRichEditOLE;
class TKvXSkinTCustomFilterBase;
class TXCustomListView;
class TXListItem;
class TqbFilters;

class TAdvancedFilterForm : public TXForm, public TqbComplexMarks, private TFreeListener {
    Q_OBJECT
public:
    // editor: the complex filter editor the buttons open (not owned).
    explicit TAdvancedFilterForm(TAdvFilterForm* editor, QWidget* parent = nullptr);
    ~TAdvancedFilterForm() override;

    QPushButton* OKBtn = nullptr;  // "Close"
    QGroupBox* spSkinGroupBox1 = nullptr;
    QWidget* ToolPanel = nullptr;
    QPushButton* CreateNewBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    TXCustomListView* FilterList = nullptr;
    QGroupBox* spSkinGroupBox2 = nullptr;
    QCheckBox* DoubleChk = nullptr;
    QCheckBox* AlwaysDeleteChk = nullptr;
    TKvRichEditOLE* DescriptionMemo = nullptr;

    TAdvFilterForm* Editor() const { return editor_; }
    // LoadFilterSets on the global filter base over the registered filter windows (this
    // list registers itself as the complex marks while it exists).
    void ReloadFilterSets();

    // A row for the filter, ticked by its FilterActive.
    void AddFilterItem(TKvXSkinTCustomFilterBase* filter);
    // Empties the list, adds a row for every complex filter of filters in order, selects none.
    void FillList(TqbFilters& filters);
    TKvXSkinTCustomFilterBase* RowFilter(int index) const;
    // The row of a filter; -1 when none.
    int RowOf(const TKvXSkinTCustomFilterBase* filter) const;

    void ClearSelection();
    void FilterListSelectItem(TXListItem* item, bool selected);

    void RefreshLanguage() override;
    void OKBtnClick();
    void CreateNewBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void CheckChange();

    // TqbComplexMarks
    int ComplexCount() const override;
    TKvXSkinTFilterBase* ComplexFilter(int index) const override;
    bool ComplexTicked(int index) const override;

    // Esc and the window system's close act as Close.
    void reject() override;

private:
    void ComponentFreed(TComponent* component) override;
    void dropRow(int index);
    TXListItem* selectedItem() const;

    TAdvFilterForm* editor_;
    bool PanelReady = false;
};

// The create command: a new complex filter (switched on) is edited in a cleared editor.
// Cancel frees it; OK appends it to the custom filters of Filters, saves the filter base,
// gives it a row in list (when given) and reloads the filter sets. Returns the new filter,
// or nullptr when it was cancelled.
TKvXSkinTCustomFilterBase* CreateAdvancedFilter(TAdvFilterForm& editor, TAdvancedFilterForm* list);
