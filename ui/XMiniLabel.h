// TXMiniLabel: a one-line label that shortens a text that does not fit: a path loses its
// middle and keeps its file name ("/home/.../file.exe"), any other text loses its end.
// GUI thread only.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <string>

// miNoEllipsis draws the text as it is (miNone is the message boxes' "no icon").
enum TXTextMinimizeType : uint8_t { miNoEllipsis, miPathEllipsis, miEndEllipsis };

// The text as the label draws it in width pixels: unchanged when it fits or with miNoEllipsis.
// A path keeps its last part (after the last "/" or "\") and as much of its beginning as
// fits before "..."; when even the last part does not fit, it is cut at its end.
QString MinimizeText(const QString& text, const QFontMetrics& metrics, int width, TXTextMinimizeType type);

class TXMiniLabel : public QWidget {
    Q_OBJECT
public:
    explicit TXMiniLabel(QWidget* parent = nullptr);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    TXTextMinimizeType MinimizeType() const { return minimizeType_; }
    void SetMinimizeType(TXTextMinimizeType value);
    // Whether "&" marks an accelerator (a caption of only "&" is then drawn as a blank).
    bool ShowAccelChar = true;
    // The text drawn at the present width.
    QString DrawnText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
    TXTextMinimizeType minimizeType_ = miNoEllipsis;
};
