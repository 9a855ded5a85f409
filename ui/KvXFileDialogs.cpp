/*
 * Implements the file-dialog components. Each setter of TKvXStdFileDialog first stores the value
 * through the base class and then, when a chooser exists, copies it onto that chooser. The
 * file-name and filter-index getters read the chooser back first. TKvXSaveDialog installs a save
 * chooser at construction, so its setters forward from then on, and ExecuteSafe runs the chooser
 * and copies its file list.
 */
#include "ui/KvXFileDialogs.h"

QB_IMPLEMENT_CLASS(TKvXCustomFileDialog, TKvXCustomDialog)
QB_IMPLEMENT_CLASS(TKvXStdFileDialog, TKvXCustomFileDialog)
QB_IMPLEMENT_CLASS(TKvXSaveDialog, TKvXStdFileDialog)

TKvXCustomFileDialog::TKvXCustomFileDialog(TComponent* owner) : TKvXCustomDialog(owner) {}

// ---- TKvXStdFileDialog ----

void TKvXStdFileDialog::SetCaption(const std::string& value)
{
    TKvXCustomFileDialog::SetCaption(value);
    if (commonDialog_) commonDialog_->Title = value;
}

void TKvXStdFileDialog::SetInitialDir(const std::string& value)
{
    TKvXCustomFileDialog::SetInitialDir(value);
    if (commonDialog_) commonDialog_->InitialDir = value;
}

std::string TKvXStdFileDialog::GetFileName()
{
    // Pulls the chooser's current name into the stored one first, so after a run the caller gets
    // what the user picked rather than what was last set.
    if (commonDialog_) TKvXCustomFileDialog::SetFileName(commonDialog_->FileName);
    return TKvXCustomFileDialog::GetFileName();
}

int32_t TKvXStdFileDialog::GetFilterIndex()
{
    if (commonDialog_) TKvXCustomFileDialog::SetFilterIndex(commonDialog_->FilterIndex);
    return TKvXCustomFileDialog::GetFilterIndex();
}

void TKvXStdFileDialog::SetDefaultExt(const std::string& value)
{
    TKvXCustomFileDialog::SetDefaultExt(value);
    if (commonDialog_) commonDialog_->DefaultExt = value;
}

void TKvXStdFileDialog::SetFileName(const std::string& value)
{
    TKvXCustomFileDialog::SetFileName(value);
    if (commonDialog_) commonDialog_->FileName = value;
}

void TKvXStdFileDialog::SetFilterIndex(int32_t value)
{
    TKvXCustomFileDialog::SetFilterIndex(value);
    if (commonDialog_) commonDialog_->FilterIndex = value;
}

void TKvXStdFileDialog::SetOnCanClose(TOpenCloseQueryEvent value)
{
    // The event is copied to the chooser before the move below, since after std::move the value
    // may be empty.
    if (commonDialog_) commonDialog_->OnCanClose = value;
    TKvXCustomFileDialog::SetOnCanClose(std::move(value));
}

void TKvXStdFileDialog::SetOnFolderChange(TOpenNotifyEvent value)
{
    if (commonDialog_) commonDialog_->OnFolderChange = value;
    TKvXCustomFileDialog::SetOnFolderChange(std::move(value));
}

void TKvXStdFileDialog::SetOnIncludeItem(TIncludeItemEvent value)
{
    if (commonDialog_) commonDialog_->OnIncludeItem = value;
    TKvXCustomFileDialog::SetOnIncludeItem(std::move(value));
}

void TKvXStdFileDialog::SetOnSelectionChange(TOpenNotifyEvent value)
{
    if (commonDialog_) commonDialog_->OnSelectionChange = value;
    TKvXCustomFileDialog::SetOnSelectionChange(std::move(value));
}

void TKvXStdFileDialog::SetOnTypeChange(TOpenNotifyEvent value)
{
    if (commonDialog_) commonDialog_->OnTypeChange = value;
    TKvXCustomFileDialog::SetOnTypeChange(std::move(value));
}

void TKvXStdFileDialog::SetOptions(TOpenOptions value)
{
    TKvXCustomFileDialog::SetOptions(value);
    if (commonDialog_) commonDialog_->Options = value;
}

void TKvXStdFileDialog::SetOptionsEx(TOpenOptionsEx value)
{
    TKvXCustomFileDialog::SetOptionsEx(value);
    if (commonDialog_) commonDialog_->OptionsEx = value;
}

void TKvXStdFileDialog::SetFilter(const std::string& value)
{
    TKvXCustomFileDialog::SetFilter(value);
    if (commonDialog_) commonDialog_->Filter = value;
}

bool TKvXStdFileDialog::ExecuteSafe()
{
    // Without a chooser there is nothing to run: false, and Files is left as it was.
    if (!commonDialog_) return false;
    const bool ok = commonDialog_->Execute();
    Files.Assign(&commonDialog_->Files);
    return ok;
}

// ---- TKvXSaveDialog ----

TKvXSaveDialog::TKvXSaveDialog(TComponent* owner) : TKvXStdFileDialog(owner)
{
    SetCommonDialog(std::make_unique<TSaveDialog>());
    // The base constructors ran before any chooser existed, so nothing was forwarded to one. The
    // stored default options are copied now; the other stored settings are still at their empty or
    // zero defaults.
    CommonDialog()->Options = Options();
}
