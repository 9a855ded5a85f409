// TMainForm's checking run: the minute timer, the connection wait, the triggers and the
// accounts' events. Filled in by the checking run's part.
#include "app/MainF.h"

void TMainForm::CreateRunParts() {}

void TMainForm::AutoCleanTimerTimer() {}

void TMainForm::ConnectWaitTimerTimer() {}

void TMainForm::actAutoCleanStartExecute() {}

void TMainForm::actCancelConnectionExecute() {}

void TMainForm::CheckMailBtnClick() { actAutoCleanStartExecute(); }

bool TMainForm::AbortCheck() { return false; }

bool TMainForm::RunAllowsClose() { return true; }
