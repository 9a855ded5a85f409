/*
 * Collects the local file paths of a drop into a TStrings list, and the event overload also
 * accepts the drop.
 */
#include "foundation/gui/XDropFiles.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"

void GetDroppedFiles(const QMimeData& drop, TStrings& list)
{
    std::vector<std::string> files;
    for (const QUrl& url : drop.urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Empty paths are skipped, and the list is cleared only after all URLs have been read.
        if (!path.isEmpty()) files.push_back(FileNameFromQString(path));
    }
    list.Clear();
    list.AddStrings(files);
}

void GetDroppedFiles(QDropEvent& event, TStrings& list)
{
    if (const QMimeData* drop = event.mimeData()) {
        GetDroppedFiles(*drop, list);
    } else {
        list.Clear();
    }
    event.acceptProposedAction();
}
