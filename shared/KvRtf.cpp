#include "shared/KvRtf.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "foundation/Win1252.h"
#include "platform/HeapGrowth.h"
#include "shared/KvRtfCodePage.h"

namespace {

enum class TDest { Text, Skip, ColorTable, FontTable, FieldInst };

// The code page of a group that has chosen no font (\f) yet: that of the default font (\deff),
// which the font table that follows names.
constexpr int kDefaultFont = -1;

// The paragraph properties in force.
struct TParaState {
    int Left = 0, First = 0;
    TRtfAlign Align = TRtfAlign::Left;
    TRtfShared<std::vector<TRtfTab>> Tabs;
    TRtfTab::TKind NextTab = TRtfTab::Left;  // the kind of the next \tx
    // Input beyond the limit: Tabs when a paragraph holds it (counted in TRtfReader::tabLists_);
    // a list that \tx makes anew is at another address, and one a paragraph holds is never freed.
    const void* HeldTabs = nullptr;
};

// What a group inherits from its parent and gets back when it closes.
struct TGroupState {
    TRtfFormat Format;
    TParaState Para;
    TDest Dest = TDest::Text;
    int Uc = 1;                  // characters of fallback after \uN
    int CodePage = kDefaultFont;  // of the font in use; 0: the document's
    int Links = 0;                // link results nested here
    TRtfShared<std::string> FieldLink;  // the target read from the instruction of the field
    size_t FieldId = 0;                 // of that instruction, in TRtfReader::fieldTaken_
};

struct TColorEntry {
    bool Has = false;
    uint32_t Color = 0;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }



int HexValue(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSkippedDestination(std::string_view w)
{
    static constexpr std::string_view kWords[] = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "generator",
        "xmlnstbl", "rsidtbl", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl",
        "revtbl", "nonshppict", "nonesttables"};
    // Looked up for every control word: the length and the first two letters rule out nearly
    // every other word at once.
    const auto key = [](std::string_view s) {
        return static_cast<uint32_t>(s.size()) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 8 |
               static_cast<unsigned char>(s[1]);
    };
    // The words by their keys, in order.
    static const std::array<std::pair<uint32_t, std::string_view>, std::size(kWords)> kKeys = [&] {
        std::array<std::pair<uint32_t, std::string_view>, std::size(kWords)> keys{};
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = {key(kWords[i]), kWords[i]};
        std::sort(keys.begin(), keys.end());
        return keys;
    }();
    if (w.size() < 4) return false;
    const uint32_t k = key(w);
    for (auto it = std::lower_bound(kKeys.begin(), kKeys.end(), std::pair<uint32_t, std::string_view>(k, {}));
         it != kKeys.end() && it->first == k; ++it)
        if (it->second == w) return true;
    return false;
}

// Reads the next argument of a field instruction from p: a quoted text or a word.
std::string_view FieldArgument(std::string_view inst, size_t& p, bool& quoted)
{
    while (p < inst.size() && IsBlank(inst[p])) ++p;
    quoted = p < inst.size() && inst[p] == '"';
    if (quoted) {
        const size_t end = std::min(inst.find('"', p + 1), inst.size());
        const std::string_view arg = inst.substr(p + 1, end - p - 1);
        p = std::min(end + 1, inst.size());
        return arg;
    }
    const size_t start = p;
    while (p < inst.size() && !IsBlank(inst[p])) ++p;
    return inst.substr(start, p - start);
}

// The target of a HYPERLINK field instruction: its address, "#" and the place of \l in it,
// or either alone. Switches \o and \t take an argument that is no part of the target. Quotes
// in the target become "%22" (as the writer writes them), and it keeps at most 4,000 bytes (so that
// it fits the instruction the writer makes of it).
std::string HyperlinkTarget(std::string_view inst)
{
    size_t p = 0;
    bool quoted = false;
    if (!AnsiSameText(FieldArgument(inst, p, quoted), "HYPERLINK")) return std::string();
    std::string_view address, place;
    bool haveAddress = false;
    while (p < inst.size()) {
        const std::string_view arg = FieldArgument(inst, p, quoted);
        if (!quoted && arg.size() == 2 && arg[0] == '\\') {
            if (arg[1] == 'l') {
                place = FieldArgument(inst, p, quoted);
            } else if (arg[1] == 'o' || arg[1] == 't') {
                FieldArgument(inst, p, quoted);
            }
        } else if (!haveAddress && (quoted || !arg.empty())) {
            address = arg;
            haveAddress = true;
        }
    }
    std::string target(address);
    if (!place.empty()) (target += '#') += place;
    std::string out;
    for (const char c : target) {
        if (c == '"')
            out += "%22";
        else
            out += c;
    }
    if (out.size() > 4000) out.resize(4000);
    return out;
}

// True when text added in format b may go on in a run of format a: equal, with the very
// same link. (Comparing links by value would cost their length for each character.)
bool SameRunFormat(const TRtfFormat& a, const TRtfFormat& b)
{
    return a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline && a.Strike == b.Strike &&
           a.HasColor == b.HasColor && a.HalfPoints == b.HalfPoints && a.Color == b.Color && a.Link.SameAs(b.Link);
}

// At most how many paragraphs the input makes, read as the reader reads it: the words that end
// one ("\\page" two) and backslashes before a line break, plus the last; never those in groups
// that the reader skips ("{\\*..." destinations, \\info, \\pict and the like, the font and
// colour tables, groups nested too deep, \\bin data) or after the document's end. A word that
// the reader takes as the fallback of \\uN may still count.
size_t ParagraphsAtMost(std::string_view in, const TRtfLimits& limits)
{
    size_t n = 1;
    int depth = 0;       // groups open inside the document's own
    int skipFrom = -1;   // the depth of the group being skipped; -1: none
    bool ignorable = false;
    for (size_t p = in.find('{') + 1; p < in.size();) {
        const char c = in[p++];
        if (c == '{') {
            ignorable = false;
            if (skipFrom < 0 && depth >= limits.MaxDepth) skipFrom = depth + 1;
            ++depth;
            continue;
        }
        if (c == '}') {
            ignorable = false;
            if (depth == 0) break;  // the document's end
            if (depth-- == skipFrom) skipFrom = -1;
            continue;
        }
        if (c != '\\' || p >= in.size()) continue;
        const char next = in[p];
        if (!IsLetter(next)) {
            if (next == '*') ignorable = true;
            if ((next == '\n' || next == '\r') && skipFrom < 0) ++n;
            p += next == '\'' ? 3 : 1;
            continue;
        }
        const size_t start = p;
        while (p < in.size() && IsLetter(in[p])) ++p;
        const std::string_view w = in.substr(start, p - start);
        const bool negative = p < in.size() && in[p] == '-';
        if (negative) ++p;
        const size_t digits = p;
        int64_t value = 0;
        while (p < in.size() && IsDigit(in[p])) {
            if (p - digits < limits.MaxDigits) value = value * 10 + (in[p] - '0');
            ++p;
        }
        const bool valid = w.size() <= limits.MaxWord && p - digits <= limits.MaxDigits;
        if (valid && p < in.size() && in[p] == ' ') ++p;
        if (valid && w == "bin" && !negative) {
            p += static_cast<size_t>(std::clamp<int64_t>(value, 0, static_cast<int64_t>(in.size() - p)));
            continue;
        }
        if (skipFrom >= 0) continue;
        const bool destination = ignorable ? w != "fldinst" && w != "nesttableprops"
                                           : IsSkippedDestination(w) || w == "fonttbl" || w == "colortbl";
        ignorable = false;
        if (destination) {
            skipFrom = depth;
        } else if (w == "par" || w == "row" || w == "nestrow" || w == "sect") {
            ++n;
        } else if (w == "page") {
            n += 2;
        }
    }
    return n;
}

// An indent or a tab position of at most 22 inches either way.
int Twips(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, -31680, 31680)); }

class TRtfReader {
public:
    TRtfReader(std::string_view in, const TRtfLimits& limits) : in_(in), limits_(limits) {}

    bool Run(TRtfDocument& doc, std::string& error)
    {
        doc = TRtfDocument();
        const auto tooLarge = [&] {
            return "RTF: " + std::to_string(in_.size()) + " bytes exceed the limit of " + std::to_string(limits_.MaxInput);
        };
        // Input beyond the limit is what the writer may have made of a document read from
        // input within it: it is read as long as the document stays within what such input
        // makes (paragraphs, runs, characters) and holds nothing that the writer never
        // writes, and kept when the writer writes it in no more bytes.
        beyond_ = in_.size() > limits_.MaxInput;
        if (beyond_ && in_.size() > limits_.MaxInput * kRtfWriterGrowth + 1024) {
            error = tooLarge();
            return false;
        }
        if (!LooksLikeRtf(in_)) {
            error = "RTF: the text does not start with {\\rtf";
            return false;
        }
        // A large document is many small objects and a few large arrays; its paragraphs are
        // filled in at once, without growing their array (two bytes at least end each one):
        // room for as many as the input makes at most, or, for input beyond the limit (which
        // is not read ahead: it may be refused long before its end), for as many as input
        // within the limit makes at most, and no more are stored (EndParagraph). Where the
        // system has no room for them, the array grows as they come.
        if (in_.size() >= platform::kLargeBlock / 8) heap_.emplace();
        if ((in_.size() / 2 + 1) * sizeof(TRtfParagraph) >= platform::kLargeBlock) {
            try {
                doc_.Paragraphs.reserve(beyond_ ? MostParagraphs() : ParagraphsAtMost(in_, limits_));
            } catch (const std::bad_alloc&) {
            }
        }
        pos_ = in_.find('{') + 1;  // inside the document's group
        while (pos_ < in_.size() && !closed_ && !over_) {
            Step();
            if (beyond_ && pos_ > byteBound_) CheckByteBound();
        }
        if (!para_.Runs.empty()) EndParagraph();
        // The groups go with the document before it is weighed: the writer nests its groups as
        // they say.
        if (recordGroups_) doc_.Groups = std::make_shared<const TRtfParaGroups>(std::move(groupsMade_));
        if (beyond_ && (over_ || WrittenRtfSize(doc_, in_.size()) > in_.size())) {
            error = tooLarge();
            return false;
        }
        doc = std::move(doc_);
        return true;
    }

private:
    void Step()
    {
        const char c = in_[pos_++];
        if (tooDeep_ > 0) {
            SkipDeep(c);
            return;
        }
        if (skip_ > 0 && c != '\r' && c != '\n') {
            // Fallback characters of \uN end at a brace or a control word; \'hh and any other
            // character count as one.
            if (c == '{' || c == '}' || (c == '\\' && pos_ < in_.size() && IsLetter(in_[pos_]))) {
                skip_ = 0;
            } else {
                --skip_;
                if (c == '\\') SkipSymbol();
                return;
            }
        }
        switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': Control(); break;
        case '\r':
        case '\n': break;
        default: Byte(static_cast<unsigned char>(c)); break;
        }
    }

    // Inside a group nested too deep: only its braces count, and escapes that hide them.
    void SkipDeep(char c)
    {
        if (c == '{') {
            ++tooDeep_;
        } else if (c == '}') {
            --tooDeep_;
        } else if (c == '\\' && pos_ < in_.size()) {
            if (IsLetter(in_[pos_])) {
                ReadWord();  // \bin data is skipped with its word
            } else {
                SkipSymbol();
            }
        }
    }

    // Passes over the control symbol after a backslash (\'hh with its digits).
    void SkipSymbol()
    {
        if (pos_ >= in_.size()) return;
        pos_ += in_[pos_] == '\'' ? std::min<size_t>(3, in_.size() - pos_) : 1;
    }

    void OpenGroup()
    {
        if (static_cast<int>(stack_.size()) >= limits_.MaxDepth) {
            tooDeep_ = 1;
            ignorable_ = false;
            RefuseIfBeyondLimit();
            return;
        }
        stack_.push_back(cur_);
        ignorable_ = false;
        lead_ = -1;
    }

    void CloseGroup()
    {
        if (stack_.empty()) {
            closed_ = true;  // the document's own group ends here
            return;
        }
        const TDest closing = cur_.Dest;
        ParagraphGroupCloses();
        cur_ = std::move(stack_.back());
        stack_.pop_back();
        if (closing == TDest::FieldInst && cur_.Dest != TDest::FieldInst) {
            std::string target = HyperlinkTarget(fieldInst_);
            cur_.FieldLink = target.empty() ? TRtfShared<std::string>() : TRtfShared<std::string>(std::move(target));
            if (!cur_.FieldLink.Get().empty()) {
                cur_.FieldId = fieldTaken_.size();
                fieldTaken_.push_back(false);
            }
        }
        ignorable_ = false;
    }

    void Control()
    {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (IsLetter(c)) {
            ReadWord();
            return;
        }
        ++pos_;
        switch (c) {
        case '\'': Hex(); break;
        case '{':
        case '}':
        case '\\':
            // After a lead byte of a double-byte page the symbol is its trail byte (\'83\\).
            if (lead_ >= 0)
                Byte(static_cast<unsigned char>(c));
            else
                Char(c);
            break;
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
        if (hi >= 0 && lo >= 0) Byte(static_cast<unsigned char>(hi * 16 + lo));
    }

    // A control word with its number and delimiter. One longer than the limits is read whole
    // and then taken for a word nobody knows.
    void ReadWord()
    {
        const size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
        bool valid = pos_ - start <= limits_.MaxWord;
        const std::string_view word = in_.substr(start, pos_ - start);
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        const size_t digits = pos_;
        int64_t value = 0;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            if (pos_ - digits < limits_.MaxDigits)
                value = value * 10 + (in_[pos_] - '0');
            else
                valid = false;
            ++pos_;
        }
        const bool hasValue = pos_ > digits;
        // The blank after a word is its delimiter; after a token skipped whole it is text.
        if (valid && pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        if (tooDeep_ > 0) {
            if (valid && word == "bin") SkipBinary(value);
        } else if (!valid) {
            Word(std::string_view(), false, 0);
        } else {
            Word(word, hasValue, negative ? -value : value);
        }
    }

    void SkipBinary(int64_t count)
    {
        RefuseIfBeyondLimit();
        pos_ += static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(in_.size() - pos_)));
    }

    void Word(std::string_view w, bool hasValue, int64_t value)
    {
        if (w == "bin") {
            SkipBinary(value);
            return;
        }
        if (cur_.Dest == TDest::Skip) return;
        if (ignorable_) {
            ignorable_ = false;
            if (w == "fldinst") {
                StartFieldInst();
            } else if (w != "nesttableprops") {  // it holds the \nestrow of a nested table
                Skip();
            }
            return;
        }
        if (IsSkippedDestination(w)) {
            Skip();
            return;
        }
        if (cur_.Dest == TDest::ColorTable) {
            ColorWord(w, value);
            return;
        }
        if (cur_.Dest == TDest::FontTable) {
            FontWord(w, value);
            return;
        }
        const bool on = !hasValue || value != 0;
        if (!CharacterWord(w, on, hasValue, value) && !ParagraphWord(w, value) && !StructureWord(w, value))
            NamedChar(w);
    }

    bool CharacterWord(std::string_view w, bool on, bool hasValue, int64_t value)
    {
        TRtfFormat& f = cur_.Format;
        if (w == "b") {
            f.Bold = on;
        } else if (w == "i") {
            f.Italic = on;
        } else if (w == "ul") {
            f.Underline = on;
        } else if (w == "ulnone") {
            f.Underline = false;
        } else if (w == "strike" || w == "striked") {
            f.Strike = on;
        } else if (w == "fs") {
            f.HalfPoints = hasValue && value > 0 && value <= 3276 ? static_cast<int>(value) : 0;
        } else if (w == "cf") {
            const bool known = value > 0 && value < static_cast<int64_t>(colors_.size()) && colors_[value].Has;
            f.HasColor = known;
            f.Color = known ? colors_[value].Color : 0;
        } else if (w == "plain") {
            TRtfShared<std::string> link = std::move(f.Link);
            f = TRtfFormat();
            f.Link = std::move(link);
            cur_.CodePage = kDefaultFont;
        } else if (w == "f") {
            cur_.CodePage = FontPage(value);
        } else {
            return false;
        }
        return true;
    }

    bool ParagraphWord(std::string_view w, int64_t value)
    {
        TParaState& p = cur_.Para;
        if (w == "pard") {
            p = TParaState();
        } else if (w == "li") {
            p.Left = Twips(value);
        } else if (w == "fi") {
            p.First = Twips(value);
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            p.Align = w == "qc" ? TRtfAlign::Center : w == "qr" ? TRtfAlign::Right : w == "qj" ? TRtfAlign::Justify
                                                                                     : TRtfAlign::Left;
        } else if (w == "tqc" || w == "tqr" || w == "tqdec") {
            p.NextTab = w == "tqc" ? TRtfTab::Center : w == "tqr" ? TRtfTab::Right : TRtfTab::Decimal;
        } else if (w == "tx") {
            std::vector<TRtfTab> tabs = p.Tabs.Get();
            if (tabs.size() < limits_.MaxTabs) {
                tabs.push_back({std::max(0, Twips(value)), p.NextTab});
                p.Tabs = std::move(tabs);
            }
            p.NextTab = TRtfTab::Left;
        } else {
            return false;
        }
        ParagraphPropertiesChange();
        return true;
    }

    // How the input nests the groups that set paragraph properties and the results of links
    // (TRtfParaGroup): a group where a paragraph word was read is marked, and becomes one at the
    // next paragraph's end inside it, or where a link's result opens inside it, if its
    // properties then differ from those it began with; a link's result becomes one where it
    // opens. The marked groups stand deeper than every group made (a group above one made can
    // read no word until that one closes), so each of those moments looks at those marked
    // since the last one only. The result of a link may be marked as well (its words change
    // the properties in the result): that group stands in the link's, at the same depth.
    void ParagraphPropertiesChange()
    {
        const size_t depth = stack_.size();
        if (depth == 0 || !recordGroups_ || (!marked_.empty() && marked_.back() == depth) ||
            (!groupsOpen_.empty() && groupsOpen_.back().first == depth &&
             groupsMade_[groupsOpen_.back().second - 1].Link.Get().empty()))
            return;
        marked_.push_back(depth);
    }

    void ParagraphGroupCloses()
    {
        const size_t depth = stack_.size();
        if (!marked_.empty() && marked_.back() == depth) marked_.pop_back();
        while (!groupsOpen_.empty() && groupsOpen_.back().first == depth) groupsOpen_.pop_back();
    }

    static bool SameProperties(const TParaState& a, const TParaState& b)
    {
        return a.Left == b.Left && a.First == b.First && a.Align == b.Align && a.Tabs == b.Tabs;
    }

    // Makes a group (TRtfParaGroup) at depth, inside the innermost one open, that began with
    // the properties `before`; false when input beyond the limit has made as many as input within
    // it makes (each takes two braces and a word of three letters at least): beyond that its
    // paragraphs go without them (TRtfDocument::Groups), as a document made in the control does.
    bool MakeGroup(size_t depth, const TParaState& before, TRtfShared<std::string> link)
    {
        if (beyond_ && groupsMade_.size() >= limits_.MaxInput / 5) {
            ForgetParagraphGroups();
            return false;
        }
        TRtfParaGroup group;
        if (!groupsOpen_.empty()) {
            group.Parent = groupsOpen_.back().second;
            const TRtfParaGroup& parent = groupsMade_[group.Parent - 1];
            group.Depth = parent.Depth + 1;
            group.InResult = groupsOpen_.back().first == depth;
        }
        group.LeftIndent = before.Left;
        group.FirstIndent = before.First;
        group.Align = before.Align;
        group.Tabs = before.Tabs;
        group.Link = std::move(link);
        groupsMade_.push_back(std::move(group));
        groupsOpen_.emplace_back(depth, static_cast<uint32_t>(groupsMade_.size()));
        if (heap_) heap_->Check();
        return true;
    }

    // The marked groups, up to depth `below` (not counting it), that changed the properties
    // become groups (the outermost first); false when the groups are given up.
    bool MakeMarkedGroups(size_t below)
    {
        size_t k = 0;
        for (; k < marked_.size() && marked_[k] < below; ++k) {
            const size_t depth = marked_[k];
            const TParaState& now = depth == stack_.size() ? cur_.Para : stack_[depth].Para;
            const TParaState& before = stack_[depth - 1].Para;
            if (SameProperties(now, before)) continue;
            if (!MakeGroup(depth, before, {})) return false;
        }
        marked_.erase(marked_.begin(), marked_.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    }

    // The group the paragraph ending now ends in, made of the marked groups that changed the
    // properties. 1 + its place in groupsMade_; 0: none.
    uint32_t ParagraphGroup()
    {
        if (!recordGroups_ || !MakeMarkedGroups(stack_.size() + 1)) return 0;
        return groupsOpen_.empty() ? 0 : groupsOpen_.back().second;
    }

    // A link's result opens at the current depth: it becomes a group, inside those marked
    // below it that changed the properties.
    void LinkResultOpens()
    {
        const size_t depth = stack_.size();
        if (!recordGroups_ || depth == 0 || !MakeMarkedGroups(depth)) return;
        MakeGroup(depth, stack_[depth - 1].Para, cur_.FieldLink);
    }

    void ForgetParagraphGroups()
    {
        recordGroups_ = false;
        marked_.clear();
        groupsOpen_.clear();
        groupsMade_ = TRtfParaGroups();
        for (TRtfParagraph& p : doc_.Paragraphs) p.Group = 0;
    }

    bool StructureWord(std::string_view w, int64_t value)
    {
        if (w == "par" || w == "row" || w == "nestrow") {
            EndParagraph();
        } else if (w == "sect") {
            if (!para_.Runs.empty()) EndParagraph();
        } else if (w == "page") {
            // A blank line: the paragraph ends, and an empty one follows unless one stands there.
            if (!para_.Runs.empty()) EndParagraph();
            if (doc_.Paragraphs.empty() || !doc_.Paragraphs.back().Runs.empty()) EndParagraph();
        } else if (w == "line") {
            Char('\n');
        } else if (w == "tab" || w == "cell" || w == "nestcell") {
            Char('\t');
        } else if (w == "ansicpg") {
            if (value > 0 && value < 65536) docPage_ = static_cast<int>(value);
        } else if (w == "deff") {
            defaultFont_ = value;
            defaultPage_ = FontPage(defaultFont_);
        } else if (w == "fonttbl") {
            cur_.Dest = TDest::FontTable;
        } else if (w == "colortbl") {
            cur_.Dest = TDest::ColorTable;
            colors_.clear();
            color_ = TColorEntry();
        } else if (w == "field") {
            cur_.FieldLink = TRtfShared<std::string>();
        } else if (w == "fldinst") {
            StartFieldInst();
        } else if (w == "fldrslt") {
            // A field that is no link inside the result of a link stays part of the link. An
            // instruction gives its link to one result: a second result of the same
            // instruction is no link (else every few bytes of input could repeat a long
            // address, and the writer would have to write it again each time).
            // A link nested deeper than the writer nests fields stays part of the link around
            // it (else the writer would have to close that one and write its address again
            // for each such link).
            if (!cur_.FieldLink.Get().empty() && !fieldTaken_[cur_.FieldId]) {
                fieldTaken_[cur_.FieldId] = true;
                if (cur_.Links < static_cast<int>(kRtfMaxLinkNesting)) {
                    cur_.Format.Link = cur_.FieldLink;
                    ++cur_.Links;
                    LinkResultOpens();
                }
            }
        } else if (w == "uc") {
            cur_.Uc = static_cast<int>(std::clamp<int64_t>(value, 0, 10));
        } else if (w == "u") {
            Unicode(value);
        } else {
            return false;
        }
        return true;
    }

    // What input within the limit makes at most, with the tab lists its paragraphs hold so far
    // (tabLists_, counted in the order paragraphs first hold them). Each character (of the
    // text, of a field's instruction or of the colour table) takes a byte of its own, and so
    // does each tab list that a paragraph holds, three bytes at least: the "\\tx" that made it
    // (each \\tx makes a list, and a paragraph holds the one in force at its end). So do, two
    // bytes at least, the end of each paragraph but the last ("\\" and a line break), each
    // change of format between two runs of a paragraph (a control word such as "\\b" before a
    // character, or the "{" and "}" of a group, one for each of the two changes of "{\\b.}"),
    // and each list with no more stops than the list counted before it
    // (tabListsAfterGoingBack_): the list in force went back in between ("\\pard", or the "{"
    // and "}" of a group that brought back another list, which may be such a change of format
    // too: the "}" counts once either way), since each \\tx adds a stop. A paragraph's runs
    // are one more than its changes at most: twice its paragraphs and lists after going back,
    // or twice its runs, with its characters and three times its lists are no more than its
    // bytes and two.
    // A list holds at most MaxTabs stops, so the most memory that input within the limit makes
    // of lists is lists of a stop more, each after going back (seven bytes: "{\\tx\\", a line
    // break and "}" over a list of one stop fewer), or a few more after each of them, a stop
    // more each time (five bytes each), and here each counts as many bytes: what input beyond
    // the limit makes of lists takes no more memory than the largest document within it,
    // whatever it spends in other bytes (the numbers of the stops, stops added in one go,
    // every stop spelled out). The counts follow the paragraphs' lists in the order they come,
    // not how their stops are spelled or nested: the writer's form of a document counts as its
    // input where it makes anew the lists that the input made anew (its groups may nest
    // otherwise, see shared/KvRtfPlan.h; the tests read back its form of the largest documents
    // of each shape).
    bool WithinWhatInputWithinTheLimitMakes(size_t paragraphs, size_t runs, size_t characters) const
    {
        return 2 * std::max(paragraphs + tabListsAfterGoingBack_, runs) + characters + 3 * tabLists_ <= limits_.MaxInput + 2;
    }
    size_t MostParagraphs() const { return limits_.MaxInput / 2 + 1; }  // so, at most

    // A paragraph takes the properties in force at its end.
    void EndParagraph()
    {
        // Input beyond the limit that makes more paragraphs than input within it is refused: the
        // one more is not stored, so their array never takes more room than those of a document
        // within the limit (where it grows as they come, it grows no further than that).
        if (beyond_) CountTabList();
        if (beyond_ && !WithinWhatInputWithinTheLimitMakes(doc_.Paragraphs.size() + 1, runs_, characters_)) {
            over_ = true;
            return;
        }
        if (beyond_ && doc_.Paragraphs.size() == doc_.Paragraphs.capacity())
            doc_.Paragraphs.reserve(std::min(std::max<size_t>(2 * doc_.Paragraphs.capacity(), 16), MostParagraphs()));
        const TParaState& p = cur_.Para;
        para_.LeftIndent = p.Left;
        para_.FirstIndent = p.First;
        para_.Align = p.Align;
        para_.Tabs = p.Tabs;
        para_.Group = ParagraphGroup();
        doc_.Paragraphs.push_back(std::move(para_));
        if (heap_) heap_->Check();
        para_ = TRtfParagraph();
        last_ = TLastByte();
    }

    // Input beyond the limit: the tab list in force, which the paragraph that ends takes, is
    // counted the first time a paragraph holds it (a list that a group brings back may be one a
    // paragraph holds already); as made after going back where it has no more stops than the
    // list counted before it (see WithinWhatInputWithinTheLimitMakes).
    void CountTabList()
    {
        TParaState& p = cur_.Para;
        const void* tabs = &p.Tabs.Get();
        if (p.Tabs.Get().empty() || p.HeldTabs == tabs) return;
        // So do the states that the innermost groups open bring back, where it was in force as
        // they opened (a list once replaced comes back only as a group closes).
        p.HeldTabs = tabs;
        for (auto g = stack_.rbegin(); g != stack_.rend() && &g->Para.Tabs.Get() == tabs; ++g) g->Para.HeldTabs = tabs;
        ++tabLists_;
        if (p.Tabs.Get().size() <= lastTabStops_) ++tabListsAfterGoingBack_;
        lastTabStops_ = p.Tabs.Get().size();
    }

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

    // A font's code page, from the font table.
    void FontWord(std::string_view w, int64_t value)
    {
        if (w == "f") {
            tableFont_ = value;
        } else if ((w == "fcharset" || w == "cpg") && fontPages_.size() < 4096) {
            fontPages_[tableFont_] = w == "cpg" ? static_cast<int>(std::clamp<int64_t>(value, 0, 65535))
                                                : TRtfCodePages::OfCharset(value);
            defaultPage_ = FontPage(defaultFont_);
        }
    }

    int FontPage(int64_t font) const
    {
        const auto it = fontPages_.find(font);
        return it == fontPages_.end() ? 0 : it->second;
    }

    // A byte of text in the code page of the font in use.
    void Byte(unsigned char b)
    {
        const int font = cur_.CodePage == kDefaultFont ? defaultPage_ : cur_.CodePage;
        const int page = font != 0 ? font : docPage_;
        // A trail byte may be one of ASCII (\'83A).
        if ((b < 0x80 && lead_ < 0) || page == 1252 || cur_.Dest != TDest::Text) {
            Char(static_cast<char>(b));
            if (b < 0x80 && page != 1252 && cur_.Dest == TDest::Text) Decoded(page, b, b);
            return;
        }
        // A character the control could not show (one of the private use area, where a page
        // puts its user-defined characters, or beyond U+FFFF) reads as U+FFFD: written back as
        // \uN, it would read as its fallback instead.
        uint32_t cp = 0;
        if (!pages_.Decode(page, b, lead_, cp)) return;
        cp = Showable(cp) ? cp : 0xFFFD;
        uint32_t composed = 0;
        if (last_.Page == page && SameRunFormat(para_.Runs.back().Format, cur_.Format) &&
            pages_.Compose(page, last_.Byte, b, composed) && Showable(composed)) {
            // The letter before and this mark are one character.
            std::string& text = para_.Runs.back().Text;
            std::string letter(1, static_cast<char>(win1252::FromCodePoint(last_.CodePoint)));
            if (doc_.Utf8) {
                letter.clear();
                AppendUtf8(letter, last_.CodePoint);
            }
            if (text.ends_with(letter)) {
                text.resize(text.size() - letter.size());
                CodePoint(composed);
                return;
            }
        }
        CodePoint(cp);
        Decoded(page, b, cp);
    }

    // The character just added came from byte b of page: a mark that follows may join it.
    void Decoded(int page, unsigned char b, uint32_t cp) { last_ = {page, b, cp}; }

    // A character: a Windows-1252 byte while the code page holds it; the first that it does
    // not turns the document's texts into UTF-8.
    void CodePoint(uint32_t cp)
    {
        const int byte = win1252::FromCodePoint(cp);
        if (!doc_.Utf8 && byte >= 0) {
            Char(static_cast<char>(byte));
            return;
        }
        if (cur_.Dest != TDest::Text) {
            Char(byte >= 0 ? static_cast<char>(byte) : '?');
            return;
        }
        if (!doc_.Utf8) {
            doc_.Utf8 = true;
            for (TRtfParagraph& p : doc_.Paragraphs) RunsToUtf8(p.Runs);
            RunsToUtf8(para_.Runs);
        }
        std::string utf8;
        AppendUtf8(utf8, cp);
        Text(utf8);
    }

    static void RunsToUtf8(TRtfRuns& runs)
    {
        for (TRtfRun& r : runs) {
            std::string utf8;
            for (const char c : r.Text) AppendUtf8(utf8, win1252::ToCodePoint(static_cast<unsigned char>(c)));
            r.Text = std::move(utf8);
        }
    }

    // A code point the control can show as it is: not a surrogate, nor of the private use
    // area, where symbol fonts put their characters (their fallback reads better).
    static bool Showable(int64_t cp) { return (cp >= 0x20 && cp < 0xD800) || (cp > 0xF8FF && cp <= 0xFFFD); }

    void Unicode(int64_t value)
    {
        if (value < 0) value += 65536;
        // A character beyond U+FFFF comes as a pair of surrogates, each with its fallback: the
        // first waits for the second when it follows; either alone shows its fallback.
        if (value >= 0xD800 && value < 0xDC00 && LowSurrogateFollows()) {
            high_ = static_cast<int>(value);
            skip_ = cur_.Uc;
            return;
        }
        if (value >= 0xDC00 && value < 0xE000 && high_ >= 0) {
            value = 0x10000 + ((int64_t(high_) - 0xD800) << 10) + (value - 0xDC00);
            high_ = -1;
            if (value >= 0xF0000) return;  // private use: its fallback reads better
            CodePoint(static_cast<uint32_t>(value));
            skip_ = cur_.Uc;
            return;
        }
        high_ = -1;
        const int byte = value < 0 ? -1 : win1252::FromCodePoint(static_cast<uint32_t>(value));
        if (byte < 0 && !Showable(value)) return;  // the fallback characters that follow stand for it
        CodePoint(static_cast<uint32_t>(value));
        skip_ = cur_.Uc;
    }

    // True when, after the fallback characters of the \uN just read, comes \uN of a low
    // surrogate (U+DC00 to U+DFFF, or the same as a negative number). Reads nothing.
    bool LowSurrogateFollows() const
    {
        size_t p = pos_;
        const auto skipBreaks = [&] {
            while (p < in_.size() && (in_[p] == '\r' || in_[p] == '\n')) ++p;
        };
        for (int n = 0; n < cur_.Uc; ++n) {
            skipBreaks();
            if (p >= in_.size() || in_[p] == '{' || in_[p] == '}') return false;
            if (in_[p] == '\\') {
                if (p + 1 >= in_.size() || IsLetter(in_[p + 1])) break;  // the fallback ends early
                p += in_[p + 1] == '\'' ? 4 : 2;
            } else {
                ++p;
            }
        }
        skipBreaks();
        if (p + 2 >= in_.size() || in_[p] != '\\' || in_[p + 1] != 'u') return false;
        p += 2;
        const bool negative = in_[p] == '-';
        if (negative) ++p;
        int64_t value = 0;
        size_t digits = 0;
        for (; p < in_.size() && IsDigit(in_[p]) && digits < limits_.MaxDigits; ++p, ++digits)
            value = value * 10 + (in_[p] - '0');
        if (digits == 0 || (p < in_.size() && IsDigit(in_[p]))) return false;
        if (negative) value = 65536 - value;
        return value >= 0xDC00 && value < 0xE000;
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

    // The writer writes at most a few hundred bytes for each character, run or paragraph (a
    // paragraph's tab stops, a run's properties, the braces of the groups they close): input
    // beyond the limit that reads on much longer without making one is no writer's.
    // Sets byteBound_ (where the input must have made more) from what it has made, and refuses
    // input that has passed it.
    void CheckByteBound()
    {
        constexpr size_t kBytesForEach = size_t(8) << 10;
        const size_t made = characters_ + runs_ + doc_.Paragraphs.size();
        byteBound_ = made >= (size_t(-1) - 1024) / kBytesForEach ? size_t(-1) : 1024 + made * kBytesForEach;
        if (pos_ > byteBound_) over_ = true;
    }

    // The group is skipped.
    void Skip()
    {
        cur_.Dest = TDest::Skip;
        RefuseIfBeyondLimit();
    }

    // The input holds what the writer never writes (skipped groups, \bin data, groups nested
    // too deep): input beyond the limit is no writer's.
    void RefuseIfBeyondLimit()
    {
        if (beyond_) over_ = true;
    }

    // One more character of the text, of a field's instruction or of the colour table.
    void CountCharacter()
    {
        if (beyond_ && !WithinWhatInputWithinTheLimitMakes(doc_.Paragraphs.size(), runs_, ++characters_)) over_ = true;
    }

    void Char(char c)
    {
        switch (cur_.Dest) {
        case TDest::Skip: return;
        case TDest::FieldInst:
            CountCharacter();
            if (fieldInst_.size() < 4096) fieldInst_ += c;
            return;
        case TDest::FontTable: return;
        case TDest::ColorTable:
            if (c == ';') {
                CountCharacter();
                colors_.push_back(color_);
                color_ = TColorEntry();
            }
            return;
        case TDest::Text: break;
        }
        if (doc_.Utf8 && (c & 0x80)) {
            std::string utf8;
            AppendUtf8(utf8, win1252::ToCodePoint(static_cast<unsigned char>(c)));
            Text(utf8);
        } else {
            Text(std::string_view(&c, 1));
        }
    }

    void Text(std::string_view bytes)
    {
        high_ = -1;
        last_ = TLastByte();
        CountCharacter();
        if (para_.Runs.empty() || !SameRunFormat(para_.Runs.back().Format, cur_.Format)) {
            // Input beyond the limit that makes more runs than input within it is refused, and
            // the one more is not stored.
            if (beyond_ && !WithinWhatInputWithinTheLimitMakes(doc_.Paragraphs.size(), ++runs_, characters_)) {
                over_ = true;
                return;
            }
            para_.Runs.push_back({{}, cur_.Format});
            if (heap_) heap_->Check();
        }
        para_.Runs.back().Text += bytes;
    }

    std::string_view in_;
    const TRtfLimits& limits_;
    std::optional<platform::THeapGrowth> heap_;  // while a large document is read
    size_t pos_ = 0;
    bool closed_ = false;
    bool beyond_ = false;  // the input is larger than MaxInput
    bool over_ = false;    // ... and its document larger than input within MaxInput makes
    size_t runs_ = 0;        // made from input beyond the limit
    size_t characters_ = 0;  // and characters and colours (CountCharacter)
    size_t byteBound_ = 0;   // where input beyond the limit must have made more (CheckByteBound)
    size_t tabLists_ = 0;                // held by its paragraphs (CountTabList)
    size_t tabListsAfterGoingBack_ = 0;  // of them, with no more stops than the one counted before
    size_t lastTabStops_ = 0;            // of the list counted last
    bool ignorable_ = false;
    int skip_ = 0;     // fallback characters of \uN still to pass over
    int tooDeep_ = 0;  // groups open beyond the depth limit
    TGroupState cur_;
    std::vector<TGroupState> stack_;
    // The groups that set paragraph properties (ParagraphGroup): those made; those of them
    // open, with their depths in stack_, the innermost last; the depths of those marked since.
    bool recordGroups_ = true;
    TRtfParaGroups groupsMade_;
    std::vector<std::pair<size_t, uint32_t>> groupsOpen_;
    std::vector<size_t> marked_;
    std::vector<TColorEntry> colors_;
    TColorEntry color_;
    std::string fieldInst_;
    std::vector<bool> fieldTaken_;  // for each link instruction read: a result has taken its link
    TRtfParagraph para_;
    TRtfDocument doc_;
    TRtfCodePages pages_;
    int docPage_ = 1252;  // \ansicpg
    int lead_ = -1;       // a lead byte of a double-byte code page waiting for its trail
    int high_ = -1;       // a high surrogate of \uN waiting for its low one
    // The last character of the text, when it came from one byte of a code page.
    struct TLastByte {
        int Page = 0;  // none
        unsigned char Byte = 0;
        uint32_t CodePoint = 0;
    } last_;
    int64_t defaultFont_ = 0, tableFont_ = 0;
    int defaultPage_ = 0;  // FontPage(defaultFont_)
    std::unordered_map<int64_t, int> fontPages_;  // font -> code page (0: the document's)
};

}  // namespace

bool LooksLikeRtf(std::string_view bytes)
{
    size_t p = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") p = 3;
    while (p < bytes.size() && IsBlank(bytes[p])) ++p;
    return bytes.substr(p, 5) == "{\\rtf";
}

bool ReadRtf(std::string_view bytes, TRtfDocument& doc, std::string& error, const TRtfLimits& limits)
{
    try {
        return TRtfReader(bytes, limits).Run(doc, error);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    doc = TRtfDocument();
    error = "RTF: not enough memory for the document of " + std::to_string(bytes.size()) + " bytes";
    return false;
}
