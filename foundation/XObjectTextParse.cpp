/*
 * Parses object text into a TOTObject tree by recursive descent. One Parser wraps the caller's
 * text and holds a cursor (p_), the current line for messages (line_), a count of parsed values
 * and the first error. Object reads the header line, then loops over nested objects and property
 * lines until "end", and Value picks a value form from its first character. Where a word is read
 * only to look ahead, the cursor and line are saved and restored so the next reader starts over.
 * Flat is a narrower pass for simple blocks that reuses the caller's storage and fails instead of
 * reporting.
 */
#include "foundation/XObjectTextParse.h"

#include <array>
#include <cctype>
#include <charconv>

#include "foundation/Win1252.h"
#include "foundation/XRtti.h"

namespace {

// Both limits fail the parse rather than truncate it. Depth is checked per object and per nested
// list or collection value.
constexpr int MaxDepth = 64;
// Each parsed value costs far more memory than its text: a hostile text of tens of
// megabytes must not turn into gigabytes.
constexpr size_t MaxValues = 2000000;

// Letters, digits and "_": the characters of an identifier after its first.
constexpr std::array<bool, 256> kIdentChar = [] {
    // Built at compile time, so identChar costs one table lookup per byte.
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9');
    return table;
}();

// Keeps a reference to the text, so the text must outlive the Parser. Each entry point makes a
// fresh one per call.
class Parser {
public:
    explicit Parser(const std::string& t) : t_(t) {}

    bool Object(TOTObject& o, int depth)
    {
        skipSpace();
        // The keyword is compared before the depth, so a too-deep block that is not an object at
        // all reports "object expected".
        std::string kw = ident();
        if (!AnsiSameText(kw, "object") && !AnsiSameText(kw, "inherited") && !AnsiSameText(kw, "inline"))
            return fail("\"object\" expected");
        if (depth > MaxDepth) return fail("objects nested too deeply");
        skipBlanks();
        std::string first = ident();
        if (first.empty()) return fail("class name expected");
        skipBlanks();
        // "object Form1: TForm" gives name Form1 and class TForm, while "object TForm" leaves the
        // name empty.
        if (peek() == ':') {
            ++p_;
            skipBlanks();
            o.name = first;
            o.className = ident();
            if (o.className.empty()) return fail("class name expected");
        } else {
            o.className = first;
        }
        skipBlanks();
        // The index must close on the same line: "[3" followed by a line break fails.
        if (peek() == '[') {  // a position index: ignored
            while (p_ < t_.size() && t_[p_] != ']' && t_[p_] != '\n') ++p_;
            if (peek() != ']') return fail("\"]\" expected");
            ++p_;
        }
        // Nothing else may follow the header on its line.
        if (!endOfLine()) return fail("end of line expected");
        for (;;) {
            skipSpace();
            if (p_ >= t_.size()) return fail("\"end\" expected");
            // ident consumes a word that may be a property name, so the position is kept to hand
            // the whole line to Property.
            const size_t save = p_;
            const int saveLine = line_;
            std::string word = ident();
            // A property named "end" is taken as the closing keyword here.
            if (AnsiSameText(word, "end")) return endOfLine() || fail("end of line expected");
            if (AnsiSameText(word, "object") || AnsiSameText(word, "inherited") || AnsiSameText(word, "inline")) {
                p_ = save;
                line_ = saveLine;
                o.children.emplace_back();
                // A child's failure has already recorded its message, so it is passed up as is.
                if (!Object(o.children.back(), depth + 1)) return false;
                continue;
            }
            p_ = save;
            line_ = saveLine;
            TOTProperty prop;
            if (!Property(prop, depth)) return false;
            o.props.push_back(std::move(prop));
        }
    }

    // The flat shape only (see ParseFlatObjectText); the slots of o.props are reused.
    bool Flat(TOTObject& o)
    {
        skipSpace();
        // Unlike Object, this needs "object" in lower case exactly, and it takes no "inherited",
        // "inline" or "[index]".
        if (identView() != "object") return false;
        skipBlanks();
        const std::string_view first = identView();
        if (first.empty()) return false;
        skipBlanks();
        if (peek() == ':') {
            ++p_;
            skipBlanks();
            // identView points into the text, so assign copies the name into storage that may
            // already be large enough.
            o.name.assign(first);
            o.className.assign(identView());
            if (o.className.empty()) return false;
        } else {
            o.name.clear();
            o.className.assign(first);
        }
        // A flat block has no children, so any left from an earlier text are dropped.
        o.children.clear();
        if (!endOfLine()) return false;
        // Counts the slots filled so far. Slots beyond it keep their memory until the resize at
        // "end" drops them.
        size_t used = 0;
        for (;;) {
            skipSpace();
            if (p_ >= t_.size()) return false;
            const size_t save = p_;
            const int saveLine = line_;
            const std::string_view word = identView();
            if (isKeyword(word, "end")) {
                if (!endOfLine()) return false;
                o.props.resize(used);
                return true;
            }
            // Nested objects are not flat; false sends the caller to ParseObjectText.
            if (isKeyword(word, "object") || isKeyword(word, "inherited") || isKeyword(word, "inline")) return false;
            p_ = save;
            line_ = saveLine;
            if (used == o.props.size()) o.props.emplace_back();
            TOTProperty& prop = o.props[used++];
            // The line is taken after the backtrack so it names this property's line.
            prop.line = line_;
            if (!qualifiedNameInto(prop.name)) return false;
            skipBlanks();
            if (peek() != '=') return false;
            ++p_;
            skipSpace();
            // The same limit as Value, so both passes refuse the same hostile texts.
            if (++values_ > MaxValues) return false;
            TOTValue& v = prop.value;
            // A reused slot may hold a list, set or string from the previous text, and every field
            // is cleared so none of it leaks into this value.
            v.kind = TOTValue::Integer;
            v.i = 0;
            v.f = 0;
            v.s.clear();
            v.names.clear();
            v.list.clear();
            v.items.clear();
            const char c = peek();
            if (c == '\'' || c == '#') {
                if (!String(v)) return false;
            } else if (c == '-' || c == '+' || c == '$' || (c >= '0' && c <= '9')) {
                if (!Number(v)) return false;
            } else {
                // Sets, binary, lists and collections start with "[", "{", "(" or "<", which fail
                // here as identifiers, so the flat pass returns false for them.
                if (!qualifiedNameInto(v.s)) return false;
                v.kind = TOTValue::Ident;
            }
            if (!endOfLine()) return false;
        }
    }

    const std::string& Error() const { return error_; }
    bool AtEnd()
    {
        skipSpace();
        return p_ >= t_.size();
    }

private:
    bool Property(TOTProperty& prop, int depth)
    {
        // The line where the name starts, which is also the line the value starts on.
        prop.line = line_;
        prop.name = qualifiedName();
        if (prop.name.empty()) return fail("property name expected");
        skipBlanks();
        // fail keeps only the first message, so this one appears only when nothing deeper failed
        // first.
        if (peek() != '=') return fail("\"=\" expected after " + prop.name);
        ++p_;
        skipSpace();
        if (!Value(prop.value, depth)) return false;
        return endOfLine() || fail("end of line expected after " + prop.name);
    }

    bool Value(TOTValue& v, int depth)
    {
        // Depth grows only through lists, collections and the objects around them, which bounds
        // the recursion.
        if (depth > MaxDepth) return fail("values nested too deeply");
        // Counted before the value is parsed, so every nested list element and set value counts
        // too.
        if (++values_ > MaxValues) return fail("too many values");
        skipSpace();
        const char c = peek();
        if (c == '\'' || c == '#') return String(v);
        if (c == '-' || c == '+' || c == '$' || (c >= '0' && c <= '9')) return Number(v);
        if (c == '[') return SetValue(v);
        if (c == '{') return BinaryValue(v);
        if (c == '(') return ListValue(v, depth);
        if (c == '<') return CollectionValue(v, depth);
        std::string id = qualifiedName();
        if (id.empty()) return fail("value expected");
        v.kind = TOTValue::Ident;
        v.s = std::move(id);
        return true;
    }

    // Appends to v.s, so concatenated pieces build a single value: 'ab' + #13 gives "ab" followed
    // by CR.
    bool String(TOTValue& v)
    {
        v.kind = TOTValue::String;
        for (;;) {
            const char c = peek();
            if (c == '\'') {
                ++p_;
                for (;;) {
                    // The run of plain characters up to the next quote or line end at once.
                    const size_t run = p_;
                    const char* text = t_.data();
                    const size_t size = t_.size();
                    size_t p = p_;
                    while (p < size && text[p] != '\'' && text[p] != '\n' && text[p] != '\r') ++p;
                    p_ = p;
                    v.s.append(t_, run, p_ - run);
                    // A quote may not span a line: reaching CR, LF or the end of text before the
                    // closing quote fails.
                    if (p_ >= t_.size() || t_[p_] != '\'') return fail("unterminated string");
                    // Two quotes inside a string stand for one: 'it''s' gives it's.
                    if (p_ + 1 < t_.size() && t_[p_ + 1] == '\'') {
                        v.s += '\'';
                        p_ += 2;
                        continue;
                    }
                    ++p_;
                    break;
                }
            } else if (c == '#') {
                ++p_;
                int code = 0;
                const size_t start = p_;
                while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9' && p_ - start < 5) code = code * 10 + (t_[p_++] - '0');
                // "#" with no digit, or a code such as #300, fails.
                if (p_ == start || code > 255) return fail("bad character code");
                v.s += static_cast<char>(code);
            } else {
                // " +" continues the string on the next line.
                const size_t save = p_;
                const int saveLine = line_;
                skipBlanks();
                if (peek() == '+') {
                    ++p_;
                    // skipSpace crosses the line break, so the continued piece may start on the
                    // next line.
                    skipSpace();
                    if (peek() == '\'' || peek() == '#') continue;
                    return fail("string expected after \"+\"");
                }
                p_ = save;
                line_ = saveLine;
                return true;
            }
        }
    }

    bool Number(TOTValue& v)
    {
        const size_t start = p_;
        if (peek() == '-' || peek() == '+') ++p_;
        if (peek() == '$') {
            ++p_;
            const size_t hs = p_;
            while (p_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[p_]))) ++p_;
            uint64_t u = 0;
            auto r = std::from_chars(t_.data() + hs, t_.data() + p_, u, 16);
            if (p_ == hs || r.ec != std::errc()) return fail("bad number");
            v.kind = TOTValue::Integer;
            v.i = t_[start] == '-' ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
            return true;
        }
        bool isFloat = false;
        // Digits, "." and e/E with an optional sign right after the e are taken. "1.5e-3" marks a
        // float, while "12" stays an integer candidate.
        while (p_ < t_.size()) {
            const char c = t_[p_];
            if (c >= '0' && c <= '9') {
                ++p_;
            } else if (c == '.' || c == 'e' || c == 'E') {
                isFloat = true;
                ++p_;
                if ((c == 'e' || c == 'E') && (peek() == '-' || peek() == '+')) ++p_;
            } else {
                break;
            }
        }
        std::string_view num(t_.data() + start, p_ - start);
        // std::from_chars does not accept a leading "+", so it is dropped: "+5" parses as 5.
        if (!num.empty() && num.front() == '+') num.remove_prefix(1);
        if (!isFloat) {
            auto r = std::from_chars(num.data(), num.data() + num.size(), v.i);
            // The whole text must be consumed. An integer that does not fit int64 fails here and
            // is handed on as a float.
            if (r.ec == std::errc() && r.ptr == num.data() + num.size()) {
                v.kind = TOTValue::Integer;
                return true;
            }
        }
        // Both floats and integers too large for int64 reach this conversion, and only a failure
        // there is "bad number".
        if (!StoredTextToFloat(num, v.f)) return fail("bad number");
        v.kind = TOTValue::Float;
        return true;
    }

    bool SetValue(TOTValue& v)
    {
        v.kind = TOTValue::Set;
        ++p_;
        for (;;) {
            skipSpace();
            // A trailing comma is accepted: "[a,]" gives the single element a, and "[]" gives an
            // empty set.
            if (peek() == ']') {
                ++p_;
                return true;
            }
            std::string id = ident();
            if (id.empty()) return fail("set element expected");
            v.names.push_back(std::move(id));
            skipSpace();
            // Elements need commas between them: "[a b]" fails at b.
            if (peek() == ',') ++p_;
            else if (peek() != ']') return fail("\",\" or \"]\" expected");
        }
    }

    bool BinaryValue(TOTValue& v)
    {
        v.kind = TOTValue::Binary;
        ++p_;
        int high = -1;
        for (;;) {
            if (p_ >= t_.size()) return fail("\"}\" expected");
            const char c = t_[p_++];
            // A digit left over at "}" means an odd count: "{0A0}" fails, "{0A0B}" gives the two
            // bytes 0x0A and 0x0B.
            if (c == '}') return high < 0 || fail("odd number of hexadecimal digits");
            // Blanks and line breaks may split the digits anywhere, and line breaks still advance
            // the line for messages.
            if (c == '\n') {
                ++line_;
                continue;
            }
            if (c == ' ' || c == '\r' || c == '\t') continue;
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (d < 0) return fail("hexadecimal digit expected");
            if (high < 0) {
                high = d;
            } else {
                v.s += static_cast<char>(high * 16 + d);
                high = -1;
            }
        }
    }

    bool ListValue(TOTValue& v, int depth)
    {
        v.kind = TOTValue::List;
        ++p_;
        // Elements are separated only by whitespace, and each may be any value form, including
        // nested lists.
        for (;;) {
            skipSpace();
            if (p_ >= t_.size()) return fail("\")\" expected");
            if (peek() == ')') {
                ++p_;
                return true;
            }
            // The slot is added before parsing so the element is filled in place, without a copy.
            v.list.emplace_back();
            if (!Value(v.list.back(), depth + 1)) return false;
        }
    }

    bool CollectionValue(TOTValue& v, int depth)
    {
        v.kind = TOTValue::Collection;
        ++p_;
        for (;;) {
            skipSpace();
            if (p_ >= t_.size()) return fail("\">\" expected");
            if (peek() == '>') {
                ++p_;
                return true;
            }
            std::string word = ident();
            if (!AnsiSameText(word, "item")) return fail("\"item\" expected");
            skipBlanks();
            // An index after "item" is skipped up to "]" or the line end.
            if (peek() == '[') {
                while (p_ < t_.size() && t_[p_] != ']' && t_[p_] != '\n') ++p_;
                if (peek() == ']') ++p_;
            }
            v.items.emplace_back();
            TOTItem& item = v.items.back();
            for (;;) {
                skipSpace();
                if (p_ >= t_.size()) return fail("\"end\" expected");
                const size_t save = p_;
                const int saveLine = line_;
                std::string w = ident();
                // No endOfLine after "end" here, so "end>" may close both the item and the
                // collection on one line.
                if (AnsiSameText(w, "end")) break;
                p_ = save;
                line_ = saveLine;
                item.props.emplace_back();
                // Item properties count one level deeper, so values inside them reach the depth
                // limit sooner.
                if (!Property(item.props.back(), depth + 1)) return false;
            }
        }
    }

    // Returns '\0' past the end, which matches no token start, so callers need no separate bounds
    // check.
    char peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }

    // word (an identifier: ASCII letters, digits and "_") is keyword (lower case) in any case.
    static bool isKeyword(std::string_view word, std::string_view keyword)
    {
        if (word.size() != keyword.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            // OR-ing 0x20 lower-cases ASCII letters and leaves digits alone, so "END" matches
            // "end". The keyword must be given in lower case.
            if ((word[i] | 0x20) != keyword[i]) return false;
        }
        return true;
    }

    // A digit may not start an identifier, so "7" is never read as a name.
    static bool identStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool identChar(char c) { return kIdentChar[static_cast<unsigned char>(c)]; }
    // The end of the run of identifier characters from p_.
    size_t identEnd() const
    {
        const char* text = t_.data();
        const size_t size = t_.size();
        size_t p = p_;
        while (p < size && identChar(text[p])) ++p;
        return p;
    }

    std::string ident()
    {
        const size_t start = p_;
        if (!identStart(peek())) return {};
        p_ = identEnd();
        return t_.substr(start, p_ - start);
    }

    // A view into t_ with no allocation. It stays valid only as long as the text does.
    std::string_view identView()
    {
        const size_t start = p_;
        if (!identStart(peek())) return {};
        p_ = identEnd();
        return std::string_view(t_).substr(start, p_ - start);
    }

    // qualifiedName into out (its room reused); false when there is none.
    bool qualifiedNameInto(std::string& out)
    {
        const size_t start = p_;
        // "Obj." with nothing after the dot fails rather than giving "Obj".
        if (identView().empty()) return false;
        while (peek() == '.') {
            ++p_;
            if (identView().empty()) return false;
        }
        // The dotted name is copied once, in full, from the text, since it is contiguous there.
        out.assign(t_, start, p_ - start);
        return true;
    }

    std::string qualifiedName()
    {
        std::string name = ident();
        while (!name.empty() && peek() == '.') {
            ++p_;
            std::string part = ident();
            // A dangling dot makes the whole name empty, so the caller reports that the name is
            // missing.
            if (part.empty()) return {};
            name += '.';
            name += part;
        }
        return name;
    }

    void skipBlanks()
    {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
    }

    // Crosses line breaks and counts them. skipBlanks stays on the current line.
    void skipSpace()
    {
        while (p_ < t_.size()) {
            const char c = t_[p_];
            if (c == '\n') ++line_;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            ++p_;
        }
    }

    bool endOfLine()
    {
        skipBlanks();
        // The end of text counts as a line end, so the last line needs no break.
        if (p_ >= t_.size()) return true;
        // Accepts CR LF and LF. A lone CR followed by anything else is consumed and fails.
        if (t_[p_] == '\r') ++p_;
        if (p_ < t_.size() && t_[p_] == '\n') {
            ++p_;
            ++line_;
            return true;
        }
        return p_ >= t_.size();
    }

    bool fail(const std::string& what)
    {
        // Only the first message is kept. It is the innermost one, since outer levels return false
        // without replacing it.
        if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + what;
        return false;
    }

    const std::string& t_;
    size_t p_ = 0;
    size_t values_ = 0;
    int line_ = 1;
    std::string error_;
};

}  // namespace

bool ParseObjectText(const std::string& text, TOTObject& out, std::string& error)
{
    Parser p(text);
    // Cleared first, so no earlier tree survives. On failure out holds what was read up to the
    // error.
    out = TOTObject();
    if (!p.Object(out, 0)) {
        error = p.Error();
        return false;
    }
    error.clear();
    return true;
}

bool ParseFlatObjectText(const std::string& text, TOTObject& out)
{
    // out is not cleared, so its storage can be reused, as the flat pass expects.
    Parser p(text);
    return p.Flat(out);
}
