/*
 * Writes numbers in bases 2 to 36 with the DigitAlphabet symbols, and encodes texts as fixed-width
 * digit groups, one group per character. BaseEncode calls IntToBase per character with GroupWidth
 * padding. BaseDecode and BaseDecodeSkipBlanks share Decode, which cuts the input into groups and
 * turns each group back into a character through BaseToInt. PermuteText and UnpermuteText are an
 * independent pair that reorder characters and undo each other.
 */
#include "foundation/XDigitCodec.h"

namespace {

bool ValidBase(int base) { return base >= 2 && base <= 36; }

int SymbolValue(char c)
{
    // The position in the alphabet is the digit value; a symbol that is not in it gives -1.
    const size_t p = DigitAlphabet.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// Backspace, line feed, carriage return and blank, by character code.
bool IsSkippedBlank(char c) { return c == 8 || c == 10 || c == 13 || c == 32; }

std::string Decode(std::string_view digits, int base, bool skipBlanks)
{
    std::string r;
    if (!ValidBase(base)) return r;
    const size_t w = static_cast<size_t>(GroupWidth(base));
    size_t i = 0;  // 0-based: a group starting at the last character is not decoded
    // Example in base 36: "0971" decodes the groups "09" and "71". For "097", the scan stops when
    // it reaches the final "7".
    while (i + 1 < digits.size()) {
        if (skipBlanks && IsSkippedBlank(digits[i])) {
            r += digits[i];
            ++i;
            continue;
        }
        const std::string_view group = digits.substr(i, w);  // shorter at the end of digits
        // Only the low 8 bits are kept: the group "99" in base 36 is 333, which becomes 77.
        r += static_cast<char>(static_cast<uint64_t>(BaseToInt(group, base)) & 0xFF);
        i += w;
    }
    return r;
}

}  // namespace

int GroupWidth(int base)
{
    if (base >= 32) return 2;
    if (base < 2) return 0;
    // Base 10 gives 41 / 10 = 4, base 8 gives 4, base 16 gives 2, and base 2 gives 16.
    return (32 + base - 1) / base;
}

std::string IntToBase(uint32_t value, int base, int width)
{
    if (!ValidBase(base)) return {};
    std::string r;
    // do-while so that value 0 still yields "0".
    do {
        r.insert(r.begin(), DigitAlphabet[value % static_cast<uint32_t>(base)]);
        value /= static_cast<uint32_t>(base);
    } while (value != 0);
    // A width smaller than the digit count leaves the digits as they are; they are never
    // truncated.
    if (width > 0 && static_cast<size_t>(width) > r.size()) r.insert(0, static_cast<size_t>(width) - r.size(), DigitAlphabet[0]);
    return r;
}

int64_t BaseToInt(std::string_view digits, int base)
{
    if (!ValidBase(base)) return 0;
    uint64_t sum = 0;
    // Example: "0065" in base 10 gives 65.
    for (char c : digits) sum = sum * static_cast<uint64_t>(base) + static_cast<uint64_t>(int64_t(SymbolValue(c)));
    return static_cast<int64_t>(sum);
}

std::string BaseEncode(std::string_view s, int base)
{
    std::string r;
    if (!ValidBase(base)) return r;
    const int w = GroupWidth(base);
    r.reserve(s.size() * static_cast<size_t>(w));
    // The character is read as unsigned char so that codes 128 to 255 encode as values up to 255.
    // "A" in base 10 gives "0065".
    for (char c : s) r += IntToBase(static_cast<unsigned char>(c), base, w);
    return r;
}

std::string BaseDecode(std::string_view digits, int base) { return Decode(digits, base, false); }

std::string BaseDecodeSkipBlanks(std::string_view digits, int base) { return Decode(digits, base, true); }

std::string OctDecode(std::string_view digits) { return BaseDecode(digits, 8); }

// The permutation: the characters at odd (0-based) indices from the last to the first, then
// those at even indices from the first to the last ("abcdef" -> "fdbace").
std::string PermuteText(std::string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (size_t i = s.size(); i-- > 0;) {
        if (i % 2 == 1) r += s[i];
    }
    for (size_t i = 0; i < s.size(); i += 2) r += s[i];
    return r;
}

std::string UnpermuteText(std::string_view s)
{
    std::string r(s.size(), '\0');
    // The first s.size() / 2 characters of s are the odd positions written in descending order;
    // the rest are the even positions in ascending order.
    const size_t odd = s.size() / 2;
    size_t k = 0;
    for (size_t i = s.size(); i-- > 0;) {
        if (i % 2 == 1) r[i] = s[k++];
    }
    // For "fdbace": odd is 3, "f", "d" and "b" go to positions 5, 3 and 1, and "a", "c" and "e" go
    // to 0, 2 and 4, giving "abcdef".
    for (size_t i = 0; i < s.size(); i += 2) r[i] = s[odd + i / 2];
    return r;
}
