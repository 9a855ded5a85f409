// TMarkForm ("Mark Message"): the dialog in which the user turns one message into filter
// terms when marking it as spam or as friendly: the sender name, the sender address and the
// subject, each with "is" or "contains", the subject's phrases ("contains" opens the phrase
// view), and for spam the choice between the built-in lists (normal or, "Delete without
// confirmation", aggressive) and one of the user's complex filters.
//
// The main window's learning part prepares it before each showing (SetMarkAsSpam, the
// captions, FillFilterBox, SetChoices), shows it modally and reads Choices() after OK. The
// layout follows the boxes, whoever sets them: the phrase view replaces the subject row, the
// complex group shows while its box is ticked (spam only) and hides the aggressive box.
// Made once at start and reused. No engine header: complex filters are opaque pointers the
// caller lists. GUI thread only.
#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/qbLearn.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TMarkForm : public TXForm {
    Q_OBJECT
public:
    explicit TMarkForm(QWidget* parent = nullptr);
    ~TMarkForm() override;

    QPushButton* OKBtn = nullptr;
    QGroupBox* MessagePanel = nullptr;  // "Filters"
    QPushButton* CloseBtn = nullptr;    // "Cancel"
    QWidget* TopPanel = nullptr;        // the three rows: name, e-mail, subject
    QCheckBox* NameChk = nullptr;
    QComboBox* NameBox = nullptr;
    QLineEdit* NameEdit = nullptr;
    QCheckBox* SubjectChk = nullptr;
    QComboBox* SubjectBox = nullptr;
    QLineEdit* SubjectEdit = nullptr;
    QWidget* WordPanel = nullptr;       // the phrase view
    QTreeWidget* WordList = nullptr;    // one editable phrase per row
    QWidget* spSkinPanel4 = nullptr;    // the phrase view's subject row and More
    QPushButton* MoreBtn = nullptr;
    QCheckBox* Subject2Chk = nullptr;
    QComboBox* Subject2Box = nullptr;
    QTimer* DelTimer = nullptr;         // 50 ms: deletes the phrases emptied by an edit
    QCheckBox* EmailChk = nullptr;
    QComboBox* EmailBox = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QCheckBox* AlwaysDeleteChk = nullptr;
    QGroupBox* ComplexGroupBox = nullptr;
    QComboBox* FilterBox = nullptr;
    QPushButton* CreateBtn = nullptr;
    QCheckBox* UseComplexChk = nullptr;

    // ---- Set by the caller ----
    // The subject More adds as a phrase (the marked message's).
    std::string MarkSubject;
    bool MarkAsSpam() const { return markAsSpam_; }
    // Spam shows the aggressive and complex choices; friendly hides them.
    void SetMarkAsSpam(bool spam);
    // The captions of the window and of the "Filters" group.
    void SetCaptions(const std::string& caption, const std::string& groupCaption);
    // The complex filters as (FilterName, filter), in order; nothing selected.
    using TFilterEntries = std::vector<std::pair<std::string, TKvXSkinTCustomFilterBase*>>;
    void FillFilterBox(const TFilterEntries& filters);
    // Create's work: makes a complex filter (the main window's command) ...
    std::function<void()> OnCreateFilter;
    // ... and the list FilterBox is refilled from.
    std::function<TFilterEntries()> OnListFilters;

    // The controls from choices, and back.
    void SetChoices(const TqbMarkChoices& choices);
    TqbMarkChoices Choices() const;

    bool PhraseViewOpen() const;
    bool ComplexGroupShown() const;
    // The phrases in order.
    std::vector<std::string> Phrases() const;
    TKvXSkinTCustomFilterBase* SelectedFilter() const;

    // ---- Handlers ----
    void OKBtnClick();
    void CloseBtnClick();
    void MoreBtnClick();
    void SubjectBoxChange();
    void Subject2BoxChange();
    void SubjectChkClick();
    void Subject2ChkClick();
    void WordListClick();
    void WordListEdited(QTreeWidgetItem* item);
    void DelTimerTimer();
    void NameBoxChange();
    void EmailBoxChange();
    void SubjectEditEnter();
    void UseComplexChkClick();
    void CheckChange();  // the OK rule
    void FilterBoxChange();
    void CreateBtnClick();
    void RefreshLanguage() override;

    bool Refreshing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPhraseView(bool open);
    void AlignPhraseRow();
    void ApplyComplexGroup();
    QTreeWidgetItem* AddPhrase(const std::string& text);

    bool markAsSpam_ = true;
    bool filling_ = false;  // phrases set by code are no edits
    // The phrases emptied by an edit, deleted when DelTimer fires (by identity, so another
    // row never goes in their place).
    std::vector<QTreeWidgetItem*> pendingDelete_;
};
