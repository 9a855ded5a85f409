/*
 * Builds the friendly-content dialog: six check boxes in a grid, each with an Edit Terms button
 * beside it, and an OK button below. LoadFilters turns the stored id list into ticks and into the
 * active friend filter list. SaveFilters writes them back the other way and then runs the save
 * routine; OK saves and closes. An Edit Terms button points the one-page term editor at its row's
 * built-in friend filter, fills its word list and runs it modally.
 */
#include "app/SFrFilterF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "app/EditFilterF.h"
#include "app/qbFilterSets.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"

namespace {

QString cap(const char* key)
{
    return Win1252ToQString(Lg.Cap(key));
}

// The captions of the six boxes: those of the spam boxes of the same test.
constexpr std::array<const char*, qbFriendlyCount> BoxCaptions{"ycszopfdufac", "yccqxwccvujo", "ycxnmcwpogzq",
                                                               "ycvylfpcdeig", "yctovltfztdd", "ycoxosjizmfw"};

}  // namespace

TFriendlyFilterForm::TFriendlyFilterForm(TqbFilters& filters, TFrEditFilterForm& editor, QWidget* parent)
    : TXForm(parent), filters_(filters), editor_(editor)
{
    auto* outer = new QVBoxLayout(this);
    spSkinGroupBox1 = new QGroupBox(this);
    auto* grid = new QGridLayout(spSkinGroupBox1);
    // Row i takes box i and button i, so EditBtnClick can find a button's row by comparing
    // EditButton(row) with the sender.
    for (int row = 0; row < qbFriendlyCount; ++row) {
        auto* box = new QCheckBox(spSkinGroupBox1);
        box->setObjectName(FriendlyRows[static_cast<size_t>(row)].CheckBoxName);
        auto* button = new QPushButton(spSkinGroupBox1);
        connect(button, &QPushButton::clicked, this, [this, button] { EditBtnClick(button); });
        grid->addWidget(box, row, 0);
        grid->addWidget(button, row, 1);
        boxes_[static_cast<size_t>(row)] = box;
        buttons_[static_cast<size_t>(row)] = button;
    }
    // Column 0 takes the spare width, which keeps the buttons at their natural size.
    grid->setColumnStretch(0, 1);
    FrFromIsChk = boxes_[0], FrFromCoChk = boxes_[1], FrEmailIsChk = boxes_[2];
    FrEmailCoChk = boxes_[3], FrSubjectIsChk = boxes_[4], FrSubjectCoChk = boxes_[5];
    FrFromIsBtn = buttons_[0], FrFromCoBtn = buttons_[1], FrEmailIsBtn = buttons_[2];
    FrEmailCoBtn = buttons_[3], FrSubjectIsBtn = buttons_[4], FrSubjectCoBtn = buttons_[5];
    outer->addWidget(spSkinGroupBox1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    bottom->addWidget(OKBtn);
    outer->addLayout(bottom);
}

void TFriendlyFilterForm::LoadFilters()
{
    TqbFilterList& active = *filters_.ActiveFriendFilters();
    // The list and the boxes are cleared first, so a test that is absent from FrFilters ends up
    // unticked and inactive.
    active.Clear();
    for (QCheckBox* box : boxes_) box->setChecked(false);
    // Each stored id is matched against the FilterID of the six built-in friend filters. An id
    // that matches none is skipped, and the active list follows the stored order.
    for (const int32_t id : ActiveFilterIds(filters_.FilterIni()->FrFilters)) {
        for (int row = 0; row < qbFriendlyCount; ++row) {
            TKvXSkinTFilterBase* f = filters_.BuiltinFriendFilters(FriendlyRows[static_cast<size_t>(row)].Friend);
            if (f->FilterID != id) continue;
            Box(row)->setChecked(true);
            active.Add(f);
            break;
        }
    }
}

void TFriendlyFilterForm::SaveFilters()
{
    TqbFilterList& active = *filters_.ActiveFriendFilters();
    active.Clear();
    // Here the ids and the active list follow row order, not the stored order that LoadFilters
    // read.
    std::vector<int32_t> ids;
    for (int row = 0; row < qbFriendlyCount; ++row) {
        if (!Box(row)->isChecked()) continue;
        TKvXSkinTFilterBase* f = filters_.BuiltinFriendFilters(FriendlyRows[static_cast<size_t>(row)].Friend);
        ids.push_back(f->FilterID);
        active.Add(f);
    }
    const std::string text = ActiveFilterIdsText(ids);
    TqbFilterIni& ini = *filters_.FilterIni();
    // FiltersModified is set only when the id text differs, but the save routine runs in every
    // case.
    if (text != ini.FrFilters) {
        ini.FrFilters = text;
        FiltersModified = true;
    }
    SaveFiltersAsking();
}

void TFriendlyFilterForm::OKBtnClick()
{
    SaveFilters();
    accept();
}

void TFriendlyFilterForm::EditBtnClick(QObject* sender)
{
    for (int row = 0; row < qbFriendlyCount; ++row) {
        if (EditButton(row) != sender) continue;
        TKvXSkinTFilterBase* f = filters_.BuiltinFriendFilters(FriendlyRows[static_cast<size_t>(row)].Friend);
        // Sets the editor's target, its Import mode (addresses only on the Email is row) and its
        // title, then fills the word list from the filter's first data item. exec blocks until the
        // editor closes. A sender that matches no row does nothing.
        editor_.EditedFilter = f;
        editor_.ImportAddresses = FriendlyRows[static_cast<size_t>(row)].ImportAddresses;
        editor_.EditGroupBox->setTitle(Win1252ToQString(f->FilterName));
        editor_.WordList->Fill(*f->Data()->GetItem(0)->TextList());
        editor_.exec();
        return;
    }
}

void TFriendlyFilterForm::RefreshLanguage()
{
    setWindowTitle(cap("ycpgvdnkmsxy"));
    spSkinGroupBox1->setTitle(Win1252ToQString(Lg.Cap("yckexnagsbop") + ": "));
    for (int row = 0; row < qbFriendlyCount; ++row) {
        Box(row)->setText(cap(BoxCaptions[static_cast<size_t>(row)]));
        EditButton(row)->setText(cap("ycwuczdiuchc"));
    }
    OKBtn->setText(cap("ycyverzwuhlz"));
}
