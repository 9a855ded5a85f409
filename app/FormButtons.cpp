/*
 * Builds a right-aligned row of new buttons, writing each into the caller's field through the
 * pointer it gave, and makes only the first button the default.
 */
#include "app/FormButtons.h"

#include <QBoxLayout>
#include <QPushButton>

QHBoxLayout* AddButtonRow(QBoxLayout& outer, QWidget* parent, std::initializer_list<QPushButton**> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    bool first = true;
    for (QPushButton** button : buttons) {
        *button = new QPushButton(parent);
        (*button)->setDefault(first);
        first = false;
        row->addWidget(*button);
    }
    outer.addLayout(row);
    return row;
}
