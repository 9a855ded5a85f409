#include "shared/KvRtfCodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <string>
#include <unordered_map>

#include "foundation/Win1252.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
// Converters open at once: more pages of a document keep their tables, and the page used
// longest ago gives up its converter (opened again when its pairs or marks need it).
constexpr size_t kMaxConverters = 8;
// The pages that iconv may know (\cpg and \ansicpg name no others).
constexpr int kPageNumbers = 65536;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The first code point of UTF-8 bytes (iconv's output, so well formed).
uint32_t FirstCodePoint(const char* p, size_t n)
{
    if (n == 0) return kReplacement;
    const auto b = static_cast<unsigned char>(p[0]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (len > n) return kReplacement;
    uint32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
    for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
    return cp;
}

enum class TResult { Done, Incomplete, Invalid };

// Converts the bytes through cd as a whole text; Done with the code point of the first
// character (and how many there are in chars). The converter is flushed at the end: some
// (Windows-1255, Windows-1258) hold a letter back until they know that no combining mark
// follows it.
TResult Convert(iconv_t cd, const char* bytes, size_t n, uint32_t& cp, size_t* chars = nullptr)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = n;
    char out[32];
    char* o = out;
    size_t outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1))
        return errno == EINVAL ? TResult::Incomplete : TResult::Invalid;
    if (iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1)) return TResult::Invalid;
    cp = FirstCodePoint(out, static_cast<size_t>(o - out));
    if (chars != nullptr) {
        *chars = 0;
        for (const char* c = out; c < o; ++c) *chars += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    }
    return TResult::Done;
}

// A combining mark of the pages whose converters put marks together with the letter before
// them (accents and tones of Windows-1258, points of Windows-1255).
bool IsMark(uint32_t cp) { return (cp >= 0x300 && cp < 0x370) || (cp >= 0x591 && cp < 0x5C8); }

}  // namespace

struct TRtfCodePages::TPage {
    int Number = 0;
    iconv_t Cd = kNoConverter;  // open while needed, at most kMaxConverters pages at once
    uint64_t LastUse = 0;       // when the converter was last needed
    std::array<uint32_t, 256> Single{};
    std::array<bool, 256> Lead{};
    bool Marks = false;  // some byte is a combining mark
    std::unordered_map<unsigned, uint32_t> Composed;  // a letter's byte and a mark's -> one character, or 0
};

TRtfCodePages::TRtfCodePages() = default;

TRtfCodePages::~TRtfCodePages()
{
    for (const auto& p : pages_)
        if (p->Cd != kNoConverter) iconv_close(p->Cd);
}

int TRtfCodePages::OfCharset(int64_t charset)
{
    static constexpr std::pair<int, int> kPages[] = {
        {0, 1252},   {2, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936}, {136, 950},
        {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
        {222, 874},  {238, 1250}, {254, 437},  {255, 850},
    };
    for (const auto& [set, page] : kPages)
        if (set == charset) return page;
    return 0;
}

// A page's table, made when the page is first used; null for a page that iconv does not know.
// Every page of a document keeps its table (there are as many as iconv knows at most, a kilobyte
// each).
TRtfCodePages::TPage* TRtfCodePages::Get(int page)
{
    if (page <= 0 || page >= kPageNumbers) return nullptr;
    if (last_ != nullptr && last_->Number == page) return last_;
    for (const auto& p : pages_)
        if (p->Number == page) return last_ = p.get();
    if (unknown_.empty()) unknown_.resize(kPageNumbers);
    if (unknown_[static_cast<size_t>(page)]) return nullptr;
    auto p = std::make_unique<TPage>();
    p->Number = page;
    if (!Open(*p)) {
        unknown_[static_cast<size_t>(page)] = true;
        return nullptr;
    }
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        uint32_t cp = kReplacement;
        const TResult r = Convert(p->Cd, &byte, 1, cp);
        p->Single[b] = r == TResult::Done ? cp : kReplacement;
        p->Lead[b] = r == TResult::Incomplete;
        p->Marks = p->Marks || (b >= 0x80 && IsMark(p->Single[b]));
    }
    pages_.push_back(std::move(p));
    return last_ = pages_.back().get();
}

// Opens the page's converter when it is closed, closing that of the page used longest ago when
// kMaxConverters are open. False when iconv does not know the page.
bool TRtfCodePages::Open(TPage& page)
{
    page.LastUse = ++uses_;
    if (page.Cd != kNoConverter) return true;
    TPage* oldest = nullptr;
    size_t open = 0;
    for (const auto& p : pages_) {
        if (p->Cd == kNoConverter) continue;
        ++open;
        if (oldest == nullptr || p->LastUse < oldest->LastUse) oldest = p.get();
    }
    if (open >= kMaxConverters) {
        iconv_close(oldest->Cd);
        oldest->Cd = kNoConverter;
    }
    page.Cd = iconv_open("UTF-8", ("CP" + std::to_string(page.Number)).c_str());
    return page.Cd != kNoConverter;
}

bool TRtfCodePages::Decode(int page, unsigned char b, int& lead, uint32_t& codePoint)
{
    TPage* p = page == 1252 ? nullptr : Get(page);
    if (p == nullptr) {
        lead = -1;
        codePoint = win1252::ToCodePoint(b);
        return true;
    }
    if (lead >= 0) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(b)};
        lead = -1;
        codePoint = kReplacement;
        if (Open(*p)) Convert(p->Cd, pair, 2, codePoint);
        return true;
    }
    if (p->Lead[b]) {
        lead = b;
        return false;
    }
    codePoint = p->Single[b];
    return true;
}

bool TRtfCodePages::Compose(int page, unsigned char letter, unsigned char mark, uint32_t& codePoint)
{
    TPage* p = page == 1252 ? nullptr : Get(page);
    if (p == nullptr || !p->Marks || p->Lead[letter] || p->Lead[mark] || !IsMark(p->Single[mark])) return false;
    const auto [it, added] = p->Composed.try_emplace(letter << 8 | mark, 0);
    if (added) {
        const char pair[2] = {static_cast<char>(letter), static_cast<char>(mark)};
        uint32_t cp = 0;
        size_t chars = 0;
        if (Open(*p) && Convert(p->Cd, pair, 2, cp, &chars) == TResult::Done && chars == 1) it->second = cp;
    }
    codePoint = it->second;
    return codePoint != 0;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

uint32_t NextCodePoint(std::string_view text, size_t& p)
{
    const auto b = static_cast<unsigned char>(text[p]);
    const size_t len = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
    bool ok = len > 0 && len <= text.size() - p;
    for (size_t i = 1; ok && i < len; ++i) ok = (static_cast<unsigned char>(text[p + i]) & 0xC0) == 0x80;
    if (!ok) {
        ++p;
        return win1252::ToCodePoint(b);
    }
    const uint32_t cp = FirstCodePoint(text.data() + p, len);
    p += len;
    return cp;
}
