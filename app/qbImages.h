// The program's own pictures, drawn in code: the program icon (a blue mailbox with a white
// shield), the six tray icons in the order of the tray's image list ("green", "mix",
// "yellow", "red", "green mail", "yellow mail"), the six 16 x 16 mode squares of the
// statistics list and the two sort marks of the message lists. GUI thread.
#pragma once

#include <QColor>
#include <QIcon>


class TImageList;
class TXImageCollection;

// The tray images.
enum TTrayImage { tiGreen, tiMix, tiYellow, tiRed, tiGreenMail, tiYellowMail, TrayImageCount };

QIcon QuellboxProgramIcon();
// The tray image as a 16 x 16 and 32 x 32 icon.
QIcon TrayImageIcon(TTrayImage image);
// Adds the six tray images to the collection as icons ("TIcon" items holding ICO bytes),
// named "green", "mix", "yellow", "red", "green mail" and "yellow mail".
void AddTrayImages(TXImageCollection& images);

// Fills the list with the six 16 x 16 solid squares in the account editor's mode colours:
// 0 white, then the filtering modes 0 to 4: green, teal, yellow, orange, red.
void AddModeImages(TImageList& images);
// Fills the list with the sort marks: 0 ascending, 1 descending.
void AddSortImages(TImageList& images);
