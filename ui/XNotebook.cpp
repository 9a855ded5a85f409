/*
 * Keeps the pages in pages_ as hidden Qt children and shows one at a time through Select, which
 * tracks it in current_ and pageIndex_, moves focus into it when the notebook held focus,
 * re-aligns the page buttons and fires OnPageChanged. Every list change, whether it comes from
 * Pages (TXNotebookPageAccess) or is called directly, rebuilds the buttons and then reselects
 * unless loading_ is set. While loading_ is set, an index is only stored, and Loaded applies it
 * afterwards. Arrange stacks the buttons at the top and bottom and gives every page the space left
 * between them.
 */
#include "ui/XNotebook.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>

#include "foundation/Win1252.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XImageList.h"

// ---- TXNotebookPage ----

TXNotebookPage::TXNotebookPage(TXNotebook* notebook) : QFrame(notebook)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    // Pages start hidden; only Select shows one.
    hide();
}

void TXNotebookPage::SetCaption(const std::string& caption)
{
    caption_ = caption;
    setObjectName(Win1252ToQString(caption));
}

// ---- TXNotebookPageButton ----

TXNotebookPageButton::TXNotebookPageButton(TXNotebook* notebook, int pageIndex)
    : QPushButton(notebook), notebook_(notebook), pageIndex_(pageIndex)
{
    setFocusPolicy(Qt::TabFocus);
    // The index is fixed when the button is made; RebuildButtons recreates every button after each
    // list change, so the indices stay in step with pages_.
    connect(this, &QPushButton::clicked, this, [this] { notebook_->SetPageIndex(pageIndex_); });
}

// ---- TXNotebookPageAccess ----

int TXNotebookPageAccess::Count() const { return notebook_.PageCount(); }

std::string TXNotebookPageAccess::Get(int index) const
{
    const TXNotebookPage* page = notebook_.Page(index);
    return page ? page->Caption() : std::string();
}

void TXNotebookPageAccess::Put(int index, const std::string& s) { notebook_.RenamePage(index, s); }

void TXNotebookPageAccess::InsertObject(int index, const std::string& s, TObject*)
{
    // An index at or past the end appends; a negative index reaches InsertPage, which clamps it to
    // 0.
    if (index >= Count())
        notebook_.AddPage(s);
    else
        notebook_.InsertPage(index, s);
}

void TXNotebookPageAccess::Delete(int index) { notebook_.DeletePage(index); }
void TXNotebookPageAccess::Clear() { notebook_.ClearPages(); }
void TXNotebookPageAccess::Exchange(int index1, int index2) { notebook_.ExchangePages(index1, index2); }

// ---- TXNotebook ----

TXNotebook::TXNotebook(QWidget* parent) : QFrame(parent), access_(std::make_unique<TXNotebookPageAccess>(*this))
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    resize(150, 150);
    setFocusPolicy(Qt::NoFocus);
    // OnPageChanged is still empty here, so the Select this triggers calls no handler.
    AddPage("Default");
}

TXNotebook::~TXNotebook()
{
    OnPageChanged = nullptr;
    // images_ is a QPointer, so once the image list is gone there is no connection left to cut.
    if (images_) disconnect(imagesChanged_);
}

TXNotebookPage* TXNotebook::Page(int index) const
{
    // Out-of-range indices, including -1, give nullptr; every other method relies on this check.
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TXNotebook::SetPageIndex(int index)
{
    if (loading_) {
        // Any value is stored without a check; Loaded validates it later.
        pageIndex_ = index;
        return;
    }
    // Reselecting the current index or asking for an out-of-range one changes nothing and fires no
    // event.
    if (index == pageIndex_ || index < 0 || index >= PageCount()) return;
    Select(index, false);
}

void TXNotebook::Select(int index, bool force)
{
    TXNotebookPage* page = Page(index);
    // No page means the empty state: pageIndex_ becomes -1, and the event fires only when forced
    // by a list change.
    if (!page) {
        if (current_) current_->hide();
        current_ = nullptr;
        pageIndex_ = -1;
        RebuildButtons();
        if (force && OnPageChanged) OnPageChanged(this);
        return;
    }
    const bool changed = page != current_;
    // Forced calls still proceed when the page is unchanged, so DeletePage can report a change
    // even when page 0 was already current.
    if (!changed && !force && index == pageIndex_) return;
    QWidget* focus = QApplication::focusWidget();
    // Checked before the switch, because hiding the old page can move the focus away.
    const bool hadFocus = focus && isAncestorOf(focus);
    page->raise();
    // The new page is shown before the old one is hidden, so the area is never empty.
    page->show();
    if (current_ && current_ != page) current_->hide();
    current_ = page;
    pageIndex_ = index;
    if (hadFocus) {
        // Walks the focus chain from the page to its first descendant that takes Tab focus;
        // reaching the page again or null ends the search.
        QWidget* first = page->nextInFocusChain();
        while (first && first != page && !(page->isAncestorOf(first) && first->focusPolicy() & Qt::TabFocus))
            first = first->nextInFocusChain();
        if (first && first != page) first->setFocus(Qt::OtherFocusReason);
    }
    AlignButtons();
    if ((changed || force) && OnPageChanged) OnPageChanged(this);
}

std::string TXNotebook::ActivePage() const { return current_ ? current_->Caption() : std::string(); }

void TXNotebook::SetActivePage(const std::string& name)
{
    for (int i = 0; i < PageCount(); ++i)
        if (AnsiSameText(pages_[static_cast<size_t>(i)]->Caption(), name)) {
            SetPageIndex(i);
            return;
        }
}

void TXNotebook::AddPage(const std::string& name) { InsertPage(PageCount(), name); }

void TXNotebook::InsertPage(int index, const std::string& name)
{
    // For example, with 3 pages an index of 7 becomes 3 (append) and -2 becomes 0.
    index = std::clamp(index, 0, PageCount());
    auto* page = new TXNotebookPage(this);
    page->SetCaption(name);
    pages_.insert(pages_.begin() + index, page);
    // Buttons are rebuilt first because the page indices after the insertion point have shifted.
    RebuildButtons();
    if (loading_) {
        // During loading each insertion overwrites the stored index, so the last inserted page is
        // shown unless SetPageIndex is called later.
        pageIndex_ = index;
        return;
    }
    Select(index, true);
}

void TXNotebook::DeletePage(int index)
{
    TXNotebookPage* page = Page(index);
    if (!page) return;
    pages_.erase(pages_.begin() + index);
    // Cleared before the delete so that Select does not hide a freed page.
    if (page == current_) current_ = nullptr;
    delete page;
    RebuildButtons();
    if (loading_) return;
    // After a deletion the first page is selected, not a neighbour; -1 is used when none is left.
    Select(PageCount() > 0 ? 0 : -1, true);
}

void TXNotebook::ClearPages()
{
    for (TXNotebookPage* page : pages_) delete page;
    pages_.clear();
    current_ = nullptr;
    RebuildButtons();
    if (loading_) return;
    // current_ is already null, so this only sets -1 and fires the event.
    Select(-1, true);
}

void TXNotebook::ExchangePages(int index1, int index2)
{
    if (!Page(index1) || !Page(index2) || index1 == index2) return;
    std::swap(pages_[static_cast<size_t>(index1)], pages_[static_cast<size_t>(index2)]);
    // The current page stays shown and its index follows it: for example, with the current page at
    // 0, swapping 0 and 2 sets pageIndex_ to 2. No event fires.
    if (current_) {
        const auto it = std::find(pages_.begin(), pages_.end(), current_);
        pageIndex_ = static_cast<int>(it - pages_.begin());
    }
    RebuildButtons();
}

void TXNotebook::RenamePage(int index, const std::string& name)
{
    TXNotebookPage* page = Page(index);
    if (!page) return;
    page->SetCaption(name);
    // The button is updated in place; its index is the same as the page's.
    if (buttonsMode_ && index < static_cast<int>(buttons_.size()))
        buttons_[static_cast<size_t>(index)]->setText(Win1252ToQString(name));
}

void TXNotebook::BeginLoad()
{
    loading_ = true;
    // With loading_ set, ClearPages skips Select and leaves pageIndex_ unchanged, hence the reset
    // below.
    ClearPages();
    pageIndex_ = -1;
}

void TXNotebook::Loaded()
{
    loading_ = false;
    const int index = pageIndex_;
    // Both are reset so that Select sees a changed page and fires OnPageChanged; an invalid stored
    // index leads to Select(-1, false), which fires nothing.
    pageIndex_ = -1;
    current_ = nullptr;
    for (TXNotebookPage* page : pages_) page->hide();
    Select(Page(index) ? index : -1, false);
}

void TXNotebook::SetButtonsMode(bool on)
{
    if (on == buttonsMode_) return;
    buttonsMode_ = on;
    RebuildButtons();
}

void TXNotebook::SetImages(TImageList* images)
{
    if (images_ == images) return;
    if (images_) disconnect(imagesChanged_);
    images_ = images;
    if (images_) {
        // Only this connection is kept, so that SetImages can cut it when a different list is set.
        imagesChanged_ = connect(images_, &TImageList::Changed, this, [this] { RebuildButtons(); });
        connect(images_, &QObject::destroyed, this, [this] { RebuildButtons(); });
    }
    RebuildButtons();
}

void TXNotebook::RebuildButtons()
{
    for (TXNotebookPageButton* b : buttons_) delete b;
    buttons_.clear();
    if (buttonsMode_) {
        for (int i = 0; i < PageCount(); ++i) {
            auto* b = new TXNotebookPageButton(this, i);
            const TXNotebookPage* page = pages_[static_cast<size_t>(i)];
            b->setText(Win1252ToQString(page->Caption()));
            // An icon is set only when an image list is present and the page's ImageIndex is not
            // negative.
            if (images_ && page->ImageIndex >= 0) b->setIcon(images_->Icon(page->ImageIndex));
            b->show();
            buttons_.push_back(b);
        }
    }
    AlignButtons();
}

void TXNotebook::AlignButtons()
{
    for (TXNotebookPageButton* b : buttons_)
        b->align_ = b->PageIndex() > pageIndex_ ? TXNotebookPageButton::alBottom : TXNotebookPageButton::alTop;
    Arrange();
}

void TXNotebook::Arrange()
{
    // contentsRect excludes the 1-pixel box frame.
    QRect area = contentsRect();
    // Top buttons from the first down, bottom buttons from the last up.
    for (TXNotebookPageButton* b : buttons_) {
        if (b->Align() != TXNotebookPageButton::alTop) continue;
        const int h = b->sizeHint().height();
        b->setGeometry(area.left(), area.top(), area.width(), h);
        area.setTop(area.top() + h);
    }
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        if ((*it)->Align() != TXNotebookPageButton::alBottom) continue;
        const int h = (*it)->sizeHint().height();
        (*it)->setGeometry(area.left(), area.bottom() - h + 1, area.width(), h);
        area.setBottom(area.bottom() - h);
    }
    // Hidden pages get the same area too, so switching pages needs no new layout.
    for (TXNotebookPage* page : pages_) page->setGeometry(area);
}

void TXNotebook::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Arrange();
}
