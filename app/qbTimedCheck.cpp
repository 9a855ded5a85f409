/*
 * Answers the timed-check tick by asking Qt for an open modal widget.
 */
#include "app/qbTimedCheck.h"

#include <QApplication>

bool TimedRunMayStart() { return QApplication::activeModalWidget() == nullptr; }
