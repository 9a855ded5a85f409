// The language wizard's controls in Qt: a menu whose items are the available languages as
// radio entries of one exclusive group (the Languages menu), and a combo box whose entries
// are their names. A click or a choice picks the language (TXLgWizard::Pick).
//
// Each adapter is a child of its widget and so ends with it; it unregisters itself from the
// wizard when it ends. Register it with TXLgWizard::RegisterControl. GUI thread; nothing
// here fails.
#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "foundation/XLanguageWizard.h"

class QActionGroup;
class QComboBox;
class QMenu;

class TXLgMenuControl : public QObject, public TXLgControl {
    Q_OBJECT
public:
    // Fills menu: each fill removes every item it had.
    explicit TXLgMenuControl(QMenu* menu);

    void FillLanguages(const std::vector<std::string>& names) override;
    void MarkLanguage(int index) override;
    QMenu* Menu() const { return menu_; }

private:
    void picked(int index);

    QMenu* menu_;
    QActionGroup* group_ = nullptr;
    int marked_ = -1;
};

class TXLgComboControl : public QObject, public TXLgControl {
    Q_OBJECT
public:
    // The combo box's change picks its entry; filling and marking do not.
    explicit TXLgComboControl(QComboBox* combo);

    void FillLanguages(const std::vector<std::string>& names) override;
    void MarkLanguage(int index) override;
    QComboBox* Combo() const { return combo_; }

private:
    void picked(int index);

    QComboBox* combo_;
    int marked_ = -1;
};
