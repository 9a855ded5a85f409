// The check-run tests' view of the deleted-messages log, in a file of its own (the log's
// names would meet those of the window layer).
#pragma once

#include "foundation/XTypes.h"

class TqbMailLogCollection;

int LogCount(const TqbMailLogCollection* log);
// The LogDate of the log's entry index.
TDateTime LogDateAt(const TqbMailLogCollection* log, int index);
