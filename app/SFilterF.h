// "Simple Filters": the nine built-in spam tests switched on and off (the simple marks of the
// active set; they take effect through SaveFilterSets), the large-message limit, and the
// "Edit Terms" buttons of the six tests with term lists, which open the two-page term editor
// on the test's normal and aggressive filters. The form registers itself as the simple marks
// while it exists. Made once and reused; shown modally. GUI thread.
#pragma once

#include <array>
#include <functional>

#include "app/qbFilterSets.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TEditFilterForm;
class TKvXSkinTFilterBase;
class TqbFilterIni;
class TqbFilters;

// The up-down buttons of an edit that holds a number: each step reads the edit's number
// (the last position when it holds none), moves it by one within Min..Max and writes it back.
class TKBUpDown : public QWidget {
    Q_OBJECT
public:
    TKBUpDown(QLineEdit* associate, int min, int max, QWidget* parent = nullptr);
    int Position() const { return position_; }
    // Writes the position into the edit (a change of its text fires its change handler).
    void SetPosition(int position);
    void Step(int delta);
    QToolButton* UpBtn = nullptr;
    QToolButton* DownBtn = nullptr;

private:
    QLineEdit* associate_;
    int min_, max_;
    int position_;
};

class TSimpleFilterForm : public TXForm, public TqbSimpleMarks {
    Q_OBJECT
public:
    // editor: the term editor the "Edit Terms" buttons open (not owned).
    TSimpleFilterForm(TqbFilters& filters, TEditFilterForm& editor, QWidget* parent = nullptr);
    ~TSimpleFilterForm() override;

    QPushButton* OKBtn = nullptr;
    QGroupBox* spSkinGroupBox1 = nullptr;
    QCheckBox *SpFromIsChk, *SpFromCoChk, *SpFromEChk, *SpEmailIsChk, *SpEmailCoChk, *SpEmailEChk;
    QCheckBox *SpSubjectIsChk, *SpSubjectCoChk, *SpSubjectEChk;
    QPushButton *SpSubjectCoBtn, *SpSubjectIsBtn, *SpEmailCoBtn, *SpEmailIsBtn, *SpFromCoBtn, *SpFromIsBtn;
    QPushButton* WordListBuilderBtn = nullptr;
    QCheckBox* LargeChk = nullptr;
    QLineEdit* KBEdit = nullptr;
    QLabel* KBLabel = nullptr;
    TKBUpDown* KbUpDown = nullptr;

    // The box of each row of SimpleFilterRows.
    QCheckBox* Box(int row) const { return boxes_.at(static_cast<size_t>(row)); }
    // TqbSimpleMarks: setting a box fires no handler.
    bool SimpleTicked(int row) const override;
    void SetSimpleTicked(int row, bool ticked) override;

    // What the settings loader sets: LargeChk from DeleteSize50, the up-down position from
    // DeleteSizeKB.
    void LoadSizeSettings(const TqbFilterIni& ini);

    // The main window's Word List Builder command.
    std::function<void()> OnWordListBuilder;

    void OKBtnClick();
    void EditBtnClick(QObject* sender);
    // The pair of the sender's row of the "Edit Terms" table; any other sender clears it.
    void SelectFilterPair(QObject* sender);
    void ShowTermEditor();
    void WordListBuilderBtnClick();
    void LargeChkClick();
    void KBEditChange();
    void RefreshLanguage() override;

    TKvXSkinTFilterBase* NormalFilter() const { return normal_; }
    TKvXSkinTFilterBase* AggressiveFilter() const { return aggressive_; }

private:
    TqbFilters& filters_;
    TEditFilterForm& editor_;
    std::array<QCheckBox*, qbSimpleFilterCount> boxes_{};
    TKvXSkinTFilterBase* normal_ = nullptr;
    TKvXSkinTFilterBase* aggressive_ = nullptr;
};
