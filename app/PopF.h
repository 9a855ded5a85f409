// The pop-up notice beside the tray ("You've got mail!" or a connection failure), with the
// new-mail and failure sounds. Frameless and on top; its close query is the main window's,
// since it is the application's main form. GUI thread.
#pragma once

#include <memory>
#include <string>

#include "app/qbSound.h"
#include "foundation/gui/XForm.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TXTopShapeForm;

class TPopForm : public TXForm {
    Q_OBJECT
public:
    // player: the sound player (not owned); nullptr plays through a Qt player of its own.
    explicit TPopForm(ISoundPlayer* player = nullptr, QWidget* parent = nullptr);
    ~TPopForm() override;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* OpenBtn = nullptr;
    // The balloon shape and the place beside the tray (its TrayIconRect is the main window's
    // tray icon).
    TXTopShapeForm* TopForm = nullptr;

    // The folder of the program's own sounds (with its trailing "/"); the program's folder.
    std::string SoundFolder;

    // The notice text, centred in the group box.
    void SetMessage(const std::string& text);
    // Shows the notice beside the tray icon (next to the task bar of the screen under the
    // mouse when the icon's place is unknown), above other windows, without taking the focus.
    void ShowNotice();
    void PlayMailSound();
    void PlayFailedSound();
    void RefreshLanguage() override;

    void CloseBtnClick();
    void OpenBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<ISoundPlayer> ownPlayer_;
    ISoundPlayer* player_;
};
