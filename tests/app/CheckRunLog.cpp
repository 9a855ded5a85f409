#include "tests/app/CheckRunLog.h"

#include "mail/qbMailLog.h"

int LogCount(const TqbMailLogCollection* log) { return log ? log->Count() : -1; }

TDateTime LogDateAt(const TqbMailLogCollection* log, int index) { return log->GetItem(index)->LogDate; }
