/*
 * Builds a modal text-input dialog whose prompt, field, and translated OK and Cancel buttons are
 * children of one QDialog. ShowInputQuery creates the dialog, runs it and reads the field back
 * through InputQueryText. InputQueryText finds the edit by its object name, so both sides must use
 * the same name.
 */
#include "shared/gui/KvInputQueryGui.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "foundation/gui/XQtStrings.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

namespace kv {

namespace {

constexpr const char* kEditName = "InputQueryEdit";
constexpr int kMinimumEditWidth = 320;

}  // namespace

QDialog* CreateInputQueryDialog(const std::string& caption, const std::string& prompt, const std::string& value)
{
    // The dialog has no parent, so the caller owns it and must delete it.
    auto* dialog = new QDialog;
    dialog->setWindowTitle(Win1252ToQString(caption));
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(Win1252ToQString(prompt), dialog);
    auto* edit = new QLineEdit(FileNameToQString(value), dialog);
    edit->setObjectName(kEditName);
    edit->setMinimumWidth(kMinimumEditWidth);
    // Selecting all the text lets typing replace the shown value at once.
    edit->selectAll();
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(Win1252ToQString(CurrentLanguage.GetWord(kvres::CapOK)), QDialogButtonBox::AcceptRole);
    buttons->addButton(Win1252ToQString(CurrentLanguage.GetWord(kvres::CapCancel)), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    return dialog;
}

std::string InputQueryText(const QDialog& dialog)
{
    const auto* edit = dialog.findChild<QLineEdit*>(kEditName);
    return edit ? FileNameFromQString(edit->text()) : std::string();
}

bool ShowInputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    std::unique_ptr<QDialog> dialog(CreateInputQueryDialog(caption, prompt, value));
    // On Cancel or close, value is left as it was; the unique_ptr deletes the dialog on both
    // paths.
    if (dialog->exec() != QDialog::Accepted) return false;
    value = InputQueryText(*dialog);
    return true;
}

}  // namespace kv
