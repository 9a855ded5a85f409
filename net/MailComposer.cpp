/*
 * Builds a complete plain-text message in Windows-1252 with CRLF line ends from a TOutgoingMail.
 * ComposeMail writes the header fields in a fixed order. Addresses are formatted by AddressList
 * and free text by HeaderText or SubjectValue, which fall back to Q-encoded words from EncodeWords
 * when the text is not plain ASCII. Folding keeps those header lines within 76 characters.
 * BodyLines gives the body lines, and Needs8BitSafety chooses once for the whole body between 7bit
 * and quoted-printable.
 */
#include "net/MailComposer.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "net/EncodedWords.h"
#include "net/MailDate.h"
#include "net/MailHeaders.h"
#include "platform/Clock.h"

namespace {

const char Hex[] = "0123456789ABCDEF";
// The longest encoded word RFC 2047 allows, counting "=?", the charset, "?Q?" and "?=".
constexpr size_t MaxEncodedWord = 75;
const char WordStart[] = "=?windows-1252?Q?";

bool IsPrintableAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
    return true;
}

// ASCII text holding "=?" is still encoded, so that a receiver does not read it as an encoded
// word.
bool IsPlainAscii(std::string_view s) { return IsPrintableAscii(s) && s.find("=?") == std::string_view::npos; }

// Q-encoded words (RFC 2047 section 5, the strict rule for phrases), joined by folding so
// that no line passes 76 characters; used is what the first line already holds.
std::string EncodeWords(std::string_view text, size_t used)
{
    std::string out;
    std::string word = WordStart;
    const size_t empty = word.size();
    // Example: after "Subject: " used is 9, so the first word may take 76 - 9 = 67 characters.
    // Later words sit on lines starting with a blank and may take 75.
    size_t max = std::min(MaxEncodedWord, used < 60 ? 76 - used : MaxEncodedWord);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        std::string piece;
        // Only letters, digits and "!*+-/" stay unencoded; "_", "=", "?" and every other byte
        // become =XX.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || std::strchr("!*+-/", c) != nullptr) {
            piece = std::string(1, c);
        } else if (c == ' ') {
            piece = "_";
        } else {
            piece = {'=', Hex[b >> 4], Hex[b & 15]};
        }
        // The + 2 reserves room for "?=". A word always gets at least one piece before it is
        // closed.
        if (word.size() + piece.size() + 2 > max && word.size() > empty) {
            out += (out.empty() ? "" : "\r\n ") + word + "?=";
            word = WordStart;
            max = MaxEncodedWord;
        }
        word += piece;
    }
    // Empty text still yields one word with no text, so the field is never left blank.
    if (word.size() > empty || out.empty()) out += (out.empty() ? "" : "\r\n ") + word + "?=";
    return out;
}

// The value of an unstructured field whose name takes used characters.
std::string HeaderText(std::string_view text, size_t used)
{
    const std::string clean = CleanHeaderText(text);
    // Plain values up to 900 characters stay well under the 998-character line limit; longer text
    // is folded as encoded words.
    return IsPlainAscii(clean) && clean.size() <= 900 ? clean : EncodeWords(clean, used);
}

// The Subject field's value (after "Subject: ").
std::string SubjectValue(const TOutgoingMail& mail)
{
    // 9 is the length of "Subject: ".
    if (!mail.SubjectIsHeaderText) return HeaderText(mail.Subject, 9);
    const std::string clean = CleanHeaderText(mail.Subject);
    // Header text in printable ASCII, encoded words included, passes as it is. Any other text is
    // decoded to Windows-1252 and encoded again.
    if (IsPrintableAscii(clean) && clean.size() <= 900) return clean;
    return HeaderText(DecodeHeaderText(clean), 9);
}

std::string Phrase(std::string_view name, size_t used)
{
    const std::string clean = CleanHeaderText(name);
    return IsPlainAscii(clean) && clean.size() <= 200 ? QuotePhrase(clean) : EncodeWords(clean, used);
}

// The addresses of a field whose name takes used characters, one per line.
bool AddressList(const std::vector<TMailAddress>& list, size_t used, std::string& out, std::string& error)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const TMailAddress& a = list[i];
        if (!IsMailboxAddress(a.Address)) {
            // Only the first 100 bytes are quoted in the error, with control characters blanked.
            error = "not a plain mail address: \"" + CleanHeaderText(a.Address.substr(0, 100)) + "\"";
            return false;
        }
        // Each further address starts a continuation line, whose leading blank makes used 1.
        if (i > 0) out += ",\r\n ";
        if (a.Name.empty()) {
            out += a.Address;
            continue;
        }
        const std::string phrase = Phrase(a.Name, i == 0 ? used : 1);
        const size_t fold = phrase.rfind('\n');
        // last is the length of the line the phrase ends on. Example: used 6 for "From: " and
        // phrase "Ann" give 9; with a 20-character address, 9 + 20 + 3 = 32 stays on one line (the
        // 3 counts " <" and ">").
        const size_t last = fold == std::string::npos ? (i == 0 ? used : 1) + phrase.size() : phrase.size() - fold - 1;
        // The address goes on a line of its own when the line would pass 76 characters.
        out += phrase + (last + a.Address.size() + 3 > 76 ? "\r\n <" : " <") + a.Address + ">";
    }
    return true;
}

std::string RandomHex(size_t bytes)
{
    unsigned char buffer[16] = {};
    if (bytes > sizeof buffer) bytes = sizeof buffer;
    // When RAND_bytes fails, all digits are "0".
    if (RAND_bytes(buffer, static_cast<int>(bytes)) != 1) std::memset(buffer, 0, sizeof buffer);
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        out += Hex[buffer[i] >> 4];
        out += Hex[buffer[i] & 15];
    }
    return out;
}

std::vector<std::string> BodyLines(const std::vector<std::string>& body)
{
    std::vector<std::string> lines;
    for (const std::string& entry : body) {
        // An empty entry stays one empty line.
        if (entry.empty()) {
            lines.emplace_back();
            continue;
        }
        std::vector<std::string> split = SplitMailLines(entry);
        lines.insert(lines.end(), split.begin(), split.end());
    }
    return lines;
}

bool Needs8BitSafety(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        // 998 is the RFC 5322 line length limit. A longer line, a control character other than
        // tab, DEL or a byte above 127 each calls for quoted-printable.
        if (line.size() > 998) return true;
        for (char c : line)
            if ((static_cast<unsigned char>(c) < 32 && c != '\t') || static_cast<unsigned char>(c) > 126) return true;
    }
    return false;
}

void AppendQuotedPrintable(const std::string& line, std::string& out)
{
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece;
        // A blank or tab is literal only when a character follows it; at the end of a line it is
        // encoded, so trailing whitespace survives transport.
        if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last)) {
            piece = std::string(1, line[i]);
        } else {
            piece = {'=', Hex[b >> 4], Hex[b & 15]};
        }
        // A soft break keeps each encoded line at 76 characters at most, "=" included; a piece is
        // never split.
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    // Each source line ends in a hard CRLF, an empty line too.
    out += "\r\n";
}

}  // namespace

std::string CleanHeaderText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 0x7f) c = ' ';
    return out;
}

bool IsMailboxAddress(std::string_view address)
{
    // Accepts at most 254 bytes with exactly one "@" that has text on both sides, in printable
    // ASCII outside "<>()[]\,;:"". Quoted local parts and domain literals are therefore refused.
    if (address.empty() || address.size() > 254) return false;
    const size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string_view::npos) return false;
    for (char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 32 || b >= 127 || std::strchr("<>()[]\\,;:\"", c) != nullptr) return false;
    }
    return true;
}

bool ComposeMail(const TOutgoingMail& mail, std::string& message, std::string& error)
{
    error.clear();
    std::string m;
    // A Date of 0 means the current time.
    const std::string date = FormatMailDate(mail.Date != 0 ? mail.Date : NowDateTime());
    if (date.empty()) {
        error = "the date cannot be written";
        return false;
    }
    m += "Date: " + date + "\r\n";
    m += "From: ";
    if (!AddressList({mail.From}, 6, m, error)) return false;
    m += "\r\n";
    if (!mail.ReplyTo.empty()) {
        m += "Reply-To: ";
        if (!AddressList(mail.ReplyTo, 10, m, error)) return false;
        m += "\r\n";
    }
    m += "To: ";
    if (mail.To.empty()) {
        error = "no recipient";
        return false;
    }
    if (!AddressList(mail.To, 4, m, error)) return false;
    m += "\r\n";
    m += "Subject: " + SubjectValue(mail) + "\r\n";
    // From has already passed IsMailboxAddress, so it holds exactly one "@".
    const std::string domain = mail.From.Address.substr(mail.From.Address.find('@') + 1);
    // The id's left part is the current Unix time and 16 random hex digits (8 bytes).
    m += "Message-ID: <" + std::to_string(platform::UnixNow()) + "." + RandomHex(8) + "@" + domain + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=windows-1252\r\n";
    const std::vector<std::string> lines = BodyLines(mail.Body);
    // One choice covers the whole body: a single line that needs it makes every line
    // quoted-printable.
    const bool quoted = Needs8BitSafety(lines);
    m += std::string("Content-Transfer-Encoding: ") + (quoted ? "quoted-printable" : "7bit") + "\r\n";
    if (!mail.MailAgent.empty()) m += "X-Mailer: " + HeaderText(mail.MailAgent, 10) + "\r\n";
    m += "\r\n";
    for (const std::string& line : lines) {
        if (quoted) {
            AppendQuotedPrintable(line, m);
        } else {
            m += line + "\r\n";
        }
    }
    // message changes only here, so every early return leaves it as it was.
    message = std::move(m);
    return true;
}
