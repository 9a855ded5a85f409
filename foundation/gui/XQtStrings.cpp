/*
 * Converts Windows-1252 bytes to and from QString one character at a time, converts file names
 * through Qt's file-name encoding, and turns locale text into QString by way of UTF-8.
 */
#include "foundation/gui/XQtStrings.h"

#include <QFile>

#include "foundation/Win1252.h"
#include "platform/LocaleText.h"

QString Win1252ToQString(std::string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    // Each byte becomes exactly one UTF-16 unit, so the result has as many characters as the input
    // has bytes.
    for (char c : text) out += QChar(static_cast<char16_t>(win1252::ToCodePoint(static_cast<unsigned char>(c))));
    return out;
}

std::string QStringToWin1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        // A surrogate pair is one character, and one "?".
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += '?';
            ++i;
            continue;
        }
        // Example: U+4E2D has no byte in the code page, so it becomes "?".
        const int b = win1252::FromCodePoint(u, true);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

QString FileNameToQString(const std::string& fileName)
{
    return QFile::decodeName(QByteArray(fileName.data(), static_cast<qsizetype>(fileName.size())));
}

std::string FileNameFromQString(const QString& fileName)
{
    const QByteArray bytes = QFile::encodeName(fileName);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString LocaleTextToQString(const std::string& text)
{
    // The locale's decoding is done only by platform::LocaleTextToUtf8.
    const std::string utf8 = platform::LocaleTextToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
