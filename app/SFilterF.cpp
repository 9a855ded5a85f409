/*
 * Builds the simple spam-filter dialog and the numeric up-down control that it uses for the size
 * limit. Nine check boxes fill one grid column, and six of them have an Edit Terms button beside
 * them. A button picks its normal and aggressive filter pair through SelectFilterPair, and
 * ShowTermEditor then fills and runs the shared term editor on that pair. The large-message box
 * saves at once through SaveFilterSets. A change of the KB number only updates DeleteSizeKB,
 * applies it and marks the filters modified.
 */
#include "app/SFilterF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/EditFilterF.h"
#include "foundation/XLanguage.h"
#include "foundation/XStrUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"

namespace {

QString cap(const char* key)
{
    return Win1252ToQString(Lg.Cap(key));
}

// The captions of the nine boxes, in the order of SimpleFilterRows.
constexpr std::array<const char*, qbSimpleFilterCount> BoxCaptions{
    "ycszopfdufac", "yccqxwccvujo", "ycdlwfvuvuzj", "ycxnmcwpogzq", "ycvylfpcdeig",
    "ycdgekzhklha", "yctovltfztdd", "ycoxosjizmfw", "ycmywqvuipmn"};

// The "Edit Terms" table: the pair id of each button's test and whether Import takes
// addresses; the "is empty" rows have no button.
struct TEditRow {
    int32_t PairId;
    bool ImportAddresses;
};
// Indexed like the button array in SelectFilterPair: From is, From contains, Email is, Email
// contains, Subject is, Subject contains. Only the third entry imports addresses.
constexpr std::array<TEditRow, 6> EditRows{{{-101, false}, {-102, false}, {-104, true}, {-105, false}, {-107, false}, {-108, false}}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TKBUpDown

TKBUpDown::TKBUpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), associate_(associate), min_(min), max_(max), position_(min)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    UpBtn = new QToolButton(this);
    UpBtn->setArrowType(Qt::UpArrow);
    DownBtn = new QToolButton(this);
    DownBtn->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {UpBtn, DownBtn}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    connect(UpBtn, &QToolButton::clicked, this, [this] { Step(1); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TKBUpDown::SetPosition(int position)
{
    // Clamped before writing, so with this form's range of 1..32767 a call with 0 or 40000 gives 1
    // or 32767.
    position_ = std::clamp(position, min_, max_);
    associate_->setText(QString::number(position_));
}

void TKBUpDown::Step(int delta)
{
    // Reads the edit rather than position_, so a number the user typed is the starting point; text
    // that is not a number falls back to the last position. The value is clamped, the delta is
    // added, and SetPosition clamps again. In 1..32767, "0" plus Up gives 2, "32767" plus Up stays
    // 32767, and "abc" with position 5 plus Down gives 4.
    const int current = StrToIntDef(QStringToWin1252(associate_->text()), position_);
    SetPosition(std::clamp(current, min_, max_) + delta);
}

// ---------------------------------------------------------------------------------------------
// TSimpleFilterForm

TSimpleFilterForm::TSimpleFilterForm(TqbFilters& filters, TEditFilterForm& editor, QWidget* parent)
    : TXForm(parent), filters_(filters), editor_(editor)
{
    auto* outer = new QVBoxLayout(this);
    spSkinGroupBox1 = new QGroupBox(this);
    auto* grid = new QGridLayout(spSkinGroupBox1);
    // Each box is named after its row's CheckBoxName and goes in column 0 of rows 0 to 8, in the
    // order of SimpleFilterRows.
    for (int row = 0; row < qbSimpleFilterCount; ++row) {
        boxes_[static_cast<size_t>(row)] = new QCheckBox(spSkinGroupBox1);
        boxes_[static_cast<size_t>(row)]->setObjectName(SimpleFilterRows[static_cast<size_t>(row)].CheckBoxName);
        grid->addWidget(boxes_[static_cast<size_t>(row)], row, 0);
    }
    SpFromIsChk = boxes_[0], SpFromCoChk = boxes_[1], SpFromEChk = boxes_[2];
    SpEmailIsChk = boxes_[3], SpEmailCoChk = boxes_[4], SpEmailEChk = boxes_[5];
    SpSubjectIsChk = boxes_[6], SpSubjectCoChk = boxes_[7], SpSubjectEChk = boxes_[8];
    // Puts an Edit Terms button in column 1 of the given row. The click passes the button itself,
    // so EditBtnClick can tell which test it belongs to.
    auto editButton = [&](int row) {
        auto* b = new QPushButton(spSkinGroupBox1);
        grid->addWidget(b, row, 1);
        connect(b, &QPushButton::clicked, this, [this, b] { EditBtnClick(b); });
        return b;
    };
    // Rows 2, 5 and 8 get no button. This order of six buttons must match EditRows, which
    // SelectFilterPair indexes with the same buttons.
    SpFromIsBtn = editButton(0);
    SpFromCoBtn = editButton(1);
    SpEmailIsBtn = editButton(3);
    SpEmailCoBtn = editButton(4);
    SpSubjectIsBtn = editButton(6);
    SpSubjectCoBtn = editButton(7);
    grid->setColumnStretch(0, 1);
    WordListBuilderBtn = new QPushButton(spSkinGroupBox1);
    connect(WordListBuilderBtn, &QPushButton::clicked, this, [this] { WordListBuilderBtnClick(); });
    grid->addWidget(WordListBuilderBtn, qbSimpleFilterCount, 1);
    outer->addWidget(spSkinGroupBox1);

    auto* size = new QHBoxLayout;
    LargeChk = new QCheckBox(this);
    KBEdit = new QLineEdit(this);
    // Five characters is enough for the up-down maximum of 32767. The initial text "1" matches the
    // minimum and the starting position.
    KBEdit->setMaxLength(5);
    KBEdit->setFixedWidth(60);
    KBEdit->setText(QStringLiteral("1"));
    KbUpDown = new TKBUpDown(KBEdit, 1, 32767, this);
    KBLabel = new QLabel(QStringLiteral("KB"), this);
    size->addWidget(LargeChk);
    auto* sizeEdit = new QHBoxLayout;  // the arrows sit against the edit's right side
    sizeEdit->setSpacing(0);
    sizeEdit->addWidget(KBEdit);
    sizeEdit->addWidget(KbUpDown);
    size->addLayout(sizeEdit);
    size->addWidget(KBLabel);
    size->addStretch(1);
    outer->addLayout(size);
    connect(LargeChk, &QCheckBox::toggled, this, [this] { LargeChkClick(); });
    connect(KBEdit, &QLineEdit::textChanged, this, [this] { KBEditChange(); });

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    bottom->addWidget(OKBtn);
    outer->addLayout(bottom);

    // Registers this form as the simple marks. The destructor clears the registration only if it
    // still points here.
    FilterWindowMarks().Simple = this;
}

TSimpleFilterForm::~TSimpleFilterForm()
{
    if (FilterWindowMarks().Simple == this) FilterWindowMarks().Simple = nullptr;
}

bool TSimpleFilterForm::SimpleTicked(int row) const
{
    return Box(row)->isChecked();
}

void TSimpleFilterForm::SetSimpleTicked(int row, bool ticked)
{
    Box(row)->setChecked(ticked);
}

void TSimpleFilterForm::LoadSizeSettings(const TqbFilterIni& ini)
{
    LargeChk->setChecked(ini.DeleteSize50);
    KbUpDown->SetPosition(ini.DeleteSizeKB);
}

void TSimpleFilterForm::OKBtnClick()
{
    SaveFilterSets(filters_);
    accept();
}

void TSimpleFilterForm::SelectFilterPair(QObject* sender)
{
    const std::array<QPushButton*, 6> buttons{SpFromIsBtn, SpFromCoBtn, SpEmailIsBtn, SpEmailCoBtn, SpSubjectIsBtn, SpSubjectCoBtn};
    // Both filters are cleared first, so a sender that is none of the six buttons leaves no pair,
    // and ShowTermEditor then does nothing.
    normal_ = nullptr;
    aggressive_ = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] != sender) continue;
        // The button's index picks its EditRows entry. That entry's pair id maps to a
        // SimpleFilterRows row, whose Normal and Aggressive indices name the two built-in spam
        // filters.
        const TqbSimpleFilterRow& row = SimpleFilterRows[static_cast<size_t>(SimpleFilterRowOf(EditRows[i].PairId))];
        normal_ = filters_.BuiltinSpamFilters(row.Normal);
        aggressive_ = filters_.BuiltinSpamFilters(row.Aggressive);
        editor_.ImportAddresses = EditRows[i].ImportAddresses;
        return;
    }
}

void TSimpleFilterForm::EditBtnClick(QObject* sender)
{
    SelectFilterPair(sender);
    // Every opening starts on the normal page, whichever page the reused editor was last left on.
    editor_.spSkinPageControl1->setCurrentWidget(editor_.NormalTab);
    ShowTermEditor();
}

void TSimpleFilterForm::ShowTermEditor()
{
    if (!normal_) return;
    editor_.SetFilters(normal_, aggressive_);
    editor_.EditGroupBox->setTitle(Win1252ToQString(normal_->FilterName));
    // Both word lists are filled from the text list of their filter's first data item. exec blocks
    // until the editor closes.
    editor_.WordList->Fill(*normal_->Data()->GetItem(0)->TextList());
    editor_.dWordList->Fill(*aggressive_->Data()->GetItem(0)->TextList());
    editor_.exec();
}

void TSimpleFilterForm::WordListBuilderBtnClick()
{
    if (OnWordListBuilder) OnWordListBuilder();
}

void TSimpleFilterForm::LargeChkClick()
{
    TqbFilterIni& ini = *filters_.FilterIni();
    // Returns when the box already equals DeleteSize50, so only a real change marks the filters
    // modified and saves them.
    if (LargeChk->isChecked() == ini.DeleteSize50) return;
    ini.DeleteSize50 = LargeChk->isChecked();
    FiltersModified = true;
    SaveFilterSets(filters_);
}

void TSimpleFilterForm::KBEditChange()
{
    // Empty or non-numeric text counts as 1. Unlike the large-message box, this marks the filters
    // modified without saving them. SetPosition, including the call from LoadSizeSettings, also
    // reaches this handler whenever it changes the edit's text.
    filters_.FilterIni()->DeleteSizeKB = StrToIntDef(QStringToWin1252(KBEdit->text()), 1);
    ApplySizeLimit(filters_);
    FiltersModified = true;
}

void TSimpleFilterForm::RefreshLanguage()
{
    setWindowTitle(cap("ycxzhglsqhcw"));
    spSkinGroupBox1->setTitle(Win1252ToQString(Lg.Cap("ycchloksccnz") + ": "));
    // The six Edit Terms buttons share one caption.
    for (QPushButton* b : {SpSubjectCoBtn, SpSubjectIsBtn, SpEmailCoBtn, SpEmailIsBtn, SpFromCoBtn, SpFromIsBtn})
        b->setText(cap("ycwuczdiuchc"));
    for (int row = 0; row < qbSimpleFilterCount; ++row) Box(row)->setText(cap(BoxCaptions[static_cast<size_t>(row)]));
    WordListBuilderBtn->setText(cap("ycqxpszyujqw"));
    OKBtn->setText(cap("ycyverzwuhlz"));
    LargeChk->setText(Win1252ToQString(Lg.Txt("ytkrycbcnkey")));
}
