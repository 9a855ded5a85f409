// What a copy from the rich-text control (or a drag out of it) carries when the selection
// holds marks of the control's own: characters it put into the shown text (the breaks that
// wrap a long word) that are no part of the content. Every form Qt offers for a selection
// (plain text, HTML, Markdown, OpenDocument) is made from the selection without them, when
// it is first asked for, as Qt makes its own; a form Qt offers that is not made here is not
// offered. GUI thread; nothing throws.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class QMimeData;
class QTextDocumentFragment;

// The mime data of selection without the characters mark whose format has the Boolean
// property markProperty, offering those of formats that can be made; its plain text is text.
QMimeData* MimeDataWithoutMarks(const QTextDocumentFragment& selection, int markProperty, QChar mark,
                                const QString& text, const QStringList& formats);
