// "Friendly Content": the six built-in friendly tests switched on and off (stored in
// FrFilters, made active in ActiveFriendFilters by LoadFilters and SaveFilters), and their
// "Edit Terms" buttons, which open the one-page term editor. Made once and reused; shown
// modally. GUI thread. A failed save asks the user (SaveFiltersAsking).
#pragma once

#include <array>

#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class TFrEditFilterForm;
class TqbFilters;

// One friendly test: its built-in friend filter (index) and whether Import takes addresses.
struct TqbFriendlyRow {
    const char* CheckBoxName;
    int Friend;
    bool ImportAddresses;
};
inline constexpr int qbFriendlyCount = 6;
inline constexpr std::array<TqbFriendlyRow, qbFriendlyCount> FriendlyRows{{
    {"FrFromIsChk", 0, false},
    {"FrFromCoChk", 1, false},
    {"FrEmailIsChk", 2, true},
    {"FrEmailCoChk", 3, false},
    {"FrSubjectIsChk", 4, false},
    {"FrSubjectCoChk", 5, false},
}};

class TFriendlyFilterForm : public TXForm {
    Q_OBJECT
public:
    TFriendlyFilterForm(TqbFilters& filters, TFrEditFilterForm& editor, QWidget* parent = nullptr);

    QPushButton* OKBtn = nullptr;
    QGroupBox* spSkinGroupBox1 = nullptr;
    QCheckBox *FrFromIsChk, *FrFromCoChk, *FrEmailIsChk, *FrEmailCoChk, *FrSubjectIsChk, *FrSubjectCoChk;
    QPushButton *FrFromIsBtn, *FrFromCoBtn, *FrEmailIsBtn, *FrEmailCoBtn, *FrSubjectIsBtn, *FrSubjectCoBtn;

    QCheckBox* Box(int row) const { return boxes_.at(static_cast<size_t>(row)); }
    QPushButton* EditButton(int row) const { return buttons_.at(static_cast<size_t>(row)); }

    // FrFilters -> boxes and ActiveFriendFilters.
    void LoadFilters();
    // Boxes -> ActiveFriendFilters, and FrFilters when it changes; then the save routine.
    void SaveFilters();
    void OKBtnClick();
    void EditBtnClick(QObject* sender);
    void RefreshLanguage() override;

private:
    TqbFilters& filters_;
    TFrEditFilterForm& editor_;
    std::array<QCheckBox*, qbFriendlyCount> boxes_{};
    std::array<QPushButton*, qbFriendlyCount> buttons_{};
};
