/*
 * Keeps the registered main window in one file-local pointer, which SetMainWindow replaces and
 * MainWindow returns.
 */
#include "app/qbMainWindow.h"

namespace {
IQuellboxMainWindow* mainWindow = nullptr;
}

IQuellboxMainWindow* MainWindow() { return mainWindow; }
void SetMainWindow(IQuellboxMainWindow* window) { mainWindow = window; }
