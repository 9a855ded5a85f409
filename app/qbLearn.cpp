/*
 * Turns the choices a user makes to learn from a logged message into words in the built-in
 * filters, and lists subject words those filters do not know yet. InitialMarkChoices fills the
 * window's choices from the record the item keeps, or from the message itself. KeepStoredSubject
 * and StoreMarkChoices write the choices back into that record. ApplyLearn then adds the record's
 * terms to the friend or spam lists picked through BuiltinSiblingTriples. CollectNewWords feeds a
 * log's subjects and KnownSubjectWords into NewSubjectWords.
 */
#include "app/qbLearn.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/qbAdvFilterState.h"
#include "app/qbLogRows.h"
#include "foundation/Win1252.h"
#include "foundation/XStringList.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"

namespace {

// The triple of BuiltinSiblingTriples that holds the lists of a test; -1 for none.
int TripleOf(TqbFilterAction test)
{
    // The index follows the order of the triples: name, address, subject, each as "is" before
    // "contains".
    switch (test) {
    case faFromIs: return 0;
    case faFromContain: return 1;
    case faMailIs: return 2;
    case faMailContain: return 3;
    case faSubjectIs: return 4;
    case faSubjectContain: return 5;
    default: return -1;
    }
}

bool IsBlank(const std::string& s)
{
    // An empty string counts as blank too, since find_first_not_of then returns npos.
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        // CRLF goes between lines, with none after the last, which is the form that SetText in
        // InitialMarkChoices splits back into phrases.
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// The (test, term) pairs a record sets, in the window's order.
std::vector<std::pair<TqbFilterAction, std::string>> SetTerms(const TqbMarkFilterOptions& r)
{
    std::vector<std::pair<TqbFilterAction, std::string>> terms;
    // faNone marks a test that is not set. Terms come in name, address, subject order.
    if (r.NameAction != faNone) terms.emplace_back(r.NameAction, r.NameTerm);
    if (r.MailAction != faNone) terms.emplace_back(r.MailAction, r.MailTerm);
    if (r.SubjectAction != faNone) terms.emplace_back(r.SubjectAction, r.SubjectTerm);
    return terms;
}

}  // namespace

bool InitialMarkChoices(TqbMailLogItem& item, bool asSpam, TqbMarkChoices& c)
{
    c = TqbMarkChoices();
    TqbMarkFilterOptions& r = *item.MarkOptions();
    // A record with nothing checked, or one kept for the other kind (spam versus friend), is not
    // reused. The choices then start from the message's sender, address and subject, and false
    // tells the caller so.
    if (!r.AnyChecked || r.AsSpam != asSpam) {
        c.NameText = ShownSender(item);
        c.MailText = item.Email();
        c.SubjectText = ShownSubject(item);
        return false;
    }
    c.UseComplex = r.UseComplex;
    c.ComplexFilter = r.UseComplex ? r.ComplexFilter() : nullptr;
    c.AlwaysDelete = r.AlwaysDelete;
    c.NameContains = r.NameAction == faFromContain;
    c.NameText = r.NameTerm;
    c.NameChecked = r.NameAction != faNone;
    c.MailContains = r.MailAction == faMailContain;
    c.MailText = r.MailTerm;
    c.MailChecked = r.MailAction != faNone;
    c.SubjectChecked = r.SubjectAction != faNone;
    if (r.SubjectAction == faSubjectContain) {
        // The phrases as they were chosen, and the subject for the edit behind them.
        c.SubjectContains = true;
        c.SubjectText = ShownSubject(item);
        TStringList lines;
        lines.SetText(r.SubjectTerm);
        for (int i = 0; i < lines.Count(); ++i) c.Phrases.push_back(lines[i]);
    } else {
        // A stored subject equal to the message's own subject is shown as ShownSubject.
        // KeepStoredSubject turns it back before it is stored.
        c.SubjectText = r.SubjectTerm == item.MSubject() ? ShownSubject(item) : r.SubjectTerm;
    }
    return true;
}

void KeepStoredSubject(const TqbMailLogItem& item, TqbMarkChoices& c)
{
    // Only the exact-subject case is mapped back. Contains-phrases stay as they were typed.
    if (!c.SubjectContains && c.SubjectText == ShownSubject(item)) c.SubjectText = item.MSubject();
}

void StoreMarkChoices(const TqbMarkChoices& c, bool asSpam, TqbMarkFilterOptions& r)
{
    // Clearing first makes a test unchecked now lose the action the earlier choice set.
    r.Clear();
    r.AsSpam = asSpam;
    r.AlwaysDelete = c.AlwaysDelete;
    r.UseComplex = c.UseComplex;
    if (c.UseComplex) r.SetComplexFilter(c.ComplexFilter);
    if (c.NameChecked) {
        r.NameTerm = c.NameText;
        // The term is kept even when empty, but the action is set only for a non-empty text. A
        // checked empty box therefore sets no test.
        if (!c.NameText.empty()) r.NameAction = c.NameContains ? faFromContain : faFromIs;
    }
    if (c.MailChecked) {
        r.MailTerm = c.MailText;
        if (!c.MailText.empty()) r.MailAction = c.MailContains ? faMailContain : faMailIs;
    }
    if (c.SubjectChecked) {
        if (c.SubjectContains) {
            std::vector<std::string> phrases;
            for (const std::string& p : c.Phrases)
                if (!IsBlank(p)) phrases.push_back(p);
            r.SubjectTerm = JoinLines(phrases);
            if (!phrases.empty()) r.SubjectAction = faSubjectContain;
        } else {
            r.SubjectTerm = c.SubjectText;
            if (!c.SubjectText.empty()) r.SubjectAction = faSubjectIs;
        }
    }
    r.UpdateAnyChecked();
}

bool ApplyLearn(TqbFilters& filters, TqbMarkFilterOptions& r)
{
    if (!r.AnyChecked) return false;
    const auto terms = SetTerms(r);
    // Friend lists are used when the record is neither chosen nor marked as spam, and spam lists
    // only when both say spam. Any other mix adds nothing, yet still sets FiltersModified and
    // returns true.
    if (!r.AsSpam && !r.MarkedAsSpam) {
        for (const auto& [test, term] : terms) {
            const int t = TripleOf(test);
            if (t >= 0) filters.BuiltinFriendFilters(BuiltinSiblingTriples[t].Friend)->AddWords(term);
        }
    } else if (r.AsSpam && r.MarkedAsSpam) {
        if (r.UseComplex) {
            // A complex filter deleted since the choice: nothing goes anywhere else instead.
            if (TKvXSkinTCustomFilterBase* f = r.ComplexFilter()) AddTermsToComplexFilter(*f, terms);
        } else {
            for (const auto& [test, term] : terms) {
                const int t = TripleOf(test);
                if (t < 0) continue;
                const TqbSiblingTriple& triple = BuiltinSiblingTriples[t];
                // AlwaysDelete picks the triple's always-delete spam list instead of its plain
                // spam list.
                filters.BuiltinSpamFilters(r.AlwaysDelete ? triple.AlwaysDeleteSpam : triple.Spam)->AddWords(term);
            }
        }
    }
    FiltersModified = true;
    return true;
}

bool RemoveFilteredTerm(TqbFilters& filters, int32_t id, const std::string& term)
{
    bool found = false;
    for (const TqbSiblingTriple& t : BuiltinSiblingTriples) {
        for (TKvXSkinTFilterBase* f : {filters.BuiltinFriendFilters(t.Friend), filters.BuiltinSpamFilters(t.Spam),
                                       filters.BuiltinSpamFilters(t.AlwaysDeleteSpam)}) {
            // All three lists of every triple are checked, so the term leaves each list with that
            // id. found reports whether any list had it.
            if (f->FilterID != id) continue;
            found = true;
            f->RemoveWords(term);
        }
    }
    return found;
}

std::vector<std::string> NewSubjectWords(const std::vector<std::string>& known, const std::vector<std::string>& subjects)
{
    std::unordered_set<std::string> knownKeys;
    knownKeys.reserve(known.size() * 2);
    std::string key;
    for (const std::string& word : known) {
        win1252::UpperInto(word, key);
        knownKeys.insert(key);
    }
    // Folded key -> first spelling met.
    std::unordered_set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> words;
    for (const std::string& subject : subjects) {
        size_t start = 0;
        // Using <= reaches the word after the last space, or a subject with no space at all. For
        // "Hi  a deal" the pieces are "Hi", "", "a" and "deal", and only "Hi" and "deal" pass the
        // length test.
        while (start <= subject.size()) {
            size_t end = subject.find(' ', start);
            if (end == std::string::npos) end = subject.size();
            const std::string_view word(subject.data() + start, end - start);
            start = end + 1;
            if (word.size() < 2) continue;
            win1252::UpperInto(word, key);
            // Keys are upper-cased with win1252, so a known "FREE" hides "free". Of repeated new
            // words, the first spelling met is kept.
            if (knownKeys.count(key) || !seen.insert(key).second) continue;
            words.emplace_back(key, std::string(word));
        }
    }
    // The list is ordered by folded key with AnsiCompareStr, but the words are returned in the
    // spelling they were met in.
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
        return AnsiCompareStr(a.first, b.first) < 0;
    });
    std::vector<std::string> result;
    result.reserve(words.size());
    for (auto& w : words) result.push_back(std::move(w.second));
    return result;
}

std::vector<std::string> KnownSubjectWords(const TqbFilters& filters)
{
    // TripleOf(faSubjectContain) is 5, the subject-contains triple.
    const TqbSiblingTriple& t = BuiltinSiblingTriples[TripleOf(faSubjectContain)];
    std::vector<std::string> known;
    auto addList = [&known](const TStrings* list) {
        if (!list) return;
        for (int i = 0; i < list->Count(); ++i) known.push_back(list->Get(i));
    };
    for (const TKvXSkinTFilterBase* f : {filters.BuiltinSpamFilters(t.Spam), filters.BuiltinSpamFilters(t.AlwaysDeleteSpam),
                                         filters.BuiltinFriendFilters(t.Friend)}) {
        // Only the text list of each filter's first data item counts, and a filter without data
        // items adds nothing.
        if (f->Data()->Count() > 0) addList(f->Data()->GetItem(0)->TextList());
    }
    // Ignored words also count as known, so they are never offered again.
    addList(filters.FilterIni()->IgnoredWords());
    return known;
}

std::vector<std::string> CollectNewWords(const TqbFilters& filters, const TqbMailLogCollection& log)
{
    std::vector<std::string> subjects;
    subjects.reserve(static_cast<size_t>(log.Count()));
    for (int i = 0; i < log.Count(); ++i) subjects.push_back(log.GetItem(i)->MSubject());
    return NewSubjectWords(KnownSubjectWords(filters), subjects);
}
