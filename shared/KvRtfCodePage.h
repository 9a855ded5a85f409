// The Windows code pages that rich text names (\ansicpg, a font's \fcharset or \cpg),
// decoded to Unicode code points through the C library's iconv ("CP" and the number). A
// single-byte page is read through a table made once; a lead byte of a double-byte page (932,
// 936, 949, 950) waits for its trail byte. A page that iconv does not know reads as
// Windows-1252. A document may use any number of pages: each keeps its table, and at most
// eight converters are open at once (for pairs and marks; the page used longest ago closes its
// own, and opens it again when it needs it). A combining mark after a letter of its page makes the one character that iconv
// makes of the two when it has one. Used by the RTF reader only.
// One object per reader; any thread; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRtfCodePages {
public:
    TRtfCodePages();
    ~TRtfCodePages();
    TRtfCodePages(const TRtfCodePages&) = delete;
    TRtfCodePages& operator=(const TRtfCodePages&) = delete;

    // The code page of a font's character set: 1252 for ANSI (0) and the symbol set, whatever
    // the document's own page; 0 for the document's own (default and anything unknown).
    static int OfCharset(int64_t charset);

    // Decodes byte b of page: true with its code point (U+FFFD for a byte or pair the page does
    // not define); false when b is a lead byte, kept in lead (-1: none) for the next byte.
    bool Decode(int page, unsigned char b, int& lead, uint32_t& codePoint);

    // True with the one character that the page's converter makes of byte letter followed by
    // byte mark, a combining mark (as Windows-1258 and Windows-1255 put a letter and its
    // accent or point together when they convert the whole text).
    bool Compose(int page, unsigned char letter, unsigned char mark, uint32_t& codePoint);

private:
    struct TPage;
    TPage* Get(int page);
    bool Open(TPage& page);
    std::vector<std::unique_ptr<TPage>> pages_;
    TPage* last_ = nullptr;      // the page asked for last
    std::vector<bool> unknown_;  // by number: iconv does not know the page
    uint64_t uses_ = 0;
};

// Appends the UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, uint32_t cp);
// The code point of the UTF-8 sequence at text[p], p moved past it; a byte that begins no
// well-formed sequence is read as a Windows-1252 byte.
uint32_t NextCodePoint(std::string_view text, size_t& p);
