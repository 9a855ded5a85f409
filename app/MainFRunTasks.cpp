// TMainForm's checking run, the tasks beside the accounts: the periodic update check that a
// run makes when it is due, and the user's mail program, started at once or after a run
// that deletes the ticked messages.
//
// Nothing here starts while a run is in progress: the mail program would fetch the mail the
// run has not judged yet, and a Delete Marked inside a run is refused anyway.
#include <QGroupBox>

#include <cmath>

#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "app/MainFRunParts.h"
#include "foundation/XLanguage.h"
#include "foundation/XShellUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "net/MailDate.h"
#include "ui/XListView.h"

namespace {

void SetProgressGroupCaption(TMainForm& f, const std::string& text)
{
    if (f.AccWorkForm) f.AccWorkForm->spSkinGroupBox2->setTitle(Win1252ToQString(text));
}

}  // namespace

void TMainForm::actCheckUpdatesExecute()
{
    if (!updateCheckDue || !OnUpdateAds) return;
    SetProgressGroupCaption(*this, Lg.Txt("ytxjapzqqemz"));
    const bool updated = OnUpdateAds();
    // The group box says what it shows again: the run's progress.
    SetProgressGroupCaption(*this, Lg.Cap("ycwhtkftwwsg"));
    updateCheckDue = !updated;
    if (updated) qbIni->CheckedDate = std::trunc(NowDateTime());
    SaveSettings();
}

void TMainForm::actLaunchMailerExecute()
{
    if (checkInProgress) return;
    if (!RunAnyTicked(*this)) {
        LaunchMailer();
        return;
    }
    launchMailerAfterRun = true;
    DeleteMarkedBtnClick();
    // No run started (no usable account): the flag must not reach a later run.
    if (!checkInProgress) launchMailerAfterRun = false;
}

void TMainForm::LaunchMailer()
{
    launchMailerAfterRun = false;
    (void)RunMailProgram();
}
