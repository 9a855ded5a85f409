// "Export Log": plain text or XML for the export of the deleted-messages log; the main
// window reads which button is chosen after OK. Made for one showing. GUI thread.
#pragma once

#include "foundation/gui/XForm.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

class TExportLogForm : public TXForm {
    Q_OBJECT
public:
    explicit TExportLogForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox = nullptr;  // "Export log as:"
    QRadioButton* TextBtn = nullptr;
    QRadioButton* XMLBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void RefreshLanguage() override;
};
