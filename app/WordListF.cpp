/*
 * Backs two word-row windows built on TWordRowsForm: the word list builder and the ignored-words
 * list. Build lays out the shared list, buttons, actions and menus, and each subclass then fills
 * MoveMenu and EditMenu with its own actions. Each move, delete or edit action works on the
 * selected rows. TakeSelected removes those rows and returns their non-blank captions, which the
 * move actions hand to a "Subject Contains" filter or to IgnoredWords. The builder opens the
 * ignored-words window by copying IgnoredWords in and writing its rows back afterwards. It asks to
 * save the filter base on every close.
 */
#include "app/WordListF.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/qbFilterSets.h"
#include "foundation/XStrUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"
#include "ui/XListView.h"
#include "ui/XMenuButton.h"

namespace {

// The "Subject Contains" pair the words go to.
constexpr int32_t SubjectContainsId = -108;

// The list view, telling whether a caption is being edited.
class TWordListView : public TXCustomListView {
public:
    using TXCustomListView::TXCustomListView;
    // state() is protected in the Qt view, so this subclass exposes whether an in-place editor is
    // open.
    bool Editing() const { return state() == EditingState; }
};

QString cap(const char* key)
{
    // A language caption, converted from Win1252 to a QString.
    return Win1252ToQString(Lg.Cap(key));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWordRowsForm

TWordRowsForm::TWordRowsForm(TqbFilters& filters, QWidget* parent) : TXForm(parent), filters_(filters) {}

void TWordRowsForm::Build(const std::vector<QPushButton*>& extraButtons)
{
    resize(460, 400);
    // The actions are created before the menus and the subclass constructors add them to the menus
    // after Build returns, so Build must run first.
    actMoveNormal = new QAction(this);
    actMoveAggressive = new QAction(this);
    actDelete = new QAction(this);
    actEdit = new QAction(this);
    connect(actMoveNormal, &QAction::triggered, this, [this] { actMoveNormalExecute(); });
    connect(actMoveAggressive, &QAction::triggered, this, [this] { actMoveAggressiveExecute(); });
    connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
    connect(actEdit, &QAction::triggered, this, [this] { actEditExecute(); });
    EditMenu = new QMenu(this);
    MoveMenu = new QMenu(this);

    auto* outer = new QVBoxLayout(this);
    EditGroupBox = new QGroupBox(this);
    auto* group = new QHBoxLayout(EditGroupBox);
    WordList = new TWordListView(EditGroupBox);
    WordList->AddColumn(std::string(), 250);
    WordList->header()->setStretchLastSection(true);
    WordList->setRootIsDecorated(false);
    WordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts with the platform edit key or a click on an already selected row; SetWords
    // marks every row editable.
    WordList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    WordList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The form filters the list's key releases so that the Delete key can remove rows; see
    // eventFilter.
    WordList->installEventFilter(this);
    connect(WordList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { EditMenu->popup(WordList->viewport()->mapToGlobal(at)); });
    group->addWidget(WordList, 1);

    auto* side = new QVBoxLayout;
    MoveBtn = new TMenuButton(EditGroupBox);
    MoveBtn->SetDropDownMenu(MoveMenu);
    // A click on the Move button always opens MoveMenu rather than running an action.
    MoveBtn->SetForceDropDown(true);
    DeleteBtn = new QPushButton(EditGroupBox);
    EditBtn = new QPushButton(EditGroupBox);
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    side->addWidget(MoveBtn);
    side->addWidget(DeleteBtn);
    side->addWidget(EditBtn);
    for (QPushButton* b : extraButtons) {
        // The extra buttons may be created without a parent; here they move into the group box,
        // below Edit and above the stretch.
        b->setParent(EditGroupBox);
        side->addWidget(b);
    }
    side->addStretch(1);
    group->addLayout(side);
    outer->addWidget(EditGroupBox, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CloseBtn = new QPushButton(this);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    bottom->addWidget(CloseBtn);
    outer->addLayout(bottom);
}

void TWordRowsForm::SetWords(const std::vector<std::string>& words)
{
    // Updates are switched off while rows are added one by one and switched back on at the end, so
    // the list is repainted once.
    WordList->setUpdatesEnabled(false);
    WordList->ClearItems();
    for (const std::string& word : words) {
        TXListItem* item = WordList->AddItem();
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->SetCaption(word);
    }
    WordList->setUpdatesEnabled(true);
}

std::vector<std::string> TWordRowsForm::Words() const
{
    std::vector<std::string> words;
    words.reserve(static_cast<size_t>(WordList->ItemCount()));
    // Blank captions are returned too, unlike TakeSelected.
    for (int i = 0; i < WordList->ItemCount(); ++i) words.push_back(WordList->Item(i)->Caption());
    return words;
}

std::vector<std::string> TWordRowsForm::TakeSelected()
{
    std::vector<std::string> words;
    std::vector<int> rows;
    for (int i = 0; i < WordList->ItemCount(); ++i) {
        TXListItem* item = WordList->Item(i);
        if (!item->isSelected()) continue;
        rows.push_back(i);
        const std::string caption = item->Caption();
        // A blank row is still deleted but gives no word; the trim only decides this and the
        // caption is kept as typed.
        if (!Trim(caption).empty()) words.push_back(caption);
    }
    // Rows are deleted from the highest index down so that earlier deletions do not shift the
    // others. With rows 1 and 3 selected, deleting 1 first would move row 3 to index 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) WordList->DeleteItem(*it);
    return words;
}

void TWordRowsForm::moveToSubjectFilter(bool aggressive)
{
    // The filter pair is looked up by its id, and aggressive chooses which of its two filters gets
    // the words.
    const TqbSimpleFilterRow& row = SimpleFilterRows[static_cast<size_t>(SimpleFilterRowOf(SubjectContainsId))];
    TKvXSkinTFilterBase* target = filters_.BuiltinSpamFilters(aggressive ? row.Aggressive : row.Normal);
    const std::vector<std::string> words = TakeSelected();
    // Selected blank rows have already been removed at this point; only the call to AddWords is
    // skipped.
    if (words.empty()) return;
    std::string text;
    // Each word ends with CRLF; for example, "cheap" and "win" become "cheap\r\nwin\r\n".
    for (const std::string& w : words) text += w + "\r\n";
    target->AddWords(text);
}

void TWordRowsForm::actMoveNormalExecute()
{
    moveToSubjectFilter(false);
}

void TWordRowsForm::actMoveAggressiveExecute()
{
    moveToSubjectFilter(true);
}

void TWordRowsForm::actDeleteExecute()
{
    TakeSelected();
}

void TWordRowsForm::actEditExecute()
{
    for (int i = 0; i < WordList->ItemCount(); ++i) {
        TXListItem* item = WordList->Item(i);
        if (!item->isSelected()) continue;
        WordList->setCurrentItem(item);
        // Only the first selected row in list order is edited; with nothing selected, nothing
        // happens.
        WordList->editItem(item, 0);
        return;
    }
}

void TWordRowsForm::WordListKeyUp(QKeyEvent* event)
{
    // Acts on the key release, which reaches the form through eventFilter.
    if (event->key() != Qt::Key_Delete) return;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return;
    // While a caption is being edited, Delete belongs to the editor and must not remove rows.
    if (static_cast<TWordListView*>(WordList)->Editing()) return;
    actDeleteExecute();
}

bool TWordRowsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WordList && event->type() == QEvent::KeyRelease) WordListKeyUp(static_cast<QKeyEvent*>(event));
    // The key release is passed on in every case, so the list still handles it normally.
    return TXForm::eventFilter(watched, event);
}

void TWordRowsForm::CloseBtnClick()
{
    // Result 0 marks the modal run as rejected before the window closes.
    setResult(0);
    close();
}

void TWordRowsForm::RefreshRowTexts()
{
    // The list is at least as wide as its column title, with room for the scroll bar that a
    // long list shows, so the title is never cut off.
    WordList->setMinimumWidth(WordList->header()->sectionSizeHint(0) + 2 * WordList->frameWidth() +
                              WordList->verticalScrollBar()->sizeHint().width());
    MoveBtn->setText(cap("ycpuqihkvhej"));
    // Room for the drop-down triangle beside the caption.
    MoveBtn->setMinimumWidth(MoveBtn->fontMetrics().horizontalAdvance(MoveBtn->text()) + 36);
    DeleteBtn->setText(cap("ycxmlzmuycfl"));
    actDelete->setText(cap("ycxmlzmuycfl"));
    EditBtn->setText(cap("ycxreliyduxr"));
    actEdit->setText(cap("ycxreliyduxr"));
    CloseBtn->setText(cap("ycyverzwuhlz"));
    actMoveNormal->setText(cap("ychgputzxicj"));
    actMoveAggressive->setText(
        Win1252ToQString(Lg.Cap("ycoblhvhnfqw") + " (" + Lg.Txt("ytwlbaggrnot") + ")"));
}

// ---------------------------------------------------------------------------------------------
// TIgnoreListForm

TIgnoreListForm::TIgnoreListForm(TqbFilters& filters, QWidget* parent) : TWordRowsForm(filters, parent)
{
    // No extra buttons, and the menus have no move-to-ignored action, since this window is the
    // ignored list itself.
    Build({});
    MoveMenu->addAction(actMoveNormal);
    MoveMenu->addAction(actMoveAggressive);
    EditMenu->addAction(actMoveNormal);
    EditMenu->addAction(actMoveAggressive);
    EditMenu->addSeparator();
    EditMenu->addAction(actDelete);
    EditMenu->addAction(actEdit);
}

void TIgnoreListForm::RefreshLanguage()
{
    setWindowTitle(cap("ycqgtfvvbyyl"));
    EditGroupBox->setTitle(cap("ycqgtfvvbyyl"));
    WordList->headerItem()->setText(0, cap("yckpzsqlfjak"));
    RefreshRowTexts();
}

// ---------------------------------------------------------------------------------------------
// TWordListForm

TWordListForm::TWordListForm(TqbFilters& filters, TIgnoreListForm& ignoreList, QWidget* parent)
    : TWordRowsForm(filters, parent), ignoreList_(ignoreList)
{
    // Made without a parent; Build moves them into the group box.
    IgnoredBtn = new QPushButton;
    HelpBtn = new QPushButton;
    Build({IgnoredBtn, HelpBtn});
    actMoveIgnored = new QAction(this);
    connect(actMoveIgnored, &QAction::triggered, this, [this] { actMoveIgnoredExecute(); });
    connect(IgnoredBtn, &QPushButton::clicked, this, [this] { IgnoredBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    HelpDlg.DlgWidth = 500;
    HelpDlg.DlgHeight = 408;
    HelpDlg.Options = 0;
    HelpDlg.FreeDlg = true;
    MoveMenu->addAction(actMoveNormal);
    MoveMenu->addAction(actMoveAggressive);
    MoveMenu->addSeparator();
    MoveMenu->addAction(actMoveIgnored);
    EditMenu->addAction(actMoveNormal);
    EditMenu->addAction(actMoveAggressive);
    EditMenu->addSeparator();
    EditMenu->addAction(actMoveIgnored);
    EditMenu->addSeparator();
    EditMenu->addAction(actDelete);
    EditMenu->addAction(actEdit);
}

void TWordListForm::actMoveIgnoredExecute()
{
    const std::vector<std::string> words = TakeSelected();
    // Added to IgnoredWords in memory; nothing is saved here.
    if (!words.empty()) filters_.FilterIni()->IgnoredWords()->AddStrings(words);
}

void TWordListForm::IgnoredBtnClick()
{
    TStringList& ignored = *filters_.FilterIni()->IgnoredWords();
    ignoreList_.SetWords(ignored.ToVector());
    // Opens the ignored-words window offset 20 pixels right and down from the builder.
    ignoreList_.move(pos() + QPoint(20, 20));
    ignoreList_.exec();
    ignored.Clear();
    // Runs however the window was closed: IgnoredWords is emptied and refilled from its rows, so
    // deletions and edits made there take effect.
    ignored.AddStrings(ignoreList_.Words());
}

void TWordListForm::HelpBtnClick()
{
    TMemoryStream& help = Lg.GetItem("wlhelp");
    help.SetPosition(0);
    TStringList lines;
    lines.SetText(help.DataString());
    HelpDlg.SetLines(lines);
    HelpDlg.ExecuteSafe();
}

void TWordListForm::FormCloseQuery()
{
    // Marked modified unconditionally, so every close offers to save even when nothing changed.
    FiltersModified = true;
    SaveFiltersAsking();
}

void TWordListForm::done(int result)
{
    // Runs before the base done, so the save comes first on every way of closing.
    FormCloseQuery();
    TWordRowsForm::done(result);
}

void TWordListForm::RefreshLanguage()
{
    setWindowTitle(cap("ycqxpszyujqw"));
    EditGroupBox->setTitle(cap("ycqxpszyujqw"));
    WordList->headerItem()->setText(0, cap("ycgjjkubltww"));
    IgnoredBtn->setText(cap("ycysaghxxurr"));
    HelpBtn->setText(cap("ycjdbllwivuh"));
    actMoveIgnored->setText(cap("yckucdwpafwl"));
    RefreshRowTexts();
}
