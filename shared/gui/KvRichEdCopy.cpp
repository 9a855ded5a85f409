#include "shared/gui/KvRichEdCopy.h"

#include <QBuffer>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>

#include <utility>
#include <vector>

namespace {

const QString kPlainForm = QStringLiteral("text/plain");
const QString kHtmlForm = QStringLiteral("text/html");
const QString kMarkdownForm = QStringLiteral("text/markdown");
const QString kOdfForm = QStringLiteral("application/vnd.oasis.opendocument.text");

// The selection without its marks (a fragment keeps the formats of its text, the control's
// own properties included). Text typed next to a mark may share its format: only the mark
// characters go, and such text takes its neighbours' format again.
QTextDocumentFragment WithoutMarks(const QTextDocumentFragment& selection, int markProperty, QChar mark)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    QTextCursor(&document).insertFragment(selection);
    struct TMarked {
        int position;
        QString text;
        QTextCharFormat format;
    };
    std::vector<TMarked> fragments;  // of marked format, read before the edit changes them
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().boolProperty(markProperty))
                fragments.push_back({fragment.position(), fragment.text(), fragment.charFormat()});
        }
    // One edit: a cursor outside an edit measures its place in the laid-out line at every
    // move, which lays out the paragraph again after every cut (minutes for a long word).
    QTextCursor cut(&document);
    cut.beginEditBlock();
    for (auto fragment = fragments.rbegin(); fragment != fragments.rend(); ++fragment) {
        const QString& text = fragment->text;
        if (text.count(mark) != text.size()) {
            fragment->format.clearProperty(markProperty);
            cut.setPosition(fragment->position);
            cut.setPosition(fragment->position + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
            cut.setCharFormat(fragment->format);
        }
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (text[i] != mark) continue;
            cut.setPosition(fragment->position + static_cast<int>(i));
            cut.setPosition(fragment->position + static_cast<int>(i) + 1, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        }
    }
    cut.endEditBlock();
    return QTextDocumentFragment(&document);
}

class TCopyMimeData final : public QMimeData {
public:
    TCopyMimeData(QTextDocumentFragment content, QString text, QStringList formats)
        : content_(std::move(content)), text_(std::move(text)), formats_(std::move(formats))
    {
    }
    QStringList formats() const override { return formats_; }
    bool hasFormat(const QString& mime) const override { return formats_.contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override
    {
        if (!made_) const_cast<TCopyMimeData*>(this)->MakeForms();
        return QMimeData::retrieveData(mime, type);
    }

private:
    void MakeForms()
    {
        made_ = true;
        for (const QString& form : formats_) {
            if (form == kHtmlForm) {
                setData(form, content_.toHtml().toUtf8());
            } else if (form == kMarkdownForm) {
                setData(form, content_.toMarkdown().toUtf8());
            } else if (form == kOdfForm) {
                QBuffer buffer;
                QTextDocumentWriter writer(&buffer, "ODF");
                if (writer.write(content_)) setData(form, buffer.data());
            }
        }
        if (formats_.contains(kPlainForm)) setText(text_);
        content_ = QTextDocumentFragment();
    }

    QTextDocumentFragment content_;
    QString text_;
    QStringList formats_;
    bool made_ = false;
};

}  // namespace

QMimeData* MimeDataWithoutMarks(const QTextDocumentFragment& selection, int markProperty, QChar mark,
                                const QString& text, const QStringList& formats)
{
    QStringList made;
    for (const QString& form : formats)
        if (form == kPlainForm || form == kHtmlForm || form == kMarkdownForm || form == kOdfForm) made += form;
    return new TCopyMimeData(WithoutMarks(selection, markProperty, mark), text, made);
}
