// The rich-text control: a Qt text widget that loads and saves its content as a string of
// Windows-1252 bytes, either as plain text or as rich text in the RTF subset of
// shared/KvRtf.h, and reports clicks on links.
//
// PlainText chooses the string form: plain text loads and saves as lines ending in CR LF;
// rich text loads RTF (text that is no RTF is shown as plain text) and saves RTF. Link
// clicks (any mouse button, over a link's text) raise URLClick with the link's target as it
// was stored; the control never opens a link itself.
//
// A long text shows only its first kShownParagraphs paragraphs, kShownRuns runs of text or
// kShownChars characters, whichever ends first (Qt's layout of more takes seconds and hundreds
// of megabytes; a help text of two megabytes is shown whole); the rest is kept aside as it was
// loaded and comes after the shown text in Document and SaveToString, and a line above the
// text says, in the user's language, that only the first part is shown. A stretch of text
// without a place to break a line gets one every few hundred characters (invisible, and no
// part of the content nor of any form of a copy), so a long paragraph of one word shows as
// fast as one of words. Text
// that needs no shaping (Latin, Greek, Cyrillic) is laid out without it (no kerning). Rich
// text the reader refuses as too large (over TRtfLimits::MaxInput, unless it is what the
// writer makes of a document within that limit, or larger than the memory the system gives)
// shows the message that the document is too large, in the user's language, and is saved as
// it was loaded while the control is not edited.
// GUI thread only; nothing throws.
#pragma once

#include <QTextEdit>

#include <string>

#include "shared/KvRtf.h"

class QLabel;
class TStrings;

class TKvRichEditOLE : public QTextEdit {
    Q_OBJECT
public:
    explicit TKvRichEditOLE(QWidget* parent = nullptr);

    // Plain or rich text in LoadFromString and SaveToString (default: rich).
    bool PlainText = false;

    // Replaces the content by the lines of strings (each followed by CR LF).
    virtual void LoadFromStrings(const TStrings& strings);
    // Replaces the content by s.
    virtual void LoadFromString(const std::string& s);
    // The content: empty when the control is empty, else plain text (paragraphs joined by
    // CR LF) or RTF, as PlainText says.
    virtual std::string SaveToString() const;

    // The content as paragraphs of runs, and the reverse.
    TRtfDocument Document() const;
    void SetDocument(const TRtfDocument& doc);

    static constexpr size_t kShownParagraphs = 20000;
    static constexpr size_t kShownRuns = 65536;
    static constexpr size_t kShownChars = size_t(1) << 20;

signals:
    void URLClick(const std::string& url, Qt::MouseButton button);

protected:
    void changeEvent(QEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Show(TRtfDocument doc);
    void AppendHidden(TRtfDocument& doc) const;
    void ShowPartNotice(bool shown);
    void LayOutWithoutShaping();

    TRtfDocument hidden_;       // the text after what is shown
    std::string tooLarge_;      // rich text too large to show, as it was loaded
    bool hiddenJoins_ = false;  // its first paragraph goes on from the last one shown
    // The groups of the input that the blocks keep their places in (TRtfDocument::Groups).
    std::shared_ptr<const TRtfParaGroups> inputGroups_;
    QLabel* partNotice_ = nullptr;  // says that only the first part is shown
};
