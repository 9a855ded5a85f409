/*
 * Builds message texts from parts tagged with an encoding; every constructor and += goes through
 * Append, which merges neighbours of one kind and drops empty parts. Format fills the format's
 * directives with index marks through SafeFormatList. It then splits the result at the marks and
 * splices in each argument's own parts, so a name keeps its kind.
 */
#include "shared/KvMessageText.h"

#include <cstddef>

#include "foundation/XSafeFormat.h"
#include "shared/KvXLang.h"

namespace {

// An argument stands in the formatted text as a mark of its index: bytes no text of the
// system holds, so the formatted text splits back into the format's pieces and the arguments.
constexpr char kMarkStart = '\x01';
constexpr char kMarkEnd = '\x02';

std::string Mark(size_t index) { return kMarkStart + std::to_string(index) + kMarkEnd; }

}  // namespace

TKvMessageText::TKvMessageText(std::string text) { Append({std::move(text), TKind::Text}); }

TKvMessageText TKvMessageText::Name(std::string fileName)
{
    TKvMessageText t;
    t.Append({std::move(fileName), TKind::FileName});
    return t;
}

TKvMessageText TKvMessageText::LocaleText(std::string text)
{
    TKvMessageText t;
    t.Append({std::move(text), TKind::LocaleText});
    return t;
}

TKvMessageText TKvMessageText::Format(const std::string& format, std::initializer_list<TKvMessageText> args)
{
    // A format that already holds a mark byte could not be split back without confusion, so it is
    // returned whole as a text.
    if (format.find_first_of(std::string{kMarkStart, kMarkEnd}) != std::string::npos) return TKvMessageText(format);
    std::vector<std::string> marks;
    for (size_t i = 0; i < args.size(); ++i) marks.push_back(Mark(i));
    const std::vector<TFormatArg> list(marks.begin(), marks.end());
    const std::string formatted = SafeFormatList(format, list);

    TKvMessageText out;
    // With args {a, b} and format "%s and %s", formatted holds mark 0, " and ", mark 1. The text
    // before each start mark becomes a Text part, the mark's digits pick the argument, and
    // scanning resumes past the end mark. So out gets a's parts, then " and ", then b's parts.
    for (size_t at = 0; at < formatted.size();) {
        const size_t start = formatted.find(kMarkStart, at);
        out += TKvMessageText(formatted.substr(at, start - at));
        if (start == std::string::npos) break;
        const size_t end = formatted.find(kMarkEnd, start);
        const std::string digits = end == std::string::npos ? std::string() : formatted.substr(start + 1, end - start - 1);
        // index starts out of range, so a missing end mark or empty or non-digit content rejects
        // the mark; three digits keep stoul small.
        size_t index = args.size();
        if (!digits.empty() && digits.size() <= 3 && digits.find_first_not_of("0123456789") == std::string::npos)
            index = std::stoul(digits);
        // A mark a precision cut short: the format is taken as it stands.
        if (index >= args.size()) return TKvMessageText(format);
        out += *(args.begin() + index);
        at = end + 1;
    }
    return out;
}

TKvMessageText& TKvMessageText::operator+=(const TKvMessageText& more)
{
    for (const TPart& part : more.parts_) Append(part);
    return *this;
}

std::string TKvMessageText::Bytes() const
{
    std::string bytes;
    for (const TPart& part : parts_) bytes += part.Bytes;
    return bytes;
}

void TKvMessageText::Append(const TPart& part)
{
    // This keeps Parts' rule that no part is empty and no two neighbours share a kind.
    if (part.Bytes.empty()) return;
    if (!parts_.empty() && parts_.back().Kind == part.Kind)
        parts_.back().Bytes += part.Bytes;
    else
        parts_.push_back(part);
}

TKvMessageText LanguageMessage(const char* key, std::initializer_list<TKvMessageText> args)
{
    return TKvMessageText::Format(CurrentLanguage.GetWord(key), args);
}
