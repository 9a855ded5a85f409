// "Sound": sounds on or off, the program's own or the user's sound files, browse for and
// test the new-mail and the failure sound. A test plays even with sounds off; a file that
// does not exist is not played. The main window moves the four settings in and out. Made for
// one showing. GUI thread.
#pragma once

#include <string>

#include "foundation/gui/XForm.h"
#include "ui/XFileDialog.h"

class ISoundPlayer;
class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;
class TMenuButton;
class TQuellboxIni;

class TSoundForm : public TXForm {
    Q_OBJECT
public:
    // player plays the tests (not owned; nullptr: no sound).
    explicit TSoundForm(ISoundPlayer* player, QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;  // "Sound Options"
    QCheckBox* EnableSoundChk = nullptr;
    QCheckBox* DefaultSoundChk = nullptr;
    TMenuButton* BrowseBtn = nullptr;
    TMenuButton* TestBtn = nullptr;
    QMenu* BrowseMenu = nullptr;
    QMenu* TestMenu = nullptr;
    QAction* actMailSound = nullptr;
    QAction* actFailedSound = nullptr;
    QAction* actMailSoundTest = nullptr;
    QAction* actFailedSoundTest = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    std::string HeldMailSound;
    std::string HeldFailedSound;
    // The folder of the program's own sounds, with its trailing "/" (AppDir by default).
    std::string SoundFolder;
    // The chooser of the sound files (title and filter set by RefreshLanguage).
    TOpenDialog OpenDialog1;

    // EnableSound, DefaultSound, MailSound and FailedSound into the form, and back.
    void LoadFrom(const TQuellboxIni& ini);
    void SaveTo(TQuellboxIni& ini) const;

    void RefreshLanguage() override;
    void actMailSoundExecute() { browse(HeldMailSound); }
    void actFailedSoundExecute() { browse(HeldFailedSound); }
    void actMailSoundTestExecute();
    void actFailedSoundTestExecute();

private:
    void browse(std::string& held);
    ISoundPlayer* player_;
};
