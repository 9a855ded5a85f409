/*
 * Adapts a QMenu and a QComboBox to TXLgControl. FillLanguages rebuilds the entries, MarkLanguage
 * records the current language in marked_ and shows it, and a user's choice calls LanguagePicked
 * with the entry's index. After the listener returns, each control puts the visible mark back on
 * marked_, so it shows the language that was really set rather than what was clicked.
 */
#include "foundation/gui/XLanguageControls.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>

#include "foundation/gui/XQtStrings.h"

namespace {

// A language name as a menu item shows it: "&" is no accelerator mark there.
QString MenuText(const std::string& name)
{
    // "A&B" becomes "A&&B", which the menu shows as "A&B".
    return Win1252ToQString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

// ---- TXLgMenuControl ----

TXLgMenuControl::TXLgMenuControl(QMenu* menu) : QObject(menu), menu_(menu) {}

void TXLgMenuControl::FillLanguages(const std::vector<std::string>& names)
{
    menu_->clear();
    // Deleting the group deletes the old actions, which it parents; menu_->clear() only took them
    // out of the menu.
    delete group_;
    // Nothing is marked until MarkLanguage is called for the new list.
    marked_ = -1;
    group_ = new QActionGroup(this);
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (size_t i = 0; i < names.size(); ++i) {
        QAction* action = new QAction(MenuText(names[i]), group_);
        action->setCheckable(true);
        menu_->addAction(action);
        const int index = static_cast<int>(i);
        connect(action, &QAction::triggered, this, [this, index] { picked(index); });
    }
}

void TXLgMenuControl::MarkLanguage(int index)
{
    if (!group_) return;
    const QList<QAction*> actions = group_->actions();
    // An index outside the list leaves the old mark in place.
    if (index < 0 || index >= actions.size()) return;
    marked_ = index;
    actions[index]->setChecked(true);
}

void TXLgMenuControl::picked(int index)
{
    // A listener may rebuild the window and so end this control while the language switches.
    const QPointer<TXLgMenuControl> alive(this);
    LanguagePicked(index);
    if (!alive) return;
    // Qt checked the clicked item already; a pick that switched nothing leaves the mark
    // where the language is.
    if (!group_) return;
    const QList<QAction*> actions = group_->actions();
    // If MarkLanguage ran during the pick, marked_ is the new language; with nothing marked, the
    // clicked item is unchecked again.
    if (marked_ >= 0 && marked_ < actions.size())
        actions[marked_]->setChecked(true);
    else if (QAction* checked = group_->checkedAction())
        checked->setChecked(false);
}

// ---- TXLgComboControl ----

TXLgComboControl::TXLgComboControl(QComboBox* combo) : QObject(combo), combo_(combo)
{
    // Filling and marking block the combo's signals, so only the user's changes reach picked.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) { picked(index); });
}

void TXLgComboControl::FillLanguages(const std::vector<std::string>& names)
{
    // Without the blocker, clearing and adding items would emit index changes and pick languages.
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    marked_ = -1;
    for (const std::string& name : names) combo_->addItem(Win1252ToQString(name));
}

void TXLgComboControl::MarkLanguage(int index)
{
    if (index < 0 || index >= combo_->count()) return;
    marked_ = index;
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(index);
}

void TXLgComboControl::picked(int index)
{
    const QPointer<TXLgComboControl> alive(this);
    LanguagePicked(index);
    if (!alive) return;
    // The listener's MarkLanguage has already set the index when the pick switched the language;
    // otherwise the old one is shown again (-1 shows no entry).
    if (combo_->currentIndex() == marked_) return;
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(marked_);
}
