// SafeFormat: the program's formatter for texts that come from language files. Each directive
// is checked against the type of its argument; on any mismatch (a missing argument, a wrong
// type, an unknown directive, a width beyond the bound) the result is the format text itself,
// unchanged. No directive ever reads memory outside the given arguments.
//
// Directive: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision are decimal numbers or "*" (taken from the next integer argument), and "%%" is
// a percent sign. Types (case-insensitive):
//   d  integer, precision = minimum digits         u  the same, unsigned
//   x  integer in upper-case hexadecimal           s  text (or one character); precision = max
//   f  float, fixed, precision decimals (2)        n  as f with thousand separators
//   e  float, scientific, precision digits (15)    g  float, shortest of fixed and scientific (15)
// Width pads with blanks on the left ("-": on the right). Floats round half away from zero on
// their shortest decimal form. Decimal and thousand separators come from FormatSettings.
//
// Pure, except for reading FormatSettings and the C library's locale; GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class TFormatArg {
public:
    enum class Kind { Int, UInt, Float, Text };

    TFormatArg() : kind_(Kind::Text) {}
    TFormatArg(char c) : kind_(Kind::Text), char_(c), isChar_(true) {}
    TFormatArg(bool) = delete;  // no type of its own: write it as a number or a text
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T>)
    TFormatArg(T v) : kind_(Kind::Int), int_(v)
    {
    }
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T>)
    TFormatArg(T v) : kind_(Kind::UInt), uint_(v)
    {
    }
    TFormatArg(double v) : kind_(Kind::Float), float_(v) {}
    TFormatArg(float v) : kind_(Kind::Float), float_(v) {}
    TFormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    TFormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    TFormatArg(const char* s) : kind_(Kind::Text), text_(s ? std::string_view(s) : std::string_view()) {}

    Kind GetKind() const { return kind_; }
    int64_t Int() const { return int_; }
    uint64_t UInt() const { return uint_; }
    double Float() const { return float_; }
    std::string_view Text() const { return isChar_ ? std::string_view(&char_, 1) : text_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    uint64_t uint_ = 0;
    double float_ = 0;
    std::string_view text_;
    char char_ = 0;  // the text of a character argument
    bool isChar_ = false;
};

// Formats into out; false (out unspecified) on any mismatch.
[[nodiscard]] bool TryFormat(std::string_view format, std::span<const TFormatArg> args, std::string& out);
// The formatted text, or format itself on any mismatch.
std::string SafeFormatList(std::string_view format, std::span<const TFormatArg> args);

template <class... A>
std::string SafeFormat(std::string_view format, const A&... args)
{
    const std::array<TFormatArg, sizeof...(A)> list{TFormatArg(args)...};
    return SafeFormatList(format, list);
}

// The separators of numbers shown to the user. 0 (the default) means: the C library's current
// locale (set from the environment by the GUI at start), "." and "," when it has none that
// fits in one Windows-1252 byte.
struct TFormatSettings {
    char DecimalSeparator = 0;
    char ThousandSeparator = 0;
};
extern TFormatSettings FormatSettings;
char DecimalSeparator();
char ThousandSeparator();
