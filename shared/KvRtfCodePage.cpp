#include "shared/KvRtfCodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <string>

#include "foundation/Win1252.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr size_t kMaxPages = 8;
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

// Converts the bytes through cd; Done with the code point of the first character.
TResult Convert(iconv_t cd, const char* bytes, size_t n, uint32_t& cp)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = n;
    char out[16];
    char* o = out;
    size_t outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1))
        return errno == EINVAL ? TResult::Incomplete : TResult::Invalid;
    cp = FirstCodePoint(out, static_cast<size_t>(o - out));
    return TResult::Done;
}

}  // namespace

struct TRtfCodePages::TPage {
    int Number = 0;
    iconv_t Cd = kNoConverter;
    std::array<uint32_t, 256> Single{};
    std::array<bool, 256> Lead{};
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

TRtfCodePages::TPage* TRtfCodePages::Get(int page)
{
    for (const auto& p : pages_)
        if (p->Number == page) return p->Cd == kNoConverter ? nullptr : p.get();
    if (pages_.size() >= kMaxPages) return nullptr;
    auto p = std::make_unique<TPage>();
    p->Number = page;
    p->Cd = iconv_open("UTF-8", ("CP" + std::to_string(page)).c_str());
    if (p->Cd != kNoConverter) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            uint32_t cp = kReplacement;
            const TResult r = Convert(p->Cd, &byte, 1, cp);
            p->Single[b] = r == TResult::Done ? cp : kReplacement;
            p->Lead[b] = r == TResult::Incomplete;
        }
    }
    pages_.push_back(std::move(p));
    return pages_.back()->Cd == kNoConverter ? nullptr : pages_.back().get();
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
        Convert(p->Cd, pair, 2, codePoint);
        return true;
    }
    if (p->Lead[b]) {
        lead = b;
        return false;
    }
    codePoint = p->Single[b];
    return true;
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
