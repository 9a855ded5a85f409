/*
 * Tests GetDroppedFiles, which turns the URLs of a drop into local file paths. It skips URLs that
 * are not files, keeps the order, includes folders and empties the list first. The overload that
 * takes a drop event also marks the event as accepted.
 */
#include "foundation/gui/XDropFiles.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "foundation/XStringList.h"

namespace {

TEST(XDropFiles, LocalFilesInOrderOtherLinksSkipped)
{
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile("/home/u/b.txt"), QUrl("https://example.org/page"),
                  QUrl::fromLocalFile(QString::fromUtf8("/home/u/M\xc3\xbcller notes.txt")),
                  QUrl::fromLocalFile("/home/u/a folder")});
    TStringList files;
    // The "old" entry shows that the list is emptied before the dropped files are added.
    files.Add("old");
    GetDroppedFiles(drop, files);
    ASSERT_EQ(files.Count(), 3);
    EXPECT_EQ(files[0], "/home/u/b.txt");
    // The path keeps the file system's UTF-8 bytes rather than any other encoding.
    EXPECT_EQ(files[1], "/home/u/M\xc3\xbcller notes.txt");  // the file system's bytes
    EXPECT_EQ(files[2], "/home/u/a folder");

    QMimeData text;
    text.setText("/home/u/b.txt");
    // A drop that carries only text and no URLs leaves the list empty.
    GetDroppedFiles(text, files);
    EXPECT_EQ(files.Count(), 0);
}

TEST(XDropFiles, DropEventIsAccepted)
{
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile("/tmp/x")});
    QDropEvent event(QPointF(1, 1), Qt::CopyAction, &drop, Qt::LeftButton, Qt::NoModifier);
    // Acceptance is cleared first, so the check below shows that GetDroppedFiles accepted the
    // event.
    event.setAccepted(false);
    TStringList files;
    GetDroppedFiles(event, files);
    EXPECT_TRUE(event.isAccepted());
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files[0], "/tmp/x");
}

}  // namespace
