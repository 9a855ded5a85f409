// TData: the program's data module, made at start before the main window: the built-in
// English language (lgStream), the built-in ads data that stands in for a missing ads cache
// (advStream) and the about box AboutDlg. The streams live as long as the module. GUI thread.
#pragma once

#include <QObject>

#include <memory>

#include "foundation/XStreams.h"

class TXAboutDialog;

class TData : public QObject {
    Q_OBJECT
public:
    explicit TData(QObject* parent = nullptr);
    ~TData() override;

    // The built-in English language (shared with the rest of the program; not owned).
    TStream& lgStream();
    TMemoryStream advStream;
    // The about box; its texts are set by the main window's language hook.
    std::unique_ptr<TXAboutDialog> AboutDlg;
};
