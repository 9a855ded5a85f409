// The writer of shared/KvRtf.h: character and paragraph properties are written where they
// change, each link as a field around all the runs that share it and the links inside it, so
// the output grows with the input the document was read from, not with its runs times their
// links or tab stops.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// (with "?" for readers that cannot show them; a character beyond U+FFFF as its pair of
// surrogates).
void AppendEscaped(std::string& out, std::string_view text, bool utf8 = false)
{
    const auto unicode = [&out](uint32_t unit) {
        out += "\\u" + std::to_string(unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit)) + '?';
    };
    for (size_t p = 0; p < text.size();) {
        if (!utf8 || static_cast<unsigned char>(text[p]) < 0x80) {
            AppendByte(out, text[p++]);
            continue;
        }
        const uint32_t cp = NextCodePoint(text, p);
        const int byte = win1252::FromCodePoint(cp);
        if (byte >= 0) {
            AppendByte(out, static_cast<char>(byte));
        } else if (cp <= 0xFFFF) {
            unicode(cp);
        } else {
            unicode(0xD800 + ((cp - 0x10000) >> 10));
            unicode(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
}

// The control words that take the paragraph properties in force from `from` to `to`: only
// what changes when the tab stops of `from` begin those of `to` (a reader adds stops to the
// ones set), else "\pard" and all of them. Only counts their bytes when out is null.
size_t PropsWords(const TParaProps& from, const TParaProps& to, std::string* out)
{
    size_t n = 0;
    const auto put = [&](std::string_view word, int value, bool withValue) {
        if (out != nullptr) {
            *out += word;
            if (withValue) *out += std::to_string(value);
        }
        n += word.size();
        if (withValue) {
            const unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            const size_t digits = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : std::to_string(v).size();
            n += (value < 0 ? 1 : 0) + digits;
        }
    };
    const std::vector<TRtfTab>& had = from.Tabs.Get();
    const std::vector<TRtfTab>& tabs = to.Tabs.Get();
    const bool adds = from.Tabs.SameAs(to.Tabs) ||
                      (had.size() <= tabs.size() && std::equal(had.begin(), had.end(), tabs.begin()));
    const TParaProps none;
    const TParaProps& base = adds ? from : none;
    if (!adds) put("\\pard", 0, false);
    if (to.Left != base.Left) put("\\li", to.Left, true);
    if (to.First != base.First) put("\\fi", to.First, true);
    static constexpr std::string_view kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    if (to.Align != base.Align) put(kAlign[static_cast<int>(to.Align) & 3], 0, false);
    static constexpr std::string_view kKind[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
    for (size_t i = adds ? had.size() : 0; i < tabs.size(); ++i) {
        put(kKind[tabs[i].Kind & 3], 0, false);
        put("\\tx", tabs[i].Position, true);
    }
    if (n > 0) put(" ", 0, false);
    return n;
}

// Writes a document. Links and paragraph properties that the reader could bring back for a
// few bytes (a link's result holding other links, a group that ends and restores the tab
// stops in force) are written so that they come back as cheaply:
// - a link whose runs stand around those of other links stays open as a field, and the others
//   are fields inside its result (at most kMaxFields deep);
// - paragraph properties are changed in groups of their own (at most kMaxParaGroups inside
//   each field), so that going back to those in force before costs one closing brace; which
//   way to go is chosen by what it costs to write this paragraph's properties and the next
//   paragraph's after them.
// Every group is closed at the end, and the last paragraph takes its properties outside all.
class TRtfWriter {
public:
    std::string Write(const TRtfDocument& doc)
    {
        Header(doc);
        Index(doc);
        size_t run = 0;  // of the runs with text, in document order
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            const TRtfParagraph& p = doc.Paragraphs[i];
            for (const TRtfRun& r : p.Runs) {
                if (r.Text.empty()) continue;
                SetLink(r.Format.Link, run++);
                SetFormat(r.Format);
                AppendText(r.Text, doc.Utf8);
            }
            // "\par" ends every paragraph but the last; an empty last one needs it to exist.
            // Fields that the next run does not stand in close before it; the last paragraph
            // takes the properties in force at the end of the document, outside every group.
            const bool last = i + 1 == doc.Paragraphs.size();
            if (last) {
                CloseTo(0);
                SetPropsInPlace(PropsOf(p));
            } else {
                CloseFieldsFor(NextLink(doc, i), run);
                SetProps(PropsOf(p), NextProps(doc, i));
            }
            if (!last || !HasText(p)) out_ += "\\par\r\n";
            if (counting_ && Counted()) break;
        }
        CloseTo(0);
        out_ += '}';
        return std::move(out_);
    }

    // Counts what Write writes instead of keeping it; stops once that is more than max.
    size_t Count(const TRtfDocument& doc, size_t max)
    {
        counting_ = true;
        max_ = max;
        const size_t rest = Write(doc).size();
        return counted_ + rest;
    }

private:
    static constexpr size_t kMaxFields = kRtfMaxLinkNesting;
    static constexpr size_t kMaxParaGroups = 4;

    // A group the writer has open: a link's field (two braces: the field and its result) or
    // a group of paragraph properties; closing it brings back what was in force at its start.
    struct TGroup {
        bool Field = false;
        TRtfShared<std::string> Link;
        TRtfFormat FormatAtOpen;
        TParaProps PropsAtOpen;
    };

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

    static const std::string* LinkOf(const TRtfRun& r) { return r.Format.Link.Get().empty() ? nullptr : &r.Format.Link.Get(); }

    // The last run (counting the runs with text) of each link; and room in the output for
    // about what it will take (growing it step by step would take fresh memory each time).
    void Index(const TRtfDocument& doc)
    {
        size_t run = 0, bytes = 0;
        for (const TRtfParagraph& p : doc.Paragraphs) {
            for (const TRtfRun& r : p.Runs) {
                if (r.Text.empty()) continue;
                if (const std::string* link = LinkOf(r)) lastUse_[link] = run;
                ++run;
                bytes += r.Text.size();
            }
        }
        if (!counting_) out_.reserve(out_.size() + bytes + 4 * run + 8 * doc.Paragraphs.size() + 64);
    }

    // The link of the first run with text after paragraph i (null: none, or no run).
    const std::string* NextLink(const TRtfDocument& doc, size_t i)
    {
        if (nextLinkFrom_ <= i) {
            nextLinkFrom_ = i + 1;
            while (nextLinkFrom_ < doc.Paragraphs.size() && !HasText(doc.Paragraphs[nextLinkFrom_])) ++nextLinkFrom_;
        }
        if (nextLinkFrom_ >= doc.Paragraphs.size()) return nullptr;
        for (const TRtfRun& r : doc.Paragraphs[nextLinkFrom_].Runs)
            if (!r.Text.empty()) return LinkOf(r);
        return nullptr;
    }

    // The properties of the first paragraph after paragraph i whose properties differ from
    // its own; i's when there is none. Each paragraph is passed over once: the writer asks
    // again only where the properties change.
    TParaProps NextProps(const TRtfDocument& doc, size_t i)
    {
        const TParaProps own = PropsOf(doc.Paragraphs[i]);
        if (nextFrom_ <= i) {
            nextFrom_ = i + 1;
            while (nextFrom_ < doc.Paragraphs.size() && PropsOf(doc.Paragraphs[nextFrom_]) == own) ++nextFrom_;
        }
        return nextFrom_ < doc.Paragraphs.size() ? PropsOf(doc.Paragraphs[nextFrom_]) : own;
    }

    // The position of the innermost field; npos when none is open.
    size_t TopField() const
    {
        for (size_t i = groups_.size(); i-- > 0;)
            if (groups_[i].Field) return i;
        return std::string::npos;
    }

    size_t Fields() const
    {
        return static_cast<size_t>(std::count_if(groups_.begin(), groups_.end(), [](const TGroup& g) { return g.Field; }));
    }

    void CloseTo(size_t depth)
    {
        while (groups_.size() > depth) {
            const TGroup& g = groups_.back();
            out_ += g.Field ? "}}" : "}";
            format_ = g.FormatAtOpen;
            props_ = g.PropsAtOpen;
            groups_.pop_back();
        }
    }

    // Closes the first field at or after group `from`, with everything inside it.
    void CloseFieldsFrom(size_t from)
    {
        for (size_t i = from; i < groups_.size(); ++i) {
            if (groups_[i].Field) {
                CloseTo(i);
                return;
            }
        }
    }

    // Closes the fields that run `run` (of link `link`) does not stand in: all for no link;
    // those inside the field of the link when one is open; else those whose link has no runs
    // after this one. Paragraph groups close only with a field around them.
    void CloseFieldsFor(const std::string* link, size_t run)
    {
        if (link == nullptr) {
            CloseFieldsFrom(0);
            return;
        }
        for (size_t i = groups_.size(); i-- > 0;) {
            if (groups_[i].Field && &groups_[i].Link.Get() == link) {
                // The fields inside it close; the paragraph groups opened in its result stay
                // (closing them would have the next paragraph write its properties again).
                CloseFieldsFrom(i + 1);
                return;
            }
        }
        for (size_t top = TopField(); top != std::string::npos; top = TopField()) {
            if (lastUse_[&groups_[top].Link.Get()] > run) break;
            CloseTo(top);
        }
    }

    // Opens a field for a link other than the one in force, or closes fields for none.
    void SetLink(const TRtfShared<std::string>& link, size_t run)
    {
        const std::string* linked = link.Get().empty() ? nullptr : &link.Get();
        CloseFieldsFor(linked, run);
        const size_t top = TopField();
        if (linked == nullptr || (top != std::string::npos && groups_[top].Link.SameAs(link))) return;
        if (Fields() >= kMaxFields) CloseTo(TopField());
        groups_.push_back({true, link, format_, props_});
        out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
        std::string target;
        for (const char c : link.Get()) target += c == '"' ? std::string("%22") : std::string(1, c);
        AppendEscaped(out_, target);
        out_ += "\"}}{\\fldrslt ";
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

    void SetPropsInPlace(const TParaProps& p)
    {
        if (p == props_) return;
        PropsWords(props_, p, &out_);
        props_ = p;
    }

    // What it costs to get from the last of states (those in force) to p: closing the `close`
    // innermost groups, then, unless that brings back p, a group of the words that change them.
    // Npos when that group would be one more than kMaxParaGroups.
    // Puts the properties p of a paragraph in force, and those of the paragraph after it (next)
    // within reach: of the ways there (close some of the paragraph groups above the innermost
    // field, then open one of its own where needed) the one that costs least for both, in
    // bytes: a brace for each group closed, and a brace and the words for a group opened.
    void SetProps(const TParaProps& p, const TParaProps& next)
    {
        if (p == props_) return;
        const size_t top = TopField();
        const size_t floor = top == std::string::npos ? 0 : top + 1;
        // The states one can close back to, the one in force last, and what it costs to go
        // from each to p and to next in a group of its own (0: the same).
        std::array<const TParaProps*, kMaxParaGroups + 2> states{};
        size_t n = 0;
        for (size_t i = floor; i < groups_.size() && n + 1 < states.size(); ++i) states[n++] = &groups_[i].PropsAtOpen;
        states[n++] = &props_;
        const auto cost = [](const TParaProps& from, const TParaProps& to) {
            return from == to ? 0 : 1 + PropsWords(from, to, nullptr);
        };
        std::array<size_t, kMaxParaGroups + 2> toP{}, toNext{};
        for (size_t k = 0; k < n; ++k) {
            toP[k] = cost(*states[k], p);
            toNext[k] = cost(*states[k], next);
        }
        const size_t pToNext = cost(p, next);
        constexpr size_t kNone = std::string::npos;
        size_t best = 0, bestCost = kNone;
        for (size_t close = 0; close < n; ++close) {
            const size_t k = n - 1 - close;  // the state closing brings back
            if (close == 0 && toP[k] > 0 && n > kMaxParaGroups) continue;  // no room for a group
            const size_t first = close + toP[k];
            // Then from the states left (and p when a group was opened for it) to next.
            const size_t m = k + 1 + (toP[k] > 0 ? 1 : 0);
            size_t second = kNone;
            for (size_t c = 0; c < m; ++c) {
                const size_t j = m - 1 - c;
                const size_t step = j == k + 1 ? pToNext : toNext[j];
                if (c == 0 && step > 0 && m > kMaxParaGroups) continue;
                second = std::min(second, c + step);
            }
            if (second != kNone && first + second < bestCost) {
                bestCost = first + second;
                best = close;
            }
        }
        CloseTo(groups_.size() - best);
        if (p == props_) return;
        out_ += '{';
        groups_.push_back({false, {}, format_, props_});
        SetPropsInPlace(p);
    }

    std::string out_;
    // Counting only (Count): the bytes written and dropped so far, and where counting stops.
    bool counting_ = false;
    size_t counted_ = 0, max_ = 0;

    // When counting, the bytes written so far are counted and dropped once they are many (what
    // the writer writes next never depends on them); true once they are more than max_.
    bool Counted()
    {
        if (out_.size() >= (size_t(1) << 20)) {
            counted_ += out_.size();
            out_.clear();
        }
        return counted_ > max_;
    }

    // The text of a run; when counting, a long one in pieces that split no character.
    void AppendText(std::string_view text, bool utf8)
    {
        constexpr size_t kPiece = size_t(64) << 10;
        const auto follows = [&text](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
        while (counting_ && text.size() > kPiece) {
            if (Counted()) return;
            // A byte that no lead byte within three before can take as its own.
            size_t cut = kPiece;
            while (utf8 && follows(cut) && !(follows(cut - 1) && follows(cut - 2) && follows(cut - 3))) --cut;
            AppendEscaped(out_, text.substr(0, cut), utf8);
            text.remove_prefix(cut);
        }
        AppendEscaped(out_, text, utf8);
    }

    std::unordered_map<uint32_t, int> colors_;  // colour -> its number in the table
    TRtfFormat format_;                         // in force
    TParaProps props_;                          // in force
    std::vector<TGroup> groups_;                // open, the innermost last
    std::unordered_map<const std::string*, size_t> lastUse_;
    size_t nextFrom_ = 0;      // NextProps: the paragraph found last
    size_t nextLinkFrom_ = 0;  // NextLink: the paragraph found last
};

}  // namespace

std::string WriteRtf(const TRtfDocument& doc) { return TRtfWriter().Write(doc); }

size_t WrittenRtfSize(const TRtfDocument& doc, size_t max) { return TRtfWriter().Count(doc, max); }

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
