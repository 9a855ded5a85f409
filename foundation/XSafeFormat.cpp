/*
 * Expands a format text of %-directives against a span of typed arguments. TryFormat builds a
 * Formatter whose Run copies literal text and passes each directive to Directive. Directive parses
 * index, justification, width, precision and type letter, then FormatOne checks the argument kind
 * and formats it. Floats are turned into a Decimal (a digit string with an exponent) and laid out
 * by Fixed, Scientific or General. Separators come from the global FormatSettings, or from the C
 * locale when a setting is zero. Any bad directive or argument makes TryFormat return false, and
 * SafeFormatList then returns the format text unchanged.
 */
#include "foundation/XSafeFormat.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

// A zero DecimalSeparator or ThousandSeparator here means the value is taken from the C locale on
// each call.
TFormatSettings FormatSettings;

namespace {

// Bound of every width and precision, so a language text cannot ask for a huge field.
constexpr int64_t kMaxField = 1024;

// One separator of the locale as a Windows-1252 byte.
char LocaleSeparator(const char* s, char fallback)
{
    if (!s || !*s) return fallback;
    const size_t n = std::strlen(s);
    const unsigned char c = static_cast<unsigned char>(s[0]);
    // A one-byte separator is kept only when it is ASCII or 0xA0; any other lone high byte falls
    // back.
    if (n == 1 && (c < 0x80 || c == 0xA0)) return s[0];
    if (std::strcmp(s, "\xC2\xA0") == 0 || std::strcmp(s, "\xE2\x80\xAF") == 0 || std::strcmp(s, "\xE2\x80\x89") == 0)
        return '\xA0';                                       // no-break, narrow and thin spaces
    if (std::strcmp(s, "\xE2\x80\x99") == 0) return '\x92';  // right single quotation mark
    return fallback;
}

// A non-negative finite value as 0.digits x 10^exp10; no digits means zero.
struct Decimal {
    // Holds no leading zero, and ToDecimal and RoundTo strip trailing zeros, so for example 100 is
    // digits "1" with exp10 3.
    std::string digits;
    int exp10 = 0;
};

// Example: 123.5 prints as "1.235e+02", which gives digits "1235" and exp10 3, that is 0.1235 x
// 10^3.
Decimal ToDecimal(double a)
{
    Decimal d;
    if (a == 0) return d;
    char buf[64];
    // Scientific format with no precision gives the shortest digits that read back to the same
    // double.
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const std::string_view t(buf, static_cast<size_t>(res.ptr - buf));  // "d.ddde+XX", shortest form
    const size_t e = t.find('e');
    for (char c : t.substr(0, e)) {
        if (c != '.') d.digits += c;
    }
    size_t k = e + 1;
    const bool neg = t[k] == '-';
    if (t[k] == '-' || t[k] == '+') ++k;
    int x = 0;
    std::from_chars(t.data() + k, t.data() + t.size(), x);
    // Adding 1 turns d.ddd x 10^x into 0.dddd x 10^(x+1).
    d.exp10 = (neg ? -x : x) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundTo(Decimal& d, int64_t keep)
{
    if (d.digits.empty() || keep >= static_cast<int64_t>(d.digits.size())) return;
    // A negative keep means the value lies below half of the last place wanted, so it rounds to
    // zero. Example: 0.004 with one decimal has exp10 -2 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    // The carry runs through trailing nines. Example: digits "995" with exp10 0 and keep 2 becomes
    // "100" with exp10 1, which is stripped to "1", so 0.995 shows as 1.00.
    if (up) {
        size_t i = d.digits.size();
        while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp10;
        } else {
            ++d.digits[i - 1];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

char DigitAt(const Decimal& d, int64_t idx)
{
    // Places outside the stored digits read as '0', which supplies leading zeros after the point
    // and trailing zeros of the integer part.
    return idx >= 0 && idx < static_cast<int64_t>(d.digits.size()) ? d.digits[static_cast<size_t>(idx)] : '0';
}

// Example: "1234567" with ',' gives "1,234,567"; the separator goes before each index whose
// distance from the end is a multiple of three.
std::string GroupThousands(const std::string& intPart, char sep)
{
    std::string r;
    for (size_t i = 0; i < intPart.size(); ++i) {
        if (i > 0 && (intPart.size() - i) % 3 == 0) r += sep;
        r += intPart[i];
    }
    return r;
}

std::string Fixed(Decimal d, int64_t decimals, bool group)
{
    // Keeps every integer digit plus `decimals` more. Example: 1234.567 (digits "1234567", exp10
    // 4) with 2 decimals keeps 6 digits; the '7' rounds up to "123457", giving "1234" and "57".
    RoundTo(d, d.exp10 + decimals);
    std::string ip;
    // Zero, or a value below one, gets the single integer digit "0".
    if (d.digits.empty() || d.exp10 <= 0) ip = "0";
    for (int64_t k = 0; !d.digits.empty() && k < d.exp10; ++k) ip += DigitAt(d, k);
    std::string r = group ? GroupThousands(ip, ThousandSeparator()) : ip;
    if (decimals > 0) {
        r += DecimalSeparator();
        for (int64_t k = 0; k < decimals; ++k) r += DigitAt(d, d.exp10 + k);
    }
    return r;
}

// The full form always has a sign and at least three digits (5 gives "E+005"); the short form has
// no '+' and no padding (-3 gives "E-3").
std::string Exponent(int x, bool full)
{
    std::string digits = std::to_string(x < 0 ? -x : x);
    if (full && digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return std::string("E") + (x < 0 ? "-" : (full ? "+" : "")) + digits;
}

std::string Scientific(Decimal d, int64_t precision)
{
    precision = std::max<int64_t>(precision, 1);
    // Precision counts significant digits, so zero prints as "0.000E+000" with precision 4.
    RoundTo(d, precision);
    std::string r(1, DigitAt(d, 0));
    if (precision > 1) {
        r += DecimalSeparator();
        for (int64_t k = 1; k < precision; ++k) r += DigitAt(d, k);
    }
    return r + Exponent(d.digits.empty() ? 0 : d.exp10 - 1, true);
}

std::string General(Decimal d, int64_t precision)
{
    precision = std::max<int64_t>(precision, 1);
    RoundTo(d, precision);
    if (d.digits.empty()) return "0";
    const int64_t size = static_cast<int64_t>(d.digits.size());
    // Scientific when the exponent needs more digits than the precision allows or the value is
    // below 0.0001. Example: 0.0001 has exp10 -3 and stays fixed, while 0.00001 has exp10 -4 and
    // gives "1E-5".
    if (d.exp10 > precision || d.exp10 < -3) {
        std::string r(1, d.digits[0]);
        if (size > 1) r += DecimalSeparator() + d.digits.substr(1);
        return r + Exponent(d.exp10 - 1, false);
    }
    // The decimal count equals the number of digits after the point, so there are no trailing
    // zeros; Fixed's second rounding keeps all digits.
    return Fixed(d, std::max<int64_t>(0, size - d.exp10), false);
}

bool FormatFloat(char type, double v, int64_t precision, bool hasPrecision, std::string& out)
{
    if (std::isnan(v)) {
        out = "NAN";
        return true;
    }
    // signbit also catches -0.0, whose sign is then dropped at the end because no nonzero digit
    // shows.
    const bool neg = std::signbit(v);
    if (std::isinf(v)) {
        out = neg ? "-INF" : "INF";
        return true;
    }
    const Decimal d = ToDecimal(std::fabs(v));
    switch (type) {
    // Without a precision, F and N show two decimals, and E and G show 15 significant digits.
    case 'F': out = Fixed(d, hasPrecision ? precision : 2, false); break;
    case 'N': out = Fixed(d, hasPrecision ? precision : 2, true); break;
    case 'E': out = Scientific(d, hasPrecision ? precision : 15); break;
    case 'G': out = General(d, hasPrecision ? precision : 15); break;
    default: return false;
    }
    // No sign on a value that shows as zero.
    if (neg && out.find_first_of("123456789") != std::string::npos) out.insert(0, 1, '-');
    return true;
}

bool FormatInteger(char type, const TFormatArg& a, int64_t precision, std::string& out)
{
    bool neg = false;
    uint64_t mag = 0;
    if (a.GetKind() == TFormatArg::Kind::UInt) {
        mag = a.UInt();
    } else if (a.GetKind() == TFormatArg::Kind::Int) {
        const int64_t v = a.Int();
        if (type == 'D') {
            neg = v < 0;
            // Negating in unsigned arithmetic also handles the most negative int64 without
            // overflow.
            mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else if (v < 0 && v >= std::numeric_limits<int32_t>::min()) {
            mag = static_cast<uint32_t>(static_cast<int32_t>(v));  // a 32-bit value's bits
        } else {
            mag = static_cast<uint64_t>(v);
        }
    } else {
        return false;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, mag, type == 'X' ? 16 : 10);
    std::string digits(buf, res.ptr);
    if (type == 'X') std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) {
        return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c;
    });
    // For integers the precision is a minimum digit count, padded with zeros after any sign: -5
    // with "%.3d" gives "-005".
    if (static_cast<int64_t>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    out = neg ? "-" + digits : digits;
    return true;
}

bool FormatOne(char type, const TFormatArg& a, int64_t precision, bool hasPrecision, std::string& out)
{
    // Each type letter needs its own argument kind; a mismatch fails the whole format rather than
    // converting.
    switch (type) {
    case 'D':
    case 'U':
    case 'X': return FormatInteger(type, a, precision, out);
    case 'S':
        if (a.GetKind() != TFormatArg::Kind::Text) return false;
        out = a.Text();
        // The S precision truncates by bytes, so it can split a multi-byte character.
        if (hasPrecision && static_cast<int64_t>(out.size()) > precision) out.resize(static_cast<size_t>(precision));
        return true;
    case 'E':
    case 'F':
    case 'G':
    case 'N':
        if (a.GetKind() != TFormatArg::Kind::Float) return false;
        return FormatFloat(type, a.Float(), precision, hasPrecision, out);
    default: return false;
    }
}

// Reads the directives of one format text.
class Formatter {
public:
    Formatter(std::string_view f, std::span<const TFormatArg> a) : fmt_(f), args_(a) {}

    bool Run(std::string& out)
    {
        // When Run returns false, out holds only the text built before the failing directive.
        out.clear();
        while (i_ < fmt_.size()) {
            const size_t pct = fmt_.find('%', i_);
            out.append(fmt_.substr(i_, pct == std::string_view::npos ? std::string_view::npos : pct - i_));
            if (pct == std::string_view::npos) break;
            i_ = pct + 1;
            if (!Directive(out)) return false;
        }
        return true;
    }

private:
    char Peek() const { return i_ < fmt_.size() ? fmt_[i_] : '\0'; }

    // A decimal number or "*" (the next integer argument); false on a bad or too large value.
    bool Number(int64_t& v, bool& present)
    {
        present = false;
        v = 0;
        if (Peek() == '*') {
            ++i_;
            if (arg_ >= args_.size()) return false;
            const TFormatArg& a = args_[arg_++];
            if (a.GetKind() == TFormatArg::Kind::Int) v = a.Int();
            else if (a.GetKind() == TFormatArg::Kind::UInt && a.UInt() <= uint64_t(kMaxField)) v = int64_t(a.UInt());
            else return false;
            present = true;
            return v >= 0 && v <= kMaxField;
        }
        while (Peek() >= '0' && Peek() <= '9') {
            v = v * 10 + (Peek() - '0');
            if (v > kMaxField) return false;
            present = true;
            ++i_;
        }
        return true;
    }

    bool Directive(std::string& out)
    {
        // "%%" writes one percent sign and uses no argument.
        if (Peek() == '%') {
            out += '%';
            ++i_;
            return true;
        }
        int64_t n = 0, width = 0, precision = 0;
        bool has = false, hasPrecision = false, left = false;
        if (!Number(n, has)) return false;
        // A leading number followed by ':' is an argument index; later directives without an index
        // continue from the argument after it.
        if (Peek() == ':') {
            if (!has) return false;
            arg_ = static_cast<size_t>(n);
            ++i_;
            has = false;
        }
        // A leading number without ':' is the width, so a '-' after it is read as the type letter
        // and fails.
        if (has) {
            width = n;
        } else {
            if (Peek() == '-') {
                left = true;
                ++i_;
            }
            if (!Number(width, has)) return false;
        }
        if (Peek() == '.') {
            ++i_;
            // "%.s" with no digits gives precision 0 while still marking it as present.
            if (!Number(precision, has)) return false;
            hasPrecision = true;
        }
        if (i_ >= fmt_.size()) return false;
        char type = fmt_[i_++];
        // Lower-case type letters are accepted as upper case.
        if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
        // This catches both the end of the argument list and an index from "n:" that is past the
        // end.
        if (arg_ >= args_.size()) return false;
        std::string field;
        if (!FormatOne(type, args_[arg_++], precision, hasPrecision, field)) return false;
        // Width pads with spaces only; a longer field is never cut.
        if (static_cast<int64_t>(field.size()) < width) {
            const std::string pad(static_cast<size_t>(width) - field.size(), ' ');
            field = left ? field + pad : pad + field;
        }
        out += field;
        return true;
    }

    std::string_view fmt_;
    std::span<const TFormatArg> args_;
    size_t i_ = 0;
    size_t arg_ = 0;
};

}  // namespace

char DecimalSeparator()
{
    if (FormatSettings.DecimalSeparator) return FormatSettings.DecimalSeparator;
    const std::lconv* lc = std::localeconv();
    return LocaleSeparator(lc ? lc->decimal_point : nullptr, '.');
}

char ThousandSeparator()
{
    if (FormatSettings.ThousandSeparator) return FormatSettings.ThousandSeparator;
    const std::lconv* lc = std::localeconv();
    return LocaleSeparator(lc ? lc->thousands_sep : nullptr, ',');
}

bool TryFormat(std::string_view format, std::span<const TFormatArg> args, std::string& out)
{
    return Formatter(format, args).Run(out);
}

std::string SafeFormatList(std::string_view format, std::span<const TFormatArg> args)
{
    std::string out;
    // Any error returns the untranslated format text, so callers always get something to show.
    if (!TryFormat(format, args, out)) return std::string(format);
    return out;
}
