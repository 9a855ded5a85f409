#include "shared/KvRtf.h"

#include <algorithm>
#include <array>

#include "foundation/Win1252.h"

namespace {

enum class TDest { Text, Skip, ColorTable, FieldInst };

// What a group inherits from its parent and gets back when it closes.
struct TGroupState {
    TRtfFormat Format;
    TDest Dest = TDest::Text;
    int Uc = 1;             // characters of fallback after \uN
    std::string FieldLink;  // the target read from the field's instruction
};

struct TColorEntry {
    bool Has = false;
    uint32_t Color = 0;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSkippedDestination(std::string_view w)
{
    static constexpr std::array<std::string_view, 26> kWords = {
        "fonttbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "generator",
        "xmlnstbl", "rsidtbl", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl",
        "revtbl", "nonshppict"};
    return std::find(kWords.begin(), kWords.end(), w) != kWords.end();
}

// The target of a HYPERLINK field instruction: the first word after HYPERLINK, quoted or not.
std::string HyperlinkTarget(std::string_view inst)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t p = 0;
    while (p < inst.size() && blank(inst[p])) ++p;
    static constexpr std::string_view kWord = "HYPERLINK";
    if (inst.size() - p < kWord.size() || !AnsiSameText(inst.substr(p, kWord.size()), kWord)) return std::string();
    p += kWord.size();
    while (p < inst.size() && blank(inst[p])) ++p;
    if (p < inst.size() && inst[p] == '"') {
        const size_t end = inst.find('"', p + 1);
        return std::string(inst.substr(p + 1, (end == std::string_view::npos ? inst.size() : end) - p - 1));
    }
    size_t end = p;
    while (end < inst.size() && !blank(inst[end])) ++end;
    return std::string(inst.substr(p, end - p));
}

class TRtfReader {
public:
    TRtfReader(std::string_view in, const TRtfLimits& limits) : in_(in), limits_(limits) {}

    bool Run(TRtfDocument& doc, std::string& error)
    {
        doc.Paragraphs.clear();
        if (in_.size() > limits_.MaxInput) return Fail(error, "RTF: " + std::to_string(in_.size()) +
                                                                  " bytes exceed the limit of " +
                                                                  std::to_string(limits_.MaxInput));
        if (!LooksLikeRtf(in_)) return Fail(error, "RTF: the text does not start with {\\rtf");
        pos_ = 1;  // inside the document's group
        while (pos_ < in_.size() && error_.empty() && !closed_) Step();
        if (!error_.empty()) return Fail(error, error_);
        if (!para_.Runs.empty()) EndParagraph();
        doc = std::move(doc_);
        return true;
    }

private:
    bool Fail(std::string& error, std::string text)
    {
        error = std::move(text);
        return false;
    }

    void Step()
    {
        const char c = in_[pos_++];
        switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': Control(); break;
        case '\r':
        case '\n': break;
        default: Char(c); break;
        }
    }

    void OpenGroup()
    {
        if (static_cast<int>(stack_.size()) >= limits_.MaxDepth) {
            error_ = "RTF: groups nested deeper than " + std::to_string(limits_.MaxDepth) + " at byte " +
                     std::to_string(pos_ - 1);
            return;
        }
        stack_.push_back(cur_);
        ignorable_ = false;
    }

    void CloseGroup()
    {
        if (stack_.empty()) {
            closed_ = true;  // the document's own group ends here
            return;
        }
        const TDest closing = cur_.Dest;
        cur_ = std::move(stack_.back());
        stack_.pop_back();
        if (closing == TDest::FieldInst && cur_.Dest != TDest::FieldInst) cur_.FieldLink = HyperlinkTarget(fieldInst_);
        ignorable_ = false;
    }

    void Control()
    {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (IsLetter(c)) {
            Word();
            return;
        }
        ++pos_;
        switch (c) {
        case '\'': Hex(); break;
        case '{':
        case '}':
        case '\\': Char(c); break;
        case '*': ignorable_ = true; break;
        case '~': Char('\xA0'); break;
        case '_': Char('-'); break;
        case '\r':
        case '\n': Word("par", false, 0); break;
        default: break;  // \- and the other symbols show nothing
        }
    }

    void Hex()
    {
        if (pos_ + 2 > in_.size()) {
            pos_ = in_.size();
            return;
        }
        const int hi = HexValue(in_[pos_]), lo = HexValue(in_[pos_ + 1]);
        pos_ += 2;
        if (hi >= 0 && lo >= 0) Char(static_cast<char>(hi * 16 + lo));
    }

    void Word()
    {
        const size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
        if (pos_ - start > limits_.MaxWord) {
            error_ = "RTF: a control word of more than " + std::to_string(limits_.MaxWord) + " letters at byte " +
                     std::to_string(start);
            return;
        }
        const std::string_view word = in_.substr(start, pos_ - start);
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        const size_t digits = pos_;
        int64_t value = 0;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            if (pos_ - digits >= limits_.MaxDigits) {
                error_ = "RTF: the number of \\" + std::string(word) + " has more than " +
                         std::to_string(limits_.MaxDigits) + " digits";
                return;
            }
            value = value * 10 + (in_[pos_++] - '0');
        }
        const bool hasValue = pos_ > digits;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
        Word(word, hasValue, negative ? -value : value);
    }

    void Word(std::string_view w, bool hasValue, int64_t value)
    {
        if (w == "bin") {
            pos_ += static_cast<size_t>(std::clamp<int64_t>(value, 0, static_cast<int64_t>(in_.size() - pos_)));
            return;
        }
        if (cur_.Dest == TDest::Skip) return;
        if (ignorable_) {
            ignorable_ = false;
            if (w == "fldinst") {
                StartFieldInst();
            } else {
                cur_.Dest = TDest::Skip;
            }
            return;
        }
        if (IsSkippedDestination(w)) {
            cur_.Dest = TDest::Skip;
            return;
        }
        if (cur_.Dest == TDest::ColorTable) {
            ColorWord(w, value);
            return;
        }
        TRtfFormat& f = cur_.Format;
        const bool on = !hasValue || value != 0;
        if (w == "par") {
            EndParagraph();
        } else if (w == "pard") {
            left_ = first_ = 0;
        } else if (w == "li") {
            left_ = Twips(value);
        } else if (w == "fi") {
            first_ = Twips(value);
        } else if (w == "line") {
            Char('\n');
        } else if (w == "tab") {
            Char('\t');
        } else if (w == "b") {
            f.Bold = on;
        } else if (w == "i") {
            f.Italic = on;
        } else if (w == "ul") {
            f.Underline = on;
        } else if (w == "ulnone") {
            f.Underline = false;
        } else if (w == "fs") {
            f.HalfPoints = hasValue && value > 0 && value <= 3276 ? static_cast<int>(value) : 0;
        } else if (w == "cf") {
            const bool known = value > 0 && value < static_cast<int64_t>(colors_.size()) && colors_[value].Has;
            f.HasColor = known;
            f.Color = known ? colors_[value].Color : 0;
        } else if (w == "plain") {
            std::string link = std::move(f.Link);
            f = TRtfFormat();
            f.Link = std::move(link);
        } else if (w == "colortbl") {
            cur_.Dest = TDest::ColorTable;
            colors_.clear();
            color_ = TColorEntry();
        } else if (w == "fldinst") {
            StartFieldInst();
        } else if (w == "fldrslt") {
            f.Link = cur_.FieldLink;
        } else if (w == "uc") {
            cur_.Uc = static_cast<int>(std::clamp<int64_t>(value, 0, 10));
        } else if (w == "u") {
            Unicode(value);
        } else {
            NamedChar(w);
        }
    }

    // A paragraph takes the indents in force at its end.
    void EndParagraph()
    {
        para_.LeftIndent = left_;
        para_.FirstIndent = first_;
        doc_.Paragraphs.push_back(std::move(para_));
        para_ = TRtfParagraph();
    }

    // An indent of at most 22 inches either way.
    static int Twips(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, -31680, 31680)); }

    void StartFieldInst()
    {
        cur_.Dest = TDest::FieldInst;
        fieldInst_.clear();
    }

    void ColorWord(std::string_view w, int64_t value)
    {
        const auto part = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
        const int shift = w == "red" ? 0 : w == "green" ? 8 : w == "blue" ? 16 : -1;
        if (shift < 0) return;
        color_.Has = true;
        color_.Color = (color_.Color & ~(0xFFu << shift)) | (part << shift);
    }

    void Unicode(int64_t value)
    {
        if (value < 0) value += 65536;
        const int byte = win1252::FromCodePoint(static_cast<uint32_t>(value));
        if (byte < 0) return;  // the fallback characters that follow stand for it
        Char(static_cast<char>(byte));
        skip_ = cur_.Uc;
    }

    void NamedChar(std::string_view w)
    {
        static constexpr std::pair<std::string_view, char> kNames[] = {
            {"emdash", '\x97'}, {"endash", '\x96'},    {"bullet", '\x95'},    {"lquote", '\x91'},
            {"rquote", '\x92'}, {"ldblquote", '\x93'}, {"rdblquote", '\x94'}, {"emspace", ' '},
            {"enspace", ' '},   {"qmspace", ' '},
        };
        for (const auto& [name, c] : kNames) {
            if (w == name) {
                Char(c);
                return;
            }
        }
    }

    void Char(char c)
    {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (cur_.Dest) {
        case TDest::Skip: return;
        case TDest::FieldInst:
            if (fieldInst_.size() < 4096) fieldInst_ += c;
            return;
        case TDest::ColorTable:
            if (c == ';') {
                colors_.push_back(color_);
                color_ = TColorEntry();
            }
            return;
        case TDest::Text: break;
        }
        if (para_.Runs.empty() || !(para_.Runs.back().Format == cur_.Format)) para_.Runs.push_back({{}, cur_.Format});
        para_.Runs.back().Text += c;
    }

    std::string_view in_;
    const TRtfLimits& limits_;
    size_t pos_ = 0;
    bool closed_ = false;
    bool ignorable_ = false;
    int skip_ = 0;
    std::string error_;
    TGroupState cur_;
    std::vector<TGroupState> stack_;
    std::vector<TColorEntry> colors_;
    TColorEntry color_;
    std::string fieldInst_;
    TRtfParagraph para_;
    int left_ = 0, first_ = 0;  // the paragraph indents in force
    TRtfDocument doc_;
};

void AppendEscaped(std::string& out, std::string_view text)
{
    static const char* hex = "0123456789abcdef";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\n') {
            out += "\\line ";
        } else if (b >= 0x80) {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else if (b >= 0x20) {
            out += c;
        }
    }
}

void AppendRun(std::string& out, const TRtfRun& run, const std::vector<uint32_t>& colors)
{
    const TRtfFormat& f = run.Format;
    std::string controls;
    if (f.Bold) controls += "\\b";
    if (f.Italic) controls += "\\i";
    if (f.Underline) controls += "\\ul";
    if (f.HalfPoints > 0) controls += "\\fs" + std::to_string(f.HalfPoints);
    if (f.HasColor) {
        const auto at = std::find(colors.begin(), colors.end(), f.Color) - colors.begin();
        controls += "\\cf" + std::to_string(at + 1);
    }
    if (!f.Link.empty()) {
        std::string link;
        for (const char c : f.Link) link += c == '"' ? std::string("%22") : std::string(1, c);
        out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        AppendEscaped(out, link);
        out += "\"}}{\\fldrslt";
    }
    out += '{' + controls;
    if (!controls.empty()) out += ' ';
    AppendEscaped(out, run.Text);
    out += '}';
    if (!f.Link.empty()) out += "}}";
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

bool ReadRtf(std::string_view bytes, TRtfDocument& doc, std::string& error, const TRtfLimits& limits)
{
    return TRtfReader(bytes, limits).Run(doc, error);
}

std::string WriteRtf(const TRtfDocument& doc)
{
    std::vector<uint32_t> colors;
    for (const TRtfParagraph& p : doc.Paragraphs) {
        for (const TRtfRun& r : p.Runs) {
            if (r.Format.HasColor && std::find(colors.begin(), colors.end(), r.Format.Color) == colors.end())
                colors.push_back(r.Format.Color);
        }
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}";
    if (!colors.empty()) {
        out += "{\\colortbl ;";
        for (const uint32_t c : colors)
            out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                   std::to_string((c >> 16) & 0xFF) + ";";
        out += '}';
    }
    out += "\r\n";
    int left = 0, first = 0;  // the indents in force
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        const TRtfParagraph& p = doc.Paragraphs[i];
        if (p.LeftIndent != left || p.FirstIndent != first) {
            left = p.LeftIndent;
            first = p.FirstIndent;
            out += "\\pard";
            if (left != 0) out += "\\li" + std::to_string(left);
            if (first != 0) out += "\\fi" + std::to_string(first);
            out += ' ';
        }
        for (const TRtfRun& r : p.Runs) {
            if (!r.Text.empty()) AppendRun(out, r, colors);
        }
        // "\par" ends every paragraph but the last; an empty last one needs it to exist.
        if (i + 1 < doc.Paragraphs.size() || p.Runs.empty()) out += "\\par\r\n";
    }
    out += '}';
    return out;
}

std::string RtfPlainText(const TRtfDocument& doc)
{
    std::string text;
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        if (i > 0) text += "\r\n";
        for (const TRtfRun& r : doc.Paragraphs[i].Runs) {
            for (const char c : r.Text) {
                if (c == '\n')
                    text += "\r\n";
                else
                    text += c;
            }
        }
    }
    return text;
}
