// TData: the program's data module, made at start before the main window: the built-in
// English language (lgStream), the built-in ads data that stands in for a missing ads cache
// (advStream; empty until the ads part supplies it) and, with the help and about dialogs'
// part, the about box. The streams live as long as the module. GUI thread.
#pragma once

#include <QObject>

#include "foundation/XStreams.h"

class TData : public QObject {
    Q_OBJECT
public:
    explicit TData(QObject* parent = nullptr);

    // The built-in English language (shared with the rest of the program; not owned).
    TStream& lgStream();
    TMemoryStream advStream;
};
