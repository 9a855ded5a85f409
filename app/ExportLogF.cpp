/*
 * Builds the format choice: two radio buttons in one group box, so only one can be checked, and an
 * OK and close row from AddButtonRow with OK first and default. OK accepts and the close button
 * rejects; the form stores nothing itself.
 */
#include "app/ExportLogF.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/FormButtons.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"

TExportLogForm::TExportLogForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    GroupBox = new QGroupBox(this);
    auto* inner = new QVBoxLayout(GroupBox);
    TextBtn = new QRadioButton(GroupBox);
    XMLBtn = new QRadioButton(GroupBox);
    inner->addWidget(TextBtn);
    inner->addWidget(XMLBtn);
    // Plain text starts checked, so a format is chosen even when OK is pressed at once.
    TextBtn->setChecked(true);
    outer->addWidget(GroupBox);
    AddButtonRow(*outer, this, {&OKBtn, &CloseBtn});
    connect(OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TExportLogForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycyjlkckjbjl")));
    GroupBox->setTitle(Win1252ToQString(Lg.Txt("ytodmgngeurh") + ":"));
    TextBtn->setText(Win1252ToQString(Lg.Txt("ytwisiukfbvh")));
    XMLBtn->setText(Win1252ToQString(Lg.Txt("ytxncmpuzbrp")));
    OKBtn->setText(Win1252ToQString(Lg.Cap("ycuwlbrdgkyh")));
    CloseBtn->setText(Win1252ToQString(Lg.Cap("ycmrxtrdrmcs")));
}
