/*
 * Builds the complex filter editor: a header with the filter's name and the any/all rules box, one
 * tab per group of term lists plus a size tab, two option switches and the OK, Close and
 * description buttons. Each group tab holds a notebook with one page per list, as EditorLists
 * says, and a column of buttons that act on the list of the page shown. State and SetState move
 * every control's value to and from a TqbAdvFilterState, and LoadFilter and BuildFilter pass that
 * state through the shared routines. The edited filter is watched through a free listener, so OK
 * can tell when it has been freed while the window is open.
 */
#include "app/AdvFilterF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "app/AdvTermList.h"
#include "app/DescrF.h"
#include "app/qbAdvFilterState.h"
#include "app/qbTermDialogs.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XPicture.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "shared/gui/KvRichEdOLE.h"
#include "ui/XNotebook.h"

// The header declares its control arrays with the literal sizes 9, 8 and 22; this assert stops the
// build if the counts drift from them, and the tables below must then grow or shrink with them.
static_assert(qbEditorGroupCount == 8 && qbEditorListCount == 22, "the form's control arrays");

namespace {

// Caption keys of the tabs in tab order: the eight groups first, then the size tab at index
// qbEditorGroupCount.
const char* const TabKeys[qbEditorGroupCount + 1] = {"yccwoyvfnwag", "ycwdiaenlfmi", "ycwxbbprjalb",
                                                     "yckacmfqbijo", "ycoilwdvwfwi", "ycphyiwhhxio",
                                                     "ycbkavzdhekg", "ycldrmeqfbfy", "ycdzvgntotun"};
// Object names of the tab pages, in the same order as TabKeys.
const char* const TabNames[qbEditorGroupCount + 1] = {"SenderNameTab", "SenderEmailTab", "SubjectTab",
                                                      "ToTab", "ReplyToTab", "ReturnPathTab",
                                                      "HeaderTab", "BodyTab", "SizeTab"};
// Prefix of each group's button object names, e.g. group 0 gives "NameAddBtn", "NameImportBtn" and
// so on.
const char* const GroupPrefix[qbEditorGroupCount] = {"Name", "Email", "Subject", "To",
                                                     "ReplyTo", "ReturnPath", "Header", "Body"};
// Object name of each group's notebook, indexed by group.
const char* const NotebookNames[qbEditorGroupCount] = {"NameNotebook", "EmailNotebook", "SubjectNotebook",
                                                       "toNotebook", "ReplyToNotebook", "ReturnPathNotebook",
                                                       "HeaderNotebook", "BodyNotebook"};
// The caption of every list's page, by list.
const char* const PageKeys[qbEditorListCount] = {
    "ycszopfdufac", "yccqxwccvujo", "ycgwetxwfxfd", "ycxnmcwpogzq", "ycvylfpcdeig", "ycawoujpyvpq",
    "yctovltfztdd", "ycoxosjizmfw", "ycjkzxazxjoc", "yclixlrfukdt", "yczwwaqczolx", "ycltoweyzydw",
    "ycyyugndcoaq", "ycdgcdzifoug", "ycuyjiygbkfp", "ycmwjshjoprm", "ycylelhknolm", "ycnvhbixjgha",
    "ycaoiuyizouh", "ycbjtetfqizu", "ycettpowoucv", "yctgjvxsjovg"};

// Language texts are Win-1252 strings; every caption goes through this conversion.
QString Text(const std::string& s) { return Win1252ToQString(s); }

// Refills a box with its items, keeping the choice.
void FillBox(QComboBox* box, std::initializer_list<const char*> keys)
{
    // currentIndex is -1 on an empty box, so it is taken as 0; after the refill it is clamped to
    // the last item, e.g. index 2 with two keys becomes 1.
    const int index = std::max(0, box->currentIndex());
    box->clear();
    for (const char* key : keys) box->addItem(Text(Lg.Txt(key)));
    box->setCurrentIndex(std::min(index, box->count() - 1));
}

// With autoDefault off, a button that has focus does not become the dialog's default button.
QPushButton* Button(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The controls are built top to bottom into one vertical layout; ClearEditor runs last because it
// needs every list, box and notebook to exist.
TAdvFilterForm::TAdvFilterForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);

    spSkinGroupBox2 = new QGroupBox(this);
    auto* top = new QGridLayout(spSkinGroupBox2);
    MinLabel = new QLabel(spSkinGroupBox2);
    FilterNameEdit = new QLineEdit(spSkinGroupBox2);
    FilterNameEdit->setObjectName("FilterNameEdit");
    spSkinStdLabel2 = new QLabel(spSkinGroupBox2);
    RulesBox = new QComboBox(spSkinGroupBox2);
    RulesBox->setObjectName("RulesBox");
    top->addWidget(MinLabel, 0, 0);
    top->addWidget(FilterNameEdit, 0, 1);
    top->addWidget(spSkinStdLabel2, 1, 0);
    top->addWidget(RulesBox, 1, 1);
    outer->addWidget(spSkinGroupBox2);

    RulesPanel = new QGroupBox(this);
    auto* rules = new QVBoxLayout(RulesPanel);
    Tabs = new QTabWidget(RulesPanel);
    // Group tabs are added in group order and the size tab last, so a tab's index equals its index
    // in TabPages and TabKeys.
    for (int g = 0; g < qbEditorGroupCount; ++g) Tabs->addTab(buildGroupTab(g), QString());
    Tabs->addTab(buildSizeTab(), QString());
    // Names are set only here because buildGroupTab and buildSizeTab fill TabPages while the tabs
    // are added.
    for (int t = 0; t <= qbEditorGroupCount; ++t) TabPages[static_cast<size_t>(t)]->setObjectName(TabNames[t]);
    rules->addWidget(Tabs);
    outer->addWidget(RulesPanel, 1);

    spSkinGroupBox1 = new QGroupBox(this);
    auto* options = new QVBoxLayout(spSkinGroupBox1);
    DoubleChk = new QCheckBox(spSkinGroupBox1);
    AlwaysDeleteChk = new QCheckBox(spSkinGroupBox1);
    options->addWidget(DoubleChk);
    options->addWidget(AlwaysDeleteChk);
    outer->addWidget(spSkinGroupBox1);

    auto* buttons = new QHBoxLayout;
    ViewDescriptionBtn = Button(this, "ViewDescriptionBtn");
    OKBtn = Button(this, "OKBtn");
    CloseBtn = Button(this, "CloseBtn");
    buttons->addWidget(ViewDescriptionBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CloseBtn);
    outer->addLayout(buttons);
    connect(ViewDescriptionBtn, &QPushButton::clicked, this, [this] { ViewDescriptionBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });

    // The defaults call the global routines; with either function left empty, the matching button
    // does nothing.
    ImportTerms = [](bool splitWords, TStrings& list) { ::ImportTerms(splitWords, list); };
    ExportTerms = [](const TStrings& list) { ::ExportTerms(list); };
    resize(640, 560);
    ClearEditor();
}

// Unregisters from the edited filter so it does not report its freeing to a destroyed form.
TAdvFilterForm::~TAdvFilterForm() { SetEditedFilter(nullptr); }

// The lists of a group are the consecutive range starting at FirstListOfGroup(group) with
// ListsOfGroup(group) entries; each becomes one notebook page, and its EditorLists entry names the
// page it sits on.
QWidget* TAdvFilterForm::buildGroupTab(int group)
{
    auto* page = new QWidget;
    TabPages[static_cast<size_t>(group)] = page;
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto* nb = new TXNotebook(page);
    nb->setObjectName(NotebookNames[group]);
    Notebooks[static_cast<size_t>(group)] = nb;
    // Pages are added between BeginLoad and Loaded, so the notebook has all of them before any
    // page is filled or shown.
    nb->BeginLoad();
    const int first = FirstListOfGroup(group);
    for (int l = first; l < first + ListsOfGroup(group); ++l) nb->AddPage(PageKeys[l]);
    nb->SetButtonsMode(true);
    nb->Loaded();
    for (int l = first; l < first + ListsOfGroup(group); ++l) {
        const TqbEditorListInfo& info = EditorLists[static_cast<size_t>(l)];
        auto* pageLayout = new QVBoxLayout(nb->Page(info.Page));
        pageLayout->setContentsMargins(2, 2, 2, 2);
        // Only lists whose entry has a BoxName get an and/or box above them; the others keep a
        // null entry in AndOrBoxes.
        if (info.BoxName) {
            auto* box = new QComboBox(nb->Page(info.Page));
            box->setObjectName(info.BoxName);
            AndOrBoxes[static_cast<size_t>(l)] = box;
            pageLayout->addWidget(box);
        }
        auto* list = new TAdvTermList(nb->Page(info.Page));
        list->setObjectName(info.ListName);
        Lists[static_cast<size_t>(l)] = list;
        pageLayout->addWidget(list, 1);
        if (QComboBox* box = AndOrBoxes[static_cast<size_t>(l)]) {
            // Choosing index 1 switches the list to the "and" mark; any other index shows the "or"
            // mark.
            connect(box, &QComboBox::currentIndexChanged, this, [list](int index) { list->SetAndMarks(index == 1); });
        }
    }
    nb->SetPageIndex(0);
    row->addWidget(nb, 1);

    auto* column = new QVBoxLayout;
    const QString prefix = GroupPrefix[group];
    const size_t g = static_cast<size_t>(group);
    AddBtns[g] = Button(page, prefix + "AddBtn");
    ImportBtns[g] = Button(page, prefix + "ImportBtn");
    RemoveBtns[g] = Button(page, prefix + "RemoveBtn");
    ClearBtns[g] = Button(page, prefix + "ClearBtn");
    ExportBtns[g] = Button(page, prefix + "ExportBtn");
    for (QPushButton* b : {AddBtns[g], ImportBtns[g], RemoveBtns[g], ClearBtns[g], ExportBtns[g]}) column->addWidget(b);
    column->addStretch(1);
    // Each handler captures its group number, so the same handler serves all eight tabs.
    connect(AddBtns[g], &QPushButton::clicked, this, [this, group] { AddBtnClick(group); });
    connect(ImportBtns[g], &QPushButton::clicked, this, [this, group] { ImportBtnClick(group); });
    connect(RemoveBtns[g], &QPushButton::clicked, this, [this, group] { RemoveBtnClick(group); });
    connect(ClearBtns[g], &QPushButton::clicked, this, [this, group] { ClearBtnClick(group); });
    connect(ExportBtns[g], &QPushButton::clicked, this, [this, group] { ExportBtnClick(group); });
    row->addLayout(column);
    layout->addLayout(row, 1);

    // The last group gets the extra controls that set how many body lines are searched.
    if (group == qbEditorGroupCount - 1) {  // the body tab: how much of the body is searched
        spSkinStdLabel4 = new QLabel(page);
        spSkinStdLabel4->setWordWrap(true);
        layout->addWidget(spSkinStdLabel4);
        auto* lines = new QHBoxLayout;
        BodyChk = new QCheckBox(page);
        BodyChk->setObjectName("BodyChk");
        LinesUpDown = new QSpinBox(page);
        LinesUpDown->setObjectName("BodyLinesEdit");
        // The spin box clamps any value SetState gives it to 1..qbEditorMaxLines.
        LinesUpDown->setRange(1, qbEditorMaxLines);
        spSkinStdLabel3 = new QLabel(page);
        lines->addWidget(BodyChk);
        lines->addWidget(LinesUpDown);
        lines->addWidget(spSkinStdLabel3);
        lines->addStretch(1);
        layout->addLayout(lines);
    }
    return page;
}

// The size tab has no lists: a comparison box and a KB value from 0 to qbEditorMaxKB, with the
// page recorded as TabPages[qbEditorGroupCount].
QWidget* TAdvFilterForm::buildSizeTab()
{
    auto* page = new QWidget;
    TabPages[qbEditorGroupCount] = page;
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    SizeBox = new QComboBox(page);
    SizeBox->setObjectName("SizeBox");
    KbUpDown = new QSpinBox(page);
    KbUpDown->setObjectName("KBEdit");
    KbUpDown->setRange(0, qbEditorMaxKB);
    row->addWidget(SizeBox);
    row->addWidget(KbUpDown);
    // The unit label is fixed text; RefreshLanguage does not translate it.
    row->addWidget(new QLabel("KB", page));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

void TAdvFilterForm::loadMarkImages()
{
    // Both icons are reset first, so an image missing from the new language leaves a null icon
    // instead of the old one, and the lists then show no marks.
    orMark_ = QIcon();
    andMark_ = QIcon();
    for (auto [name, icon] : {std::pair<const char*, QIcon*>{"or", &orMark_}, {"and", &andMark_}}) {
        // Drawn on magenta where the list shows through.
        const QImage mark = MaskedBitmapFromBytes(Lg.GetItem(name).DataString());
        if (!mark.isNull()) *icon = QIcon(QPixmap::fromImage(mark));
    }
    // Every list gets both images, because a list may switch between "or" and "and" marks later.
    for (TAdvTermList* list : Lists) list->SetMarkImages(orMark_, andMark_);
}

void TAdvFilterForm::RefreshLanguage()
{
    setWindowTitle(Text(Lg.Cap("ycetwqjtmmvc")));
    spSkinGroupBox2->setTitle(Text(Lg.Cap("ycehcqgxnjdf")));
    MinLabel->setText(Text(Lg.Cap("ycpxlaisrkkm")));
    spSkinStdLabel2->setText(Text(Lg.Txt("ytvzqvwhvwzy")));
    // FillBox keeps the choice, so changing the language does not change the rule setting.
    FillBox(RulesBox, {"ytjarxkwvpqj", "ytcvdsofwxkw"});
    RulesPanel->setTitle(Text(Lg.Cap("ycmjsqobvpzv")));
    for (int t = 0; t <= qbEditorGroupCount; ++t) Tabs->setTabText(t, Text(Lg.Cap(TabKeys[t])));
    for (size_t g = 0; g < qbEditorGroupCount; ++g) {
        AddBtns[g]->setText(Text(Lg.Cap("yctrprswihbt")));
        ImportBtns[g]->setText(Text(Lg.Cap("yceosyakmsqb")));
        ExportBtns[g]->setText(Text(Lg.Cap("yckkjsrxdarp")));
        RemoveBtns[g]->setText(Text(Lg.Cap("ychkbyqvdoiw")));
        ClearBtns[g]->setText(Text(Lg.Cap("ycbypznogyqa")));
    }
    // Page 0 of a notebook shows its caption alone; every later page shows the or-word, a space
    // and its caption.
    const std::string orWord = Lg.W("ywczmpfosvxn");
    for (int l = 0; l < qbEditorListCount; ++l) {
        const TqbEditorListInfo& info = EditorLists[static_cast<size_t>(l)];
        const std::string caption = Lg.Cap(PageKeys[l]);
        Notebooks[static_cast<size_t>(info.Group)]->RenamePage(info.Page, info.Page == 0 ? caption : orWord + " " + caption);
        // Index 0 and index 1 of every and/or box; index 1 is the one that turns on the list's
        // "and" marks.
        if (QComboBox* box = AndOrBoxes[static_cast<size_t>(l)]) FillBox(box, {"ytpfuzzhzgxf", "ytcdqwgyoqim"});
    }
    spSkinStdLabel4->setText(Text(Lg.Txt("ytocryngukiw")));
    BodyChk->setText(Text(Lg.W("ywcgvxtxcnzj")));
    spSkinStdLabel3->setText(Text(Lg.W("ywehgsvtbkla")));
    FillBox(SizeBox, {"ytfqagdxrzib", "ytskbqxpmibb", "ytsjlegcmvlu"});
    spSkinGroupBox1->setTitle(Text(Lg.Cap("ycftvmczgiwa")));
    DoubleChk->setText(Text(Lg.Txt("ytqikiaynhkc")));
    AlwaysDeleteChk->setText(Text(Lg.Txt("ytukqjmqzvvw")));
    ViewDescriptionBtn->setText(Text(Lg.Cap("ycqktuajwnqz")));
    OKBtn->setText(Text(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Text(Lg.Cap("ycmrxtrdrmcs")));
    // The mark images are language items, so they are reloaded with the texts.
    loadMarkImages();
}

// ---------------------------------------------------------------------------------------------
// The edited filter

void TAdvFilterForm::SetEditedFilter(TKvXSkinTCustomFilterBase* filter)
{
    // Setting the same filter again does nothing, so the listener is never registered twice.
    if (filter == edited_) return;
    // The old filter drops this form from its listeners before the new one adds it, so only the
    // current filter can report its freeing.
    if (edited_) edited_->RemoveFreeListener(this);
    edited_ = filter;
    if (edited_) edited_->AddFreeListener(this);
}

void TAdvFilterForm::ComponentFreed(TComponent* component)
{
    // Only the edited filter clears the reference; after that EditedFilter is null and OK rejects
    // the dialog instead of building.
    if (component == edited_) edited_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// State

TqbAdvFilterState TAdvFilterForm::State() const
{
    TqbAdvFilterState s;
    s.Name = QStringToWin1252(FilterNameEdit->text());
    // Any index of the rules box other than rbAllRules counts as rbAnyRule.
    s.Rules = RulesBox->currentIndex() == rbAllRules ? rbAllRules : rbAnyRule;
    s.DoubleCheck = DoubleChk->isChecked();
    s.AlwaysDelete = AlwaysDeleteChk->isChecked();
    for (size_t l = 0; l < qbEditorListCount; ++l) {
        s.Lists[l].Rows = Lists[l]->Rows();
        // Lists without an and/or box always store AndTerms as false.
        s.Lists[l].AndTerms = AndOrBoxes[l] && AndOrBoxes[l]->currentIndex() == 1;
    }
    s.BodyChk = BodyChk->isChecked();
    s.BodyLines = LinesUpDown->value();
    // An empty choice (-1) is stored as 0.
    s.SizeBox = std::max(0, SizeBox->currentIndex());
    s.KB = KbUpDown->value();
    return s;
}

void TAdvFilterForm::SetState(const TqbAdvFilterState& s)
{
    FilterNameEdit->setText(Text(s.Name));
    RulesBox->setCurrentIndex(s.Rules == rbAllRules ? 1 : 0);
    DoubleChk->setChecked(s.DoubleCheck);
    AlwaysDeleteChk->setChecked(s.AlwaysDelete);
    for (size_t l = 0; l < qbEditorListCount; ++l) {
        Lists[l]->SetRows(s.Lists[l].Rows);
        // A list without an and/or box shows "or" marks even if the state asks for "and".
        const bool andTerms = AndOrBoxes[l] && s.Lists[l].AndTerms;
        if (AndOrBoxes[l]) AndOrBoxes[l]->setCurrentIndex(andTerms ? 1 : 0);
        // Called directly because setCurrentIndex emits no signal when the index does not change,
        // and the list's marks would then keep their old setting.
        Lists[l]->SetAndMarks(andTerms);
    }
    BodyChk->setChecked(s.BodyChk);
    LinesUpDown->setValue(s.BodyLines);
    SizeBox->setCurrentIndex(s.SizeBox);
    KbUpDown->setValue(s.KB);
}

void TAdvFilterForm::ClearEditor()
{
    // Open in-place editors are closed first, so no pending text is committed into the reset lists
    // afterwards.
    for (TAdvTermList* list : Lists) list->EndEdit();
    TqbAdvFilterState s;
    // The reset values come from ClearEditorState and go through SetState like any other state.
    ClearEditorState(s);
    SetState(s);
    // Showing the first tab and every notebook's first page is left to ClearEditor; SetState
    // changes neither.
    Tabs->setCurrentIndex(0);
    for (TXNotebook* nb : Notebooks) nb->SetPageIndex(0);
}

void TAdvFilterForm::LoadFilter()
{
    // Clearing first also resets the tab, the pages and any open edits; with no edited filter the
    // editor stays cleared.
    ClearEditor();
    if (!edited_) return;
    TqbAdvFilterState s;
    ::LoadFilter(*edited_, s);
    SetState(s);
}

// State is read when this is called, so pending edits must be ended before it.
void TAdvFilterForm::BuildFilter(TKvXSkinTCustomFilterBase& f) const { ::BuildFilter(State(), f); }

void TAdvFilterForm::BuildDescription(TKvXSkinTFilterBase& f) { ::BuildDescription(f); }

// ---------------------------------------------------------------------------------------------
// Buttons

void TAdvFilterForm::endEdits()
{
    // Focus leaves the term lists first; EndEdit then commits and closes any edit still open, so
    // State reads what was typed.
    FilterNameEdit->setFocus();
    for (TAdvTermList* list : Lists) list->EndEdit();
}

void TAdvFilterForm::OKBtnClick()
{
    endEdits();
    if (!edited_) {  // the filter was deleted while the editor was open
        reject();
        return;
    }
    // The edits are ended before the filter is built, so the last typed term is included.
    BuildFilter(*edited_);
    accept();
}

void TAdvFilterForm::ViewDescriptionBtnClick()
{
    // The description form is owned here and deleted when the handler returns.
    std::unique_ptr<TDescriptionForm> form(TXForm::Create<TDescriptionForm>(this));
    endEdits();
    // A throwaway filter takes the editor's state, so the description shows unsaved edits without
    // touching the edited filter.
    TKvXSkinTCustomFilterBase temp;
    temp.SetName("DescriptionFilterBase");
    BuildFilter(temp);
    // The title and the rich text are read back from temp's FilterName and FilterDescription after
    // BuildFilter.
    form->setWindowTitle(Text(Lg.Cap("yctkopogtccc") + ": " + temp.FilterName));
    form->RE->LoadFromString(temp.FilterDescription);
    // DescriptionWindow returns the form only while exec runs; the pointer is cleared before the
    // form is deleted.
    description_ = form.get();
    form->exec();
    description_ = nullptr;
}

int TAdvFilterForm::CurrentListIndex(int group) const
{
    // A notebook with no current page (-1) is taken as page 0, and the page is clamped to the
    // group's last list; e.g. a group starting at list 3 with three lists maps page 1 to list 4
    // and page 5 to list 5.
    const int page = std::max(0, Notebooks[static_cast<size_t>(group)]->PageIndex());
    return FirstListOfGroup(group) + std::min(page, ListsOfGroup(group) - 1);
}

TAdvTermList* TAdvFilterForm::CurrentList(int group) const
{
    return Lists[static_cast<size_t>(CurrentListIndex(group))];
}

void TAdvFilterForm::AddBtnClick(int group)
{
    TAdvTermList* list = CurrentList(group);
    // The list takes focus before AddRow opens the new row's editor.
    list->setFocus();
    list->AddRow();
}

void TAdvFilterForm::RemoveBtnClick(int group) { CurrentList(group)->RemoveSelected(); }

void TAdvFilterForm::ClearBtnClick(int group)
{
    TAdvTermList* list = CurrentList(group);
    // The edit in progress is committed before the question, so a No answer keeps it.
    list->EndEdit();
    // Only a Yes answer clears the list.
    if (XMessageDialog(Lg.Msg("ymyvfbmtbaha"), Lg.Cap("ycwspgffdqkv"), miQuestion, 0, MsgButtonsYesNo) != mrYes) return;
    list->clear();
}

void TAdvFilterForm::ImportBtnClick(int group)
{
    // An empty ImportTerms makes the button do nothing.
    if (!ImportTerms) return;
    const int l = CurrentListIndex(group);
    const TqbEditorListInfo& info = EditorLists[static_cast<size_t>(l)];
    // Address lists take only the e-mail address of each line.
    const bool splitWords = info.Page == 0 && (info.Test == faMailIs || info.Test == faToIs || info.Test == faReplyToIs);
    // The list is set to ignore duplicates, so a term repeated in the file arrives once.
    TStringList terms(true, TDuplicates::dupIgnore);
    ImportTerms(splitWords, terms);
    TAdvTermList* list = Lists[static_cast<size_t>(l)];
    list->EndEdit();
    // Imported terms are appended after the existing rows, not in place of them.
    list->AppendRows(TermsOfRows(terms.ToVector()));
}

void TAdvFilterForm::ExportBtnClick(int group)
{
    // An empty ExportTerms makes the button do nothing.
    if (!ExportTerms) return;
    TAdvTermList* list = CurrentList(group);
    list->EndEdit();
    TStringList terms(true, TDuplicates::dupIgnore);
    // The rows pass through TermsOfRows, and the list is set to ignore duplicates, so a repeated
    // term is written once.
    terms.AddStrings(TermsOfRows(list->Rows()));
    ExportTerms(terms);
}
