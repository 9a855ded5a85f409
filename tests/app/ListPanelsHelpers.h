// Test support for the main window's lists, for test files that cannot include the panels'
// header beside the message record's (their enumerations share a name).
#pragma once

class TMainForm;
class TObject;

// Unrolls the deleted-log and statistics panels and gives them room for a few rows.
void GiveListPanelsRoom(TMainForm& form);
// Adds a row for the message record to the left-on-server list (RowIndex as a run sets it).
void AddMessageRowOf(TMainForm& form, TObject* message);
