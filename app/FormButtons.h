// The row of buttons at the bottom right of a dialog: made in order, the first the default
// button, right-aligned below the form's content. GUI thread.
#pragma once

#include <initializer_list>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;

// Makes each button as a child of parent and adds the row to outer; the row (its stretch
// comes first, so buttons added to it later go right of these).
QHBoxLayout* AddButtonRow(QBoxLayout& outer, QWidget* parent, std::initializer_list<QPushButton**> buttons);
