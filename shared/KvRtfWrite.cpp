// The writer of shared/KvRtf.h: character and paragraph properties are written where they
// change, each link once as a field around all the runs that share it, so the output grows
// with the document and not with its runs times their links.
#include <algorithm>
#include <unordered_map>

#include "foundation/Win1252.h"
#include "shared/KvRtf.h"
#include "shared/KvRtfCodePage.h"

namespace {

// The paragraph properties the writer has put in force.
struct TParaProps {
    int Left = 0, First = 0;
    TRtfAlign Align = TRtfAlign::Left;
    TRtfShared<std::vector<TRtfTab>> Tabs;
    bool operator==(const TParaProps&) const = default;
};

TParaProps PropsOf(const TRtfParagraph& p) { return {p.LeftIndent, p.FirstIndent, p.Align, p.Tabs}; }

bool HasText(const TRtfParagraph& p)
{
    return std::any_of(p.Runs.begin(), p.Runs.end(), [](const TRtfRun& r) { return !r.Text.empty(); });
}

void AppendByte(std::string& out, char c)
{
    static const char* hex = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += c;
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c == '\n') {
        out += "\\line ";
    } else if (b >= 0x80 || b < 0x20) {
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
    } else {
        out += c;
    }
}

// Text of Windows-1252 bytes, or of UTF-8 whose characters beyond Windows-1252 become \uN
// (with "?" for readers that cannot show them; none beyond U+FFFF, which the reader never
// makes).
void AppendEscaped(std::string& out, std::string_view text, bool utf8 = false)
{
    for (size_t p = 0; p < text.size();) {
        if (!utf8 || static_cast<unsigned char>(text[p]) < 0x80) {
            AppendByte(out, text[p++]);
            continue;
        }
        const uint32_t cp = NextCodePoint(text, p);
        const int byte = win1252::FromCodePoint(cp);
        if (byte >= 0)
            AppendByte(out, static_cast<char>(byte));
        else if (cp <= 0xFFFF)
            out += "\\u" + std::to_string(cp > 0x7FFF ? static_cast<int>(cp) - 0x10000 : static_cast<int>(cp)) + '?';
        else
            out += '?';
    }
}

class TRtfWriter {
public:
    std::string Write(const TRtfDocument& doc)
    {
        Header(doc);
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            const TRtfParagraph& p = doc.Paragraphs[i];
            for (const TRtfRun& r : p.Runs) {
                if (r.Text.empty()) continue;
                SetLink(r.Format.Link);
                SetFormat(r.Format);
                AppendEscaped(out_, r.Text, doc.Utf8);
            }
            // "\par" ends every paragraph but the last; an empty last one needs it to exist.
            // The last takes the properties in force at the end of the document, outside any
            // field.
            const bool last = i + 1 == doc.Paragraphs.size();
            if (last) SetLink(TRtfShared<std::string>());
            SetProps(PropsOf(p));
            if (!last || !HasText(p)) out_ += "\\par\r\n";
        }
        SetLink(TRtfShared<std::string>());
        out_ += '}';
        return std::move(out_);
    }

private:
    void Header(const TRtfDocument& doc)
    {
        out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}";
        std::string table;
        for (const TRtfParagraph& p : doc.Paragraphs) {
            for (const TRtfRun& r : p.Runs) {
                const uint32_t c = r.Format.Color;
                if (!r.Format.HasColor || colors_.count(c)) continue;
                colors_.emplace(c, static_cast<int>(colors_.size()) + 1);
                table += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
                         "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
            }
        }
        if (!table.empty()) out_ += "{\\colortbl ;" + table + '}';
        out_ += "\r\n";
    }

    // Opens a field for a link other than the one open, or closes the open one. Closing the
    // field's groups brings back the properties in force where it opened.
    void SetLink(const TRtfShared<std::string>& link)
    {
        const bool want = !link.Get().empty();
        if (fieldOpen_ && want && link.SameAs(link_)) return;
        if (fieldOpen_) {
            out_ += "}}";
            format_ = formatAtOpen_;
            props_ = propsAtOpen_;
            fieldOpen_ = false;
        }
        if (!want) return;
        out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
        std::string target;
        for (const char c : link.Get()) target += c == '"' ? std::string("%22") : std::string(1, c);
        AppendEscaped(out_, target);
        out_ += "\"}}{\\fldrslt ";
        link_ = link;
        fieldOpen_ = true;
        formatAtOpen_ = format_;
        propsAtOpen_ = props_;
    }

    // The character properties of f where they differ from those in force (the link aside).
    void SetFormat(const TRtfFormat& f)
    {
        const size_t start = out_.size();
        if (f.Bold != format_.Bold) out_ += f.Bold ? "\\b" : "\\b0";
        if (f.Italic != format_.Italic) out_ += f.Italic ? "\\i" : "\\i0";
        if (f.Underline != format_.Underline) out_ += f.Underline ? "\\ul" : "\\ulnone";
        if (f.Strike != format_.Strike) out_ += f.Strike ? "\\strike" : "\\strike0";
        if (f.HalfPoints != format_.HalfPoints) out_ += "\\fs" + std::to_string(std::max(f.HalfPoints, 0));
        if (f.HasColor != format_.HasColor || (f.HasColor && f.Color != format_.Color))
            out_ += "\\cf" + std::to_string(f.HasColor ? colors_.at(f.Color) : 0);
        if (out_.size() > start) out_ += ' ';
        TRtfShared<std::string> keep = std::move(format_.Link);
        format_ = f;
        format_.Link = std::move(keep);
    }

    void SetProps(const TParaProps& p)
    {
        if (p == props_) return;
        out_ += "\\pard";
        if (p.Left != 0) out_ += "\\li" + std::to_string(p.Left);
        if (p.First != 0) out_ += "\\fi" + std::to_string(p.First);
        static constexpr const char* kAlign[] = {"", "\\qc", "\\qr", "\\qj"};
        out_ += kAlign[static_cast<int>(p.Align) & 3];
        static constexpr const char* kKind[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
        for (const TRtfTab& t : p.Tabs.Get()) (out_ += kKind[t.Kind & 3]) += "\\tx" + std::to_string(t.Position);
        out_ += ' ';
        props_ = p;
    }

    std::string out_;
    std::unordered_map<uint32_t, int> colors_;  // colour -> its number in the table
    TRtfFormat format_;                         // in force
    TParaProps props_;                          // in force
    bool fieldOpen_ = false;
    TRtfShared<std::string> link_;  // of the open field
    TRtfFormat formatAtOpen_;
    TParaProps propsAtOpen_;
};

}  // namespace

std::string WriteRtf(const TRtfDocument& doc) { return TRtfWriter().Write(doc); }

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
