/*
 * Parses address-list header values into TMailAddress entries and writes them back as header text.
 * Tokenize turns the value into atoms, quoted strings, comments, domain literals and single
 * specials, noting whether whitespace preceded each. ParseAddressList then cuts the tokens at ","
 * and ";" outside complete angle addresses (found by ClosedAngles) and drops group names. Each
 * element goes to AddMailbox, which uses AngleMailbox when the element holds a "<" and
 * PlainMailbox otherwise, then decodes and trims the name. The spans hold pointers into the token
 * vector, which stays unchanged while they are in use.
 */
#include "net/MailAddress.h"

#include <cstring>

#include "net/EncodedWords.h"
#include "net/MailText.h"

namespace {

// Atom also covers a whole encoded word; Literal is the inside of "[...]"; Special is one of
// "<>:;@,".
enum class TKind { Atom, Quoted, Comment, Literal, Special };

struct TToken {
    TKind Kind;
    std::string Text;  // Special: the one character
    // SpaceBefore tells whether whitespace came just before the token. JoinPhrase uses it to place
    // blanks, and PlainMailbox uses it to split words.
    bool SpaceBefore;
};

bool IsWhite(char c) { return static_cast<unsigned char>(c) <= 32 || c == 0x7f; }
// strchr also matches the terminating zero, so a NUL byte is excluded explicitly.
bool IsSpecial(char c) { return std::strchr("<>:;@,", c) != nullptr && c != 0; }

// Reads a delimited run (quoted string, comment, domain literal) from s[i] (just after the
// opening character). Quoted pairs are undone; comments nest. Unterminated runs end with s.
std::string ReadDelimited(std::string_view s, size_t& i, char open, char close)
{
    std::string text;
    int depth = 1;
    // Nesting is counted to 64 levels; a deeper "(" is kept as text.
    constexpr int MaxDepth = 64;
    while (i < s.size()) {
        const char c = s[i++];
        // A backslash takes the next byte literally, even a closing character; a backslash as the
        // last byte is kept as text.
        if (c == '\\' && i < s.size()) {
            text += s[i++];
            continue;
        }
        // Only comments nest. A quoted string or literal ends at its first unescaped closing
        // character, because depth starts at 1 and is never raised for it.
        if (open == '(' && c == '(' && depth < MaxDepth) ++depth;
        if (c == close && --depth == 0) break;
        text += c;
    }
    return text;
}

std::vector<TToken> Tokenize(std::string_view s)
{
    std::vector<TToken> tokens;
    bool space = false;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsWhite(c)) {
            space = true;
            ++i;
            continue;
        }
        TToken t{TKind::Atom, std::string(), space};
        space = false;
        ++i;
        if (c == '"') {
            t.Kind = TKind::Quoted;
            t.Text = ReadDelimited(s, i, '"', '"');
        } else if (c == '(') {
            t.Kind = TKind::Comment;
            t.Text = ReadDelimited(s, i, '(', ')');
        } else if (c == '[') {
            t.Kind = TKind::Literal;
            t.Text = ReadDelimited(s, i, '[', ']');
        } else if (IsSpecial(c)) {
            t.Kind = TKind::Special;
            t.Text = std::string(1, c);
        } else if (c == ')' || c == ']') {
            continue;  // stray closing bracket
        } else if (const size_t word = EncodedWordLength(s, i - 1); word > 0) {
            // An encoded word is one word whatever specials its text holds.
            t.Text = std::string(s.substr(i - 1, word));
            // word includes the "=" already consumed, so i lands on the byte after "?=".
            i += word - 1;
        } else {
            t.Text = std::string(1, c);
            // An atom runs until whitespace, a special, or any of ""()[]". "." is no special, so
            // "john.doe" stays one atom.
            while (i < s.size() && !IsWhite(s[i]) && !IsSpecial(s[i]) && std::strchr("\"()[]", s[i]) == nullptr)
                t.Text += s[i++];
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool IsSpecialToken(const TToken& t, char c) { return t.Kind == TKind::Special && t.Text[0] == c; }

// A token as part of an address.
std::string AddressText(const TToken& t)
{
    // Rebuilds the token as it appears in an address: a quoted string is quoted again with '"' and
    // '\' escaped, a literal gets its brackets back, and a comment vanishes.
    switch (t.Kind) {
    case TKind::Quoted: {
        std::string q = "\"";
        for (char c : t.Text) {
            if (c == '"' || c == '\\') q += '\\';
            q += c;
        }
        return q + "\"";
    }
    case TKind::Literal:
        return "[" + t.Text + "]";
    case TKind::Comment:
        return std::string();
    case TKind::Atom:
    case TKind::Special:
        break;
    }
    return t.Text;
}

using TSpan = std::vector<const TToken*>;

std::string JoinAddress(const TSpan& tokens)
{
    std::string address;
    // Tokens are joined with nothing between them, which removes the header's whitespace from the
    // address.
    for (const TToken* t : tokens) address += AddressText(*t);
    return address;
}

// Words of a phrase joined by one blank where the header had whitespace or a comment.
std::string JoinPhrase(const TSpan& tokens)
{
    std::string phrase;
    bool comment = false;
    for (const TToken* t : tokens) {
        if (t->Kind == TKind::Comment) {
            comment = true;
            continue;
        }
        // Example: "Ann (x) Lee" and "Ann(x)Lee" both give "Ann Lee". A leading comment adds no
        // blank, because the phrase is still empty.
        if (!phrase.empty() && (t->SpaceBefore || comment)) phrase += ' ';
        phrase += t->Text;
        comment = false;
    }
    return phrase;
}

std::string FirstComment(const TSpan& tokens)
{
    for (const TToken* t : tokens)
        if (t->Kind == TKind::Comment) return t->Text;
    return std::string();
}

TMailAddress AngleMailbox(const TSpan& tokens, size_t open)
{
    TMailAddress a;
    const TSpan phrase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(open));
    TSpan inner;
    // The address ends at ">" or, without one, at the element's end; tokens after ">" are ignored.
    for (size_t i = open + 1; i < tokens.size() && !IsSpecialToken(*tokens[i], '>'); ++i) {
        if (tokens[i]->Kind == TKind::Comment) continue;
        if (IsSpecialToken(*tokens[i], ':')) {
            // Example: "<@a,@b:x@y>" keeps only "x@y". The route's "," reaches here because
            // ParseAddressList does not split inside a closed angle.
            inner.clear();  // drop a source route
            continue;
        }
        inner.push_back(tokens[i]);
    }
    a.Address = JoinAddress(inner);
    a.Name = JoinPhrase(phrase);
    // With no phrase, the first comment of the whole element is used, even one inside the angle
    // brackets.
    if (a.Name.empty()) a.Name = FirstComment(tokens);
    return a;
}

TMailAddress PlainMailbox(const TSpan& tokens)
{
    TMailAddress a;
    std::vector<TSpan> words;
    const TToken* previous = nullptr;
    for (const TToken* t : tokens) {
        if (t->Kind == TKind::Comment) continue;
        // An "@" always joins its neighbours into one word, so "john @ x.org" is one word; a blank
        // anywhere else starts a new word.
        const bool joins = previous != nullptr && (IsSpecialToken(*t, '@') || IsSpecialToken(*previous, '@'));
        if (words.empty() || (t->SpaceBefore && !joins)) words.emplace_back();
        words.back().push_back(t);
        previous = t;
    }
    size_t withAt = words.size();
    size_t countWithAt = 0;
    for (size_t w = 0; w < words.size(); ++w)
        for (const TToken* t : words[w])
            if (IsSpecialToken(*t, '@')) {
                // withAt ends as the last word holding "@". countWithAt counts such words, and
                // only a count of exactly one is used below.
                withAt = w;
                ++countWithAt;
                break;
            }
    TSpan all;
    for (const TSpan& w : words) all.insert(all.end(), w.begin(), w.end());
    if (words.size() > 1 && countWithAt == 0) {
        a.Name = JoinPhrase(all);  // only a phrase: a name without an address
    } else if (words.size() > 1 && countWithAt == 1) {
        TSpan nameTokens;
        for (size_t w = 0; w < words.size(); ++w)
            if (w != withAt) nameTokens.insert(nameTokens.end(), words[w].begin(), words[w].end());
        a.Address = JoinAddress(words[withAt]);
        a.Name = JoinPhrase(nameTokens);
    } else {
        // A single word, several words with two or more "@", and an element of comments only all
        // end here; in the last case the address is empty and the name comes from the comment.
        a.Address = JoinAddress(all);
    }
    if (a.Name.empty()) a.Name = FirstComment(tokens);
    return a;
}

void AddMailbox(const TSpan& tokens, std::string_view rawCharset, std::vector<TMailAddress>& list)
{
    if (tokens.empty()) return;
    // open stays tokens.size() when there is no "<"; the first "<" decides, and a later one
    // becomes part of the address text.
    size_t open = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i)
        if (IsSpecialToken(*tokens[i], '<')) {
            open = i;
            break;
        }
    TMailAddress a = open < tokens.size() ? AngleMailbox(tokens, open) : PlainMailbox(tokens);
    // Only the name is decoded; the address keeps any encoded words and 8-bit bytes as written.
    a.Name = std::string(mailtext::Trim(DecodeHeaderText(a.Name, rawCharset)));
    a.Address = std::string(mailtext::Trim(a.Address));
    // An element that yields neither name nor address, such as an empty one between two commas,
    // adds nothing.
    if (!a.Name.empty() || !a.Address.empty()) list.push_back(std::move(a));
}

bool IsAtomChar(char c)
{
    // Bytes above 127 and the blank count as atom characters, so a Windows-1252 name with inner
    // blanks needs no quotes.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'*+-/=?^_`{|}~ ", c) != nullptr && c != 0;
}

// For each "<" token: whether a ">" follows it before the next "<".
std::vector<bool> ClosedAngles(const std::vector<TToken>& tokens)
{
    std::vector<bool> closed(tokens.size(), false);
    bool closeAhead = false;
    // Scans backwards so each "<" knows whether a ">" lies ahead before the next "<". Example "<a,
    // <b>": the second "<" is closed, the first is not, so the "," splits the two.
    for (size_t i = tokens.size(); i-- > 0;) {
        if (IsSpecialToken(tokens[i], '>')) closeAhead = true;
        if (!IsSpecialToken(tokens[i], '<')) continue;
        closed[i] = closeAhead;
        closeAhead = false;
    }
    return closed;
}

}  // namespace

std::vector<TMailAddress> ParseAddressList(std::string_view value, size_t maxCount, std::string_view rawCharset)
{
    const std::vector<TToken> tokens = Tokenize(value);
    const std::vector<bool> closed = ClosedAngles(tokens);
    std::vector<TMailAddress> list;
    TSpan current;
    bool inAngle = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TToken& t = tokens[i];
        // Checked before each token, so the list never grows past maxCount and no further tokens
        // are read.
        if (list.size() >= maxCount) break;
        // Only a complete angle address may hold a "," (a source route); one that is never
        // closed ends at the next "," like any other element.
        if (IsSpecialToken(t, '<')) inAngle = closed[i];
        if (IsSpecialToken(t, '>')) inAngle = false;
        if (!inAngle && (IsSpecialToken(t, ',') || IsSpecialToken(t, ';'))) {
            AddMailbox(current, rawCharset, list);
            current.clear();
            continue;
        }
        // A ":" outside angles ends a group name only when no "@" came before it in the element;
        // after an "@" it stays part of the element.
        if (!inAngle && IsSpecialToken(t, ':')) {
            bool hasAt = false;
            for (const TToken* c : current) hasAt = hasAt || IsSpecialToken(*c, '@');
            if (!hasAt) {
                current.clear();  // a group's name
                continue;
            }
        }
        current.push_back(&t);
    }
    // The last element has no closing "," or ";"; a group's final ";" has already emptied current.
    if (list.size() < maxCount) AddMailbox(current, rawCharset, list);
    return list;
}

std::string QuotePhrase(std::string_view name)
{
    // An empty name, or one with a leading or trailing blank, is quoted. For example, "Ann Lee"
    // stays as it is, while "Lee, Ann" becomes "\"Lee, Ann\"".
    bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ';
    for (char c : name) plain = plain && IsAtomChar(c);
    if (plain) return std::string(name);
    std::string q = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string TMailAddress::Text() const
{
    if (Name.empty()) return Address;
    if (Address.empty()) return QuotePhrase(Name);
    return QuotePhrase(Name) + " <" + Address + ">";
}
