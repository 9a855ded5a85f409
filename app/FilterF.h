// "Prebuilt Filters Settings": the filters of the "*.flt" files of the program folder, each
// switched on or off by its check mark, and the two switches of the selected filter. The
// check marks are the prebuilt part of the filter windows' marks (TqbPrebuiltMarks); the
// form registers itself for LoadFilterSets and SaveFilterSets while it exists. Created once
// and kept for the program's life; shown modally.
//
// Names and descriptions of the filter files are shown as plain text only. GUI thread. A
// failed save of the filter base asks the user (SaveFiltersAsking).
#pragma once

#include "app/qbFilterSets.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class TKvRichEditOLE;
class TXCustomListView;
class TXListItem;
class TqbFilters;

class TFilterForm : public TXForm, public TqbPrebuiltMarks {
    Q_OBJECT
public:
    explicit TFilterForm(TqbFilters& filters, QWidget* parent = nullptr);
    ~TFilterForm() override;

    QPushButton* OKBtn = nullptr;
    QGroupBox* spSkinGroupBox1 = nullptr;
    TXCustomListView* FilterList = nullptr;
    QPushButton* AddFilterBtn = nullptr;
    QGroupBox* spSkinGroupBox2 = nullptr;
    QCheckBox* DoubleChk = nullptr;
    QCheckBox* AlwaysDeleteChk = nullptr;
    TKvRichEditOLE* DescriptionMemo = nullptr;

    // Stored settings -> marks and active set, and back (see qbFilterSets.h).
    void LoadFilterSets();
    bool SaveFilterSets();

    // TqbPrebuiltMarks: the rows of FilterList.
    void FillPrebuilt(const std::vector<TKvXSkinTFilterBase*>& filters) override;
    int PrebuiltCount() const override;
    TKvXSkinTFilterBase* PrebuiltFilter(int index) const override;
    bool PrebuiltTicked(int index) const override;
    void SetPrebuiltTicked(int index, bool ticked) override;

    // Appends a row for filter (which recomputes its body need first).
    void AddFilterItem(TKvXSkinTFilterBase* filter);
    // Empties the description and unticks and disables both switches.
    void ClearSelection();
    // The panel shows item's filter when selected, else nothing.
    void FilterListSelectItem(TXListItem* item, bool selected);
    // A switch was clicked: a changed filter is saved (not while the panel is being filled).
    void CheckChange();
    void OKBtnClick();
    // Opens the page that offers new filter files.
    void AddFilterBtnClick();
    void RefreshLanguage() override;

    // False while the panel is being filled.
    bool PanelReady() const { return panelReady_; }

protected:
    // A tick of a row's box, by the mouse or by Space, selects the row first: the panel shows
    // the filter that was ticked.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKvXSkinTFilterBase* selectedFilter() const;

    TqbFilters& filters_;
    bool panelReady_ = false;
};
