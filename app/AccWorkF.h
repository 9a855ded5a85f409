// The progress window of a checking run the user started ("Connection Status"): one row per
// account with its current action and the numbers left on the server and deleted, a progress
// bar, Stop and Skip Account. While it is shown the main window is disabled. During a run its
// close box acts as Stop and the window stays until the run ends and hides it.
// GUI thread.
#pragma once

#include <QString>

#include <string>

#include "foundation/XGraphics.h"
#include "foundation/gui/XForm.h"
#include "mail/qbAccountTypes.h"
#include "ui/XListView.h"

class QGroupBox;
class QIcon;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;
class TqbAccountItem;

// The text colour of a row: blue when the account's last run was done, red when it failed
// or was aborted, the window text colour otherwise (clWindowText).
TColor AccWorkRowColor(TqbCheckResult status);

class TAccWorkForm : public TXForm {
    Q_OBJECT
public:
    explicit TAccWorkForm(QWidget* parent = nullptr);

    QGroupBox* spSkinGroupBox2 = nullptr;  // "Progress"
    QProgressBar* WorkingGauge = nullptr;
    QGroupBox* spSkinGroupBox1 = nullptr;  // "Accounts"
    TXCustomListView* AccountList = nullptr;
    QPushButton* SkipAccountBtn = nullptr;
    QPushButton* StopBtn = nullptr;

    // The rows: each carries its account (not owned). ClearRows drops every row, so no row
    // holds an account that is about to be freed. The account's name shows whole with its
    // image; the window grows for it as far as the screen allows (what does not fit there is
    // elided).
    QTreeWidgetItem* AddRow(TqbAccountItem* account, const QIcon& image = QIcon());
    // After the list's widths were set (the stored ones at start): the window keeps room for
    // every column, as far as the screen allows (the widest column gives up what it lacks).
    void FitToColumns();
    void ClearRows();
    TqbAccountItem* RowAccount(int row) const;
    // Drops the rows of an account that is about to be freed.
    void RemoveAccountRows(const TqbAccountItem* account);
    // Sets a row's texts and colours it by its account's last run status.
    // reason: the tool tip of the row's cells (why the account failed; empty for none).
    void SetRow(int row, const std::string& action, const std::string& left, const std::string& deleted,
                const QString& reason = QString());
    void UpdateRowColor(int row);

    void RefreshLanguage() override;
    void StopBtnClick();
    void SkipAccountBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // Esc: during a run as the close box, else the window hides.
    void reject() override;
};
