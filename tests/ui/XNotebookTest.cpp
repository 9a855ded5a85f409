// The notebook: page list operations and what they select, the page buttons' stacking
// around the current page, ActivePage by name, loading, and a picture of the buttons mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <vector>

#include "support/Screens.h"
#include "ui/XImageList.h"
#include "ui/XNotebook.h"

namespace {

std::vector<std::string> Names(TXNotebook& nb)
{
    std::vector<std::string> names;
    // Reads captions through the Pages list by index, in list order.
    for (int i = 0; i < nb.Pages().Count(); ++i) names.push_back(nb.Pages().Get(i));
    return names;
}

// The visible pages (exactly the current one when there is one).
std::vector<std::string> Shown(TXNotebook& nb)
{
    // isVisibleTo(&nb) judges visibility relative to the notebook, so this works while the
    // notebook itself is never shown, as in most tests here.
    std::vector<std::string> shown;
    for (int i = 0; i < nb.PageCount(); ++i)
        if (nb.Page(i)->isVisibleTo(&nb)) shown.push_back(nb.Page(i)->Caption());
    return shown;
}

TEST(XNotebook, NewNotebookShowsItsDefaultPage)
{
    TXNotebook nb;
    // A new notebook is 150 by 150 with one page, "Default", selected and visible.
    EXPECT_EQ(nb.width(), 150);
    EXPECT_EQ(nb.height(), 150);
    EXPECT_EQ(Names(nb), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(nb.PageIndex(), 0);
    EXPECT_EQ(nb.ActivePage(), "Default");
    EXPECT_EQ(Shown(nb), (std::vector<std::string>{"Default"}));
}

TEST(XNotebook, PageOperationsSelectAsTheyShould)
{
    struct Step {
        const char* What;
        std::function<void(TXNotebook&)> Do;
        std::vector<std::string> Pages;
        int Index;
        const char* Active;
    };
    // The steps run in order on one notebook, and each builds on the one before. Insert selects
    // the new page. Exchange keeps C current at its new index 0. Deleting the current page or
    // another page both leave index 0 selected. An unknown name or an index outside the list
    // changes nothing, and an empty list gives -1 and "".
    const std::vector<Step> steps = {
        {"clear", [](TXNotebook& n) { n.Pages().Clear(); }, {}, -1, ""},
        {"add A", [](TXNotebook& n) { n.Pages().Add("A"); }, {"A"}, 0, "A"},
        {"add B", [](TXNotebook& n) { n.Pages().Add("B"); }, {"A", "B"}, 1, "B"},
        {"add C", [](TXNotebook& n) { n.Pages().Add("C"); }, {"A", "B", "C"}, 2, "C"},
        {"insert X at 1", [](TXNotebook& n) { n.Pages().Insert(1, "X"); }, {"A", "X", "B", "C"}, 1, "X"},
        {"select C", [](TXNotebook& n) { n.SetPageIndex(3); }, {"A", "X", "B", "C"}, 3, "C"},
        {"exchange 0 and 3", [](TXNotebook& n) { n.Pages().Exchange(0, 3); }, {"C", "X", "B", "A"}, 0, "C"},
        {"rename 2", [](TXNotebook& n) { n.Pages().Put(2, "Bee"); }, {"C", "X", "Bee", "A"}, 0, "C"},
        {"select by name, any case", [](TXNotebook& n) { n.SetActivePage("bee"); }, {"C", "X", "Bee", "A"}, 2, "Bee"},
        {"unknown name", [](TXNotebook& n) { n.SetActivePage("none"); }, {"C", "X", "Bee", "A"}, 2, "Bee"},
        {"index outside", [](TXNotebook& n) { n.SetPageIndex(7); }, {"C", "X", "Bee", "A"}, 2, "Bee"},
        {"delete current", [](TXNotebook& n) { n.Pages().Delete(2); }, {"C", "X", "A"}, 0, "C"},
        {"select A", [](TXNotebook& n) { n.SetPageIndex(2); }, {"C", "X", "A"}, 2, "A"},
        {"delete other", [](TXNotebook& n) { n.Pages().Delete(1); }, {"C", "A"}, 0, "C"},
        {"delete first", [](TXNotebook& n) { n.Pages().Delete(0); }, {"A"}, 0, "A"},
        {"delete last", [](TXNotebook& n) { n.Pages().Delete(0); }, {}, -1, ""},
        {"select without pages", [](TXNotebook& n) { n.SetPageIndex(0); }, {}, -1, ""},
    };
    TXNotebook nb;
    // Buttons mode is on, so every step also checks one button per page, captioned like its page.
    nb.SetButtonsMode(true);
    for (const Step& s : steps) {
        s.Do(nb);
        EXPECT_EQ(Names(nb), s.Pages) << s.What;
        EXPECT_EQ(nb.PageIndex(), s.Index) << s.What;
        EXPECT_EQ(nb.ActivePage(), s.Active) << s.What;
        if (s.Index >= 0)
            EXPECT_EQ(Shown(nb), (std::vector<std::string>{s.Active})) << s.What;
        else
            EXPECT_TRUE(Shown(nb).empty()) << s.What;
        // ASSERT stops at a count mismatch, so the indexing below stays inside Buttons().
        ASSERT_EQ(nb.Buttons().size(), s.Pages.size()) << s.What;
        for (size_t i = 0; i < s.Pages.size(); ++i)
            EXPECT_EQ(nb.Buttons()[i]->text().toStdString(), s.Pages[i]) << s.What;
    }
}

TEST(XNotebook, PageChangedFiresOnlyWhenThePageChanges)
{
    TXNotebook nb;
    nb.Pages().Add("Two");
    std::vector<int> seen;
    // Attached after Add("Two") has already selected index 1. SetPageIndex(1) changes nothing, 0
    // fires, 5 is outside and ignored, and adding "Three" selects and fires 2, which gives {0, 2}.
    nb.OnPageChanged = [&](TXNotebook* sender) { seen.push_back(sender->PageIndex()); };
    nb.SetPageIndex(1);  // the current one
    nb.SetPageIndex(0);
    nb.SetPageIndex(5);
    nb.Pages().Add("Three");
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
}

TEST(XNotebook, ButtonsStackAboveAndBelowTheCurrentPage)
{
    TXNotebook nb;
    nb.resize(200, 300);
    nb.Pages().Clear();
    for (const char* name : {"One", "Two", "Three", "Four"}) nb.Pages().Add(name);
    nb.SetButtonsMode(true);
    nb.show();
    for (int current = 0; current < 4; ++current) {
        SCOPED_TRACE(current);
        // Clicking a page's button selects that page.
        nb.Buttons()[static_cast<size_t>(current)]->click();
        ASSERT_EQ(nb.PageIndex(), current);
        const QRect page = nb.Page(current)->geometry();
        // top holds the expected top edge of the next item. QRect's bottom is inclusive, so the
        // next item starts at bottom() + 1.
        int top = nb.contentsRect().top();
        for (int i = 0; i < 4; ++i) {
            const TXNotebookPageButton* b = nb.Buttons()[static_cast<size_t>(i)];
            EXPECT_EQ(b->PageIndex(), i);
            // Buttons up to and including the current page's align to the top; later ones align to
            // the bottom.
            EXPECT_EQ(b->Align(), i > current ? TXNotebookPageButton::alBottom : TXNotebookPageButton::alTop);
            // Buttons and the page follow one another without gaps, from top to bottom.
            if (i == current + 1) {
                EXPECT_EQ(page.top(), top);
                top = page.bottom() + 1;
            }
            EXPECT_EQ(b->geometry().top(), top) << i;
            top = b->geometry().bottom() + 1;
        }
        // With the last page current no button follows it, so its position is checked after the
        // loop.
        if (current == 3) {
            EXPECT_EQ(page.top(), top);
        }
        // Whichever item comes last must end exactly at the bottom of contentsRect, leaving no
        // gap.
        const int bottom = current == 3 ? page.bottom() : nb.Buttons()[3]->geometry().bottom();
        EXPECT_EQ(bottom, nb.contentsRect().bottom());
    }
    nb.SetPageIndex(1);
    // The label is owned by page 1 and only gives the picture some content.
    auto* text = new QLabel("Page two", nb.Page(1));
    text->move(8, 8);
    text->show();
    EXPECT_TRUE(qbtest::SaveScreen(nb, "XNotebook", "ButtonsMode"));
    // Leaving buttons mode removes every button, and the current page then fills the whole
    // contentsRect.
    nb.SetButtonsMode(false);
    EXPECT_TRUE(nb.Buttons().empty());
    EXPECT_EQ(nb.Page(1)->geometry(), nb.contentsRect());
}

TEST(XNotebook, ButtonsShowThePageImagesAndForgetADeletedList)
{
    TXNotebook nb;
    auto* images = new TImageList;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images->Add(QIcon(red));
    // Image index 0 refers to the red icon added just above.
    nb.Page(0)->ImageIndex = 0;
    nb.SetButtonsMode(true);
    nb.SetImages(images);
    ASSERT_EQ(nb.Buttons().size(), 1u);
    EXPECT_FALSE(nb.Buttons()[0]->icon().isNull());
    // After the list is deleted the notebook drops its pointer and clears the button's icon.
    delete images;
    EXPECT_EQ(nb.Images(), nullptr);
    EXPECT_TRUE(nb.Buttons()[0]->icon().isNull());
}

TEST(XNotebook, FocusInsideMovesToTheFirstControlOfTheNewPage)
{
    QWidget window;
    auto* nb = new TXNotebook(&window);
    nb->Pages().Add("Second");
    auto* first = new QLineEdit(nb->Page(0));
    auto* second = new QLineEdit(nb->Page(1));
    window.show();
    nb->SetPageIndex(0);
    // The window must be active for setFocus to take effect and for focusWidget to report it.
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);
    // Focus was inside the notebook, so changing page moves it to the first control of the new
    // page.
    nb->SetPageIndex(1);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(XNotebook, LoadingShowsTheStoredIndexOrNone)
{
    TXNotebook nb;
    // BeginLoad empties the page list.
    nb.BeginLoad();
    EXPECT_EQ(nb.PageCount(), 0);
    nb.Pages().Add("A");
    nb.Pages().Add("B");
    // An index set during loading is applied at Loaded. Index 1 of two pages is valid and shows B.
    nb.SetPageIndex(1);
    nb.Loaded();
    EXPECT_EQ(nb.PageIndex(), 1);
    EXPECT_EQ(Shown(nb), (std::vector<std::string>{"B"}));

    nb.BeginLoad();
    nb.Pages().Add("A");
    // With one page, the stored index 4 is outside the list, so Loaded leaves no page selected and
    // none shown.
    nb.SetPageIndex(4);
    nb.Loaded();
    EXPECT_EQ(nb.PageIndex(), -1);
    EXPECT_EQ(nb.ActivePage(), "");
    EXPECT_TRUE(Shown(nb).empty());
}

}  // namespace
