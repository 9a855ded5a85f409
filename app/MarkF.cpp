/*
 * Builds the Mark Message dialog: three filter rows (sender name, sender e-mail, subject), each
 * made of a check box, an is/contains box and an edit, plus a phrase list that takes the subject
 * row's place when the subject is set to contains. SetChoices fills the controls from a
 * TqbMarkChoices and Choices reads them back, with markAsSpam_ deciding whether the always-delete
 * and complex-filter options count. CheckChange keeps OK enabled only while a row is ticked and,
 * when the complex filter is used, one is selected. Phrases emptied by editing are removed later
 * by DelTimer.
 */
#include "app/MarkF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"

namespace {

// Item indexes of every is/contains box. The code compares currentIndex against these, so
// RefreshLanguage must add the items in this same order.
constexpr int IsItem = 0;
constexpr int ContainsItem = 1;

// The English texts stand only until RefreshLanguage replaces them with translated ones in the
// same order.
QComboBox* IsContainsBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItem("is");
    box->addItem("contains");
    box->setCurrentIndex(IsItem);
    return box;
}

QString Q(const std::string& s) { return Win1252ToQString(s); }

}  // namespace

TMarkForm::TMarkForm(QWidget* parent) : TXForm(parent)
{
    setWindowTitle("Mark Message");
    auto* outer = new QVBoxLayout(this);
    // The window's size follows its layout, so showing the phrase view or the complex group grows
    // the window and hiding them shrinks it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(ScalePixels(10), ScalePixels(10), ScalePixels(10), ScalePixels(10));

    MessagePanel = new QGroupBox("Filters", this);
    auto* message = new QVBoxLayout(MessagePanel);
    TopPanel = new QWidget(MessagePanel);
    auto* top = new QGridLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    NameChk = new QCheckBox("Sender Name", TopPanel);
    NameBox = IsContainsBox(TopPanel);
    NameEdit = new QLineEdit(TopPanel);
    EmailChk = new QCheckBox("Sender E-Mail", TopPanel);
    EmailBox = IsContainsBox(TopPanel);
    EmailEdit = new QLineEdit(TopPanel);
    SubjectChk = new QCheckBox("Subject", TopPanel);
    SubjectBox = IsContainsBox(TopPanel);
    SubjectEdit = new QLineEdit(TopPanel);
    // One grid for all three rows keeps their check boxes, boxes and edits in shared columns; only
    // the edit column stretches.
    const QWidget* rows[3][3] = {{NameChk, NameBox, NameEdit}, {EmailChk, EmailBox, EmailEdit},
                                 {SubjectChk, SubjectBox, SubjectEdit}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) top->addWidget(const_cast<QWidget*>(rows[r][c]), r, c);
    top->setColumnStretch(2, 1);
    for (QLineEdit* e : {NameEdit, EmailEdit, SubjectEdit}) e->setMinimumWidth(ScalePixels(300));
    message->addWidget(TopPanel);

    WordPanel = new QWidget(MessagePanel);
    auto* words = new QHBoxLayout(WordPanel);
    words->setContentsMargins(0, 0, 0, 0);
    spSkinPanel4 = new QWidget(WordPanel);
    auto* left = new QVBoxLayout(spSkinPanel4);
    left->setContentsMargins(0, 0, 0, 0);
    auto* subjectRow = new QHBoxLayout();
    // The phrase view's spacing is copied from the grid so that its subject row can line up with
    // the rows above (see AlignPhraseRow).
    subjectRow->setSpacing(top->horizontalSpacing());
    words->setSpacing(top->horizontalSpacing());
    Subject2Chk = new QCheckBox("Subject", spSkinPanel4);
    Subject2Box = IsContainsBox(spSkinPanel4);
    subjectRow->addWidget(Subject2Chk);
    subjectRow->addWidget(Subject2Box);
    left->addLayout(subjectRow);
    MoreBtn = new QPushButton("More", spSkinPanel4);
    MoreBtn->setAutoDefault(false);
    left->addWidget(MoreBtn, 0, Qt::AlignLeft);
    left->addStretch(1);
    words->addWidget(spSkinPanel4);
    WordList = new QTreeWidget(WordPanel);
    WordList->setColumnCount(1);
    WordList->setHeaderLabels({"Subject contains any phrase"});
    WordList->setHeaderHidden(true);
    WordList->setRootIsDecorated(false);
    WordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts only from the edit key or from code (WordListClick, MoreBtnClick), never from
    // a double click.
    WordList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    WordList->setStyleSheet("QTreeView::item { border-bottom: 1px solid #d8d8d8; }");
    WordList->setFixedHeight(ScalePixels(100));
    words->addWidget(WordList, 1);
    message->addWidget(WordPanel);
    // The phrase view starts hidden; SetPhraseView swaps it with the subject row.
    WordPanel->hide();
    outer->addWidget(MessagePanel);

    AlwaysDeleteChk = new QCheckBox("Delete without confirmation (USE WITH CAUTION)", this);
    outer->addWidget(AlwaysDeleteChk);
    UseComplexChk = new QCheckBox("Add terms to complex filter", this);
    // Checked at start, so with a spam mark OK stays disabled until a complex filter is chosen.
    UseComplexChk->setChecked(true);
    outer->addWidget(UseComplexChk);
    ComplexGroupBox = new QGroupBox("Select Complex Filter", this);
    auto* complex = new QHBoxLayout(ComplexGroupBox);
    FilterBox = new QComboBox(ComplexGroupBox);
    FilterBox->setMinimumWidth(ScalePixels(260));
    CreateBtn = new QPushButton("Create", ComplexGroupBox);
    CreateBtn->setAutoDefault(false);
    complex->addWidget(FilterBox, 1);
    complex->addWidget(CreateBtn);
    outer->addWidget(ComplexGroupBox);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CloseBtn = new QPushButton("Cancel", this);
    CloseBtn->setAutoDefault(false);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CloseBtn);
    outer->addLayout(buttons);

    DelTimer = new QTimer(this);
    // Started by WordListEdited and stopped by DelTimerTimer, so each burst of emptied rows is
    // removed in one pass about 50 ms later.
    DelTimer->setInterval(50);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(MoreBtn, &QPushButton::clicked, this, [this] { MoreBtnClick(); });
    // The boxes' handlers answer the user's choices; values set by code fire none.
    connect(NameBox, &QComboBox::activated, this, [this] { NameBoxChange(); });
    connect(EmailBox, &QComboBox::activated, this, [this] { EmailBoxChange(); });
    connect(SubjectBox, &QComboBox::activated, this, [this] { SubjectBoxChange(); });
    connect(Subject2Box, &QComboBox::activated, this, [this] { Subject2BoxChange(); });
    // Unlike the other boxes, this one reacts to code changes too; FillFilterBox blocks it while
    // refilling and calls CheckChange itself.
    connect(FilterBox, &QComboBox::currentIndexChanged, this, [this] { FilterBoxChange(); });
    // toggled also fires for setChecked from code, so SetChoices and the mirroring of the two
    // subject boxes both update the OK button.
    connect(NameChk, &QCheckBox::toggled, this, [this] { CheckChange(); });
    connect(EmailChk, &QCheckBox::toggled, this, [this] { CheckChange(); });
    connect(SubjectChk, &QCheckBox::toggled, this, [this] { SubjectChkClick(); });
    connect(Subject2Chk, &QCheckBox::toggled, this, [this] { Subject2ChkClick(); });
    connect(UseComplexChk, &QCheckBox::toggled, this, [this] { UseComplexChkClick(); });
    connect(CreateBtn, &QPushButton::clicked, this, [this] { CreateBtnClick(); });
    connect(WordList, &QTreeWidget::itemClicked, this, [this] { WordListClick(); });
    connect(WordList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { WordListEdited(item); });
    connect(DelTimer, &QTimer::timeout, this, [this] { DelTimerTimer(); });
    // The focus-in events of the three edits are caught in eventFilter to tick their rows.
    for (QLineEdit* e : {NameEdit, EmailEdit, SubjectEdit}) e->installEventFilter(this);

    // Starts in spam mode; a caller switches modes with SetMarkAsSpam after construction.
    SetMarkAsSpam(true);
    CheckChange();
}

TMarkForm::~TMarkForm() = default;

void TMarkForm::RefreshLanguage()
{
    // Refreshing makes the box handlers ignore anything that happens while the items are rebuilt.
    Refreshing = true;
    auto cap = [](const char* key) { return Q(Lg.Cap(key)); };
    NameChk->setText(cap("yccwoyvfnwag"));
    EmailChk->setText(cap("ycwdiaenlfmi"));
    SubjectChk->setText(cap("ycwxbbprjalb"));
    Subject2Chk->setText(cap("ycwxbbprjalb"));
    MoreBtn->setText(cap("ycmncewmhcvs"));
    UseComplexChk->setText(Q(Lg.Txt("ytkhftxoiqih")));
    AlwaysDeleteChk->setText(Q(Lg.Txt("ytkyjilrvzpd")));
    ComplexGroupBox->setTitle(cap("ycfpdbjswhtz"));
    CreateBtn->setText(cap("yclvuyfsygmp"));
    OKBtn->setText(cap("ycuwlbrdgkyh"));
    CloseBtn->setText(cap("ycmrxtrdrmcs"));
    // Each box is cleared and refilled in IsItem, ContainsItem order, so every box goes back to
    // is.
    for (QComboBox* box : {NameBox, EmailBox, SubjectBox, Subject2Box}) {
        box->clear();
        box->addItem(Q(Lg.W("ywuxbiinkphf")));
        box->addItem(Q(Lg.W("ywvjkwgpjlxi")));
        box->setCurrentIndex(IsItem);
    }
    Refreshing = false;
    // New texts change the size hints, so the phrase row is aligned again.
    AlignPhraseRow();
}

void TMarkForm::AlignPhraseRow()
{
    // The subject row of the phrase view keeps the columns of the rows above it, whichever
    // rows are shown: the widest check box and the widest box set both.
    int boxWidth = 0, chkWidth = 0;
    for (QCheckBox* chk : {NameChk, EmailChk, SubjectChk, Subject2Chk})
        chkWidth = std::max(chkWidth, chk->sizeHint().width());
    for (QComboBox* box : {NameBox, EmailBox, SubjectBox, Subject2Box})
        boxWidth = std::max(boxWidth, box->sizeHint().width());
    // Relies on TopPanel's layout being the grid made in the constructor. With check box widths of
    // 80, 95, 60 and 60, column 0 and Subject2Chk both become 95 wide.
    auto* top = static_cast<QGridLayout*>(TopPanel->layout());
    top->setColumnMinimumWidth(0, chkWidth);
    top->setColumnMinimumWidth(1, boxWidth);
    Subject2Chk->setFixedWidth(chkWidth);
    Subject2Box->setFixedWidth(boxWidth);
}

void TMarkForm::SetMarkAsSpam(bool spam)
{
    markAsSpam_ = spam;
    // ApplyComplexGroup runs next, and its choice for AlwaysDeleteChk is the one that stands.
    AlwaysDeleteChk->setVisible(spam);
    UseComplexChk->setVisible(spam);
    ApplyComplexGroup();
    CheckChange();
}

void TMarkForm::SetCaptions(const std::string& caption, const std::string& groupCaption)
{
    setWindowTitle(Q(caption));
    MessagePanel->setTitle(Q(groupCaption));
}

void TMarkForm::FillFilterBox(const TFilterEntries& filters)
{
    // Without the blocker, clearing and each added item would fire FilterBoxChange; CheckChange
    // runs once at the end instead.
    const QSignalBlocker block(FilterBox);
    FilterBox->clear();
    for (const auto& [name, filter] : filters)
        FilterBox->addItem(Q(name), QVariant::fromValue(reinterpret_cast<quintptr>(filter)));
    // No item is selected, so a complex-filter mark cannot be confirmed until the user picks one.
    FilterBox->setCurrentIndex(-1);
    CheckChange();
}

TKvXSkinTCustomFilterBase* TMarkForm::SelectedFilter() const
{
    // No selection yields nullptr.
    if (FilterBox->currentIndex() < 0) return nullptr;
    return reinterpret_cast<TKvXSkinTCustomFilterBase*>(FilterBox->currentData().value<quintptr>());
}

bool TMarkForm::PhraseViewOpen() const { return !WordPanel->isHidden(); }

bool TMarkForm::ComplexGroupShown() const { return !ComplexGroupBox->isHidden(); }

std::vector<std::string> TMarkForm::Phrases() const
{
    std::vector<std::string> phrases;
    for (int i = 0; i < WordList->topLevelItemCount(); ++i)
        phrases.push_back(QStringToWin1252(WordList->topLevelItem(i)->text(0)));
    return phrases;
}

void TMarkForm::SetChoices(const TqbMarkChoices& c)
{
    // Boxes and texts are set before their check boxes, so the toggled handlers see the final
    // state when they run.
    NameBox->setCurrentIndex(c.NameContains ? ContainsItem : IsItem);
    NameEdit->setText(Q(c.NameText));
    NameChk->setChecked(c.NameChecked);
    EmailBox->setCurrentIndex(c.MailContains ? ContainsItem : IsItem);
    EmailEdit->setText(Q(c.MailText));
    EmailChk->setChecked(c.MailChecked);
    SubjectEdit->setText(Q(c.SubjectText));
    SubjectBox->setCurrentIndex(c.SubjectContains ? ContainsItem : IsItem);
    Subject2Box->setCurrentIndex(c.SubjectContains ? ContainsItem : IsItem);
    // The queued rows are dropped and the timer stopped before clear deletes every row, so no
    // queued pointer outlives its item.
    pendingDelete_.clear();
    DelTimer->stop();
    WordList->clear();
    // Rows are added through AddPhrase, so an empty stored phrase is not queued for deletion.
    for (const std::string& p : c.Phrases) AddPhrase(p);
    SetPhraseView(c.SubjectContains);
    SubjectChk->setChecked(c.SubjectChecked);
    AlwaysDeleteChk->setChecked(c.AlwaysDelete);
    UseComplexChk->setChecked(c.UseComplex);
    int index = -1;
    // Looks for the stored filter by address; a null filter or one no longer listed leaves index
    // -1, meaning no selection.
    for (int i = 0; c.ComplexFilter && i < FilterBox->count(); ++i) {
        if (reinterpret_cast<TKvXSkinTCustomFilterBase*>(FilterBox->itemData(i).value<quintptr>()) == c.ComplexFilter) {
            index = i;
            break;
        }
    }
    FilterBox->setCurrentIndex(index);
    ApplyComplexGroup();
    CheckChange();
}

TqbMarkChoices TMarkForm::Choices() const
{
    TqbMarkChoices c;
    // Outside spam mode all three complex and delete fields come out false or null, whatever the
    // hidden controls hold.
    c.AlwaysDelete = markAsSpam_ && AlwaysDeleteChk->isChecked();
    c.UseComplex = markAsSpam_ && UseComplexChk->isChecked();
    c.ComplexFilter = c.UseComplex ? SelectedFilter() : nullptr;
    c.NameChecked = NameChk->isChecked();
    c.NameContains = NameBox->currentIndex() == ContainsItem;
    c.NameText = QStringToWin1252(NameEdit->text());
    c.MailChecked = EmailChk->isChecked();
    c.MailContains = EmailBox->currentIndex() == ContainsItem;
    c.MailText = QStringToWin1252(EmailEdit->text());
    c.SubjectChecked = SubjectChk->isChecked();
    // Taken from which view is open, not from either box.
    c.SubjectContains = PhraseViewOpen();
    c.SubjectText = QStringToWin1252(SubjectEdit->text());
    c.Phrases = Phrases();
    return c;
}

void TMarkForm::SetPhraseView(bool open)
{
    // Nothing changes when the view is already in the asked state.
    if (open == PhraseViewOpen()) return;
    // The phrase view takes the place of the subject row.
    for (QWidget* w : {static_cast<QWidget*>(SubjectChk), static_cast<QWidget*>(SubjectBox),
                       static_cast<QWidget*>(SubjectEdit)})
        w->setVisible(!open);
    WordPanel->setVisible(open);
}

void TMarkForm::ApplyComplexGroup()
{
    // In spam mode with the complex filter ticked, the group shows and always-delete hides; in
    // spam mode without it, the reverse; outside spam mode both are hidden.
    const bool show = markAsSpam_ && UseComplexChk->isChecked();
    ComplexGroupBox->setVisible(show);
    AlwaysDeleteChk->setVisible(markAsSpam_ && !show);
}

QTreeWidgetItem* TMarkForm::AddPhrase(const std::string& text)
{
    // filling_ stops the itemChanged signals caused by setText and setFlags from reaching
    // WordListEdited.
    filling_ = true;
    auto* item = new QTreeWidgetItem(WordList);
    item->setText(0, Q(text));
    // The editable flag is what lets editItem open the row for editing.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = false;
    return item;
}

void TMarkForm::OKBtnClick()
{
    // Ends a phrase edit in progress (its text is committed).
    MessagePanel->setFocus();
    WordList->setCurrentItem(nullptr);
    accept();
}

void TMarkForm::CloseBtnClick()
{
    MessagePanel->setFocus();
    reject();
}

void TMarkForm::CheckChange()
{
    // For example, Name ticked in spam mode with the complex filter used but nothing chosen in
    // FilterBox keeps OK disabled; choosing a filter enables it.
    const bool any = NameChk->isChecked() || EmailChk->isChecked() || SubjectChk->isChecked();
    if (markAsSpam_ && UseComplexChk->isChecked())
        OKBtn->setEnabled(any && FilterBox->currentIndex() >= 0);
    else
        OKBtn->setEnabled(any);
}

void TMarkForm::SubjectChkClick()
{
    // The inequality check ends the mirroring: once the other box matches, its own handler changes
    // nothing more and only calls CheckChange.
    if (Subject2Chk->isChecked() != SubjectChk->isChecked()) Subject2Chk->setChecked(SubjectChk->isChecked());
    CheckChange();
}

void TMarkForm::Subject2ChkClick()
{
    if (SubjectChk->isChecked() != Subject2Chk->isChecked()) SubjectChk->setChecked(Subject2Chk->isChecked());
    CheckChange();
}

void TMarkForm::NameBoxChange()
{
    // Choosing in a row's box (or focusing its edit) ticks that row; this is ignored while
    // RefreshLanguage runs.
    if (!Refreshing && !NameChk->isChecked()) NameChk->setChecked(true);
}

void TMarkForm::EmailBoxChange()
{
    if (!Refreshing && !EmailChk->isChecked()) EmailChk->setChecked(true);
}

void TMarkForm::SubjectEditEnter()
{
    if (!SubjectChk->isChecked()) SubjectChk->setChecked(true);
}

void TMarkForm::SubjectBoxChange()
{
    if (Refreshing) return;
    if (!SubjectChk->isChecked()) SubjectChk->setChecked(true);
    // Choosing contains opens the phrase view, sets its box to match, and adds a first phrase row
    // that opens for editing.
    if (SubjectBox->currentIndex() != ContainsItem) return;
    SetPhraseView(true);
    Subject2Box->setCurrentIndex(ContainsItem);
    MoreBtnClick();
}

void TMarkForm::Subject2BoxChange()
{
    // Choosing is in the phrase view brings back the single subject row; the phrases remain in the
    // list.
    if (Refreshing || Subject2Box->currentIndex() != IsItem) return;
    SetPhraseView(false);
    SubjectBox->setCurrentIndex(IsItem);
}

void TMarkForm::MoreBtnClick()
{
    // The new row starts with MarkSubject's text and opens for editing; a row left empty is then
    // removed through WordListEdited.
    QTreeWidgetItem* item = AddPhrase(MarkSubject);
    WordList->setCurrentItem(item);
    WordList->editItem(item, 0);
}

void TMarkForm::WordListClick()
{
    // A single click on a row opens it for editing.
    if (QTreeWidgetItem* item = WordList->currentItem()) WordList->editItem(item, 0);
}

void TMarkForm::WordListEdited(QTreeWidgetItem* item)
{
    // Only rows whose text became empty are queued; changes made while filling are ignored.
    if (filling_ || !item || !item->text(0).isEmpty()) return;
    // Not inside the edit's own notification: the row goes once the edit has finished.
    pendingDelete_.push_back(item);
    // Starting the timer while it already runs restarts it, so several emptied rows are removed in
    // one pass.
    DelTimer->start();
}

void TMarkForm::DelTimerTimer()
{
    DelTimer->stop();
    std::vector<QTreeWidgetItem*> armed;
    // The queue is emptied before any deletion, so rows emptied meanwhile start a fresh queue.
    armed.swap(pendingDelete_);
    for (QTreeWidgetItem* item : armed) {
        // Only a row still in the list (the list may have been refilled meanwhile).
        const int index = WordList->indexOfTopLevelItem(item);
        // takeTopLevelItem removes the row from the list, and the delete then frees it.
        if (index >= 0) delete WordList->takeTopLevelItem(index);
    }
}

void TMarkForm::UseComplexChkClick()
{
    ApplyComplexGroup();
    CheckChange();
}

void TMarkForm::FilterBoxChange() { CheckChange(); }

void TMarkForm::CreateBtnClick()
{
    if (OnCreateFilter) OnCreateFilter();
    // The box is refilled from OnListFilters, or emptied when that is not set, which clears the
    // selection: the user must then pick the new filter.
    FillFilterBox(OnListFilters ? OnListFilters() : TFilterEntries());
    CheckChange();
}

bool TMarkForm::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering an edit ticks its row as a choice in its box would; the event then goes on to
    // TXForm's own filter.
    if (event->type() == QEvent::FocusIn) {
        if (watched == NameEdit) NameBoxChange();
        else if (watched == EmailEdit) EmailBoxChange();
        else if (watched == SubjectEdit) SubjectEditEnter();
    }
    return TXForm::eventFilter(watched, event);
}
