// Judging messages: 1,000 messages with 2-4 KB headers through 30 filters holding 5,000 or
// 100,000 terms in all (6 friend lists, the 16 built-in spam filters, 8 complex filters;
// the same mix, each list 20 times longer), in the order a checking run applies them; the
// same messages through one filter whose single node is a 20,000-term "header contains"
// list; and, as the yardstick, one case-folding pass over each message's header text. Each
// iteration judges fresh copies of the messages, so folding every message's texts is part
// of the cost; the filters' terms are indexed once, as they are in a run. items_per_second
// (and the counter "messages/s") is messages judged per second. Below them, the term search
// alone (hashed windows against the automaton, for many, few and short terms; items are
// header texts searched) and the time to build the search structure for 100,000 terms.
// The judging runs again with each way of testing the text's positions (plain, AVX2,
// AVX-512), as CPUs without the vector units judge.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"
#include "mail/qbTermMatcher.h"
#include "mail/qbTermMatcherWindows.h"

namespace {

constexpr int kMessages = 1000;

class Words {
public:
    explicit Words(uint32_t seed) : rng_(seed) {}
    std::string Word(int minSyllables = 2, int maxSyllables = 4)
    {
        static const char* syl[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zi", "pe", "xa", "qu",
                                    "bo", "di", "fu", "ga", "hy", "ju", "wo", "ce"};
        const int n = minSyllables + static_cast<int>(rng_() % static_cast<unsigned>(maxSyllables - minSyllables + 1));
        std::string w;
        for (int i = 0; i < n; ++i) w += syl[rng_() % 20];
        return w;
    }
    std::string Phrase(int words)
    {
        std::string s;
        for (int i = 0; i < words; ++i) {
            if (i) s += ' ';
            s += Word();
        }
        return s;
    }
    std::string Junk(size_t n)  // base64-like
    {
        static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string s(n, ' ');
        for (char& c : s) c = b64[rng_() % 64];
        return s;
    }
    uint32_t Next() { return rng_(); }

private:
    std::mt19937 rng_;
};

void fillMessage(TqbMailLogItem& m, Words& w)
{
    const std::string name = w.Word() + " " + w.Word();
    const std::string mail = w.Word() + "@" + w.Word() + ".com";
    m.SetMFrom(name);
    m.SetEmail(mail);
    m.SetMSender(name + " <" + mail + ">");
    m.SetMSubject(w.Phrase(3 + static_cast<int>(w.Next() % 6)));
    m.SetMTo("user@home.example.net");
    m.SetMReplyTo(w.Next() % 3 == 0 ? mail : "");
    m.SetMReturnPath("<bounce-" + w.Word() + "@" + w.Word() + ".org>");
    m.MBytes = 2000 + static_cast<int32_t>(w.Next() % 80000);
    TStringList* h = m.MHeader();
    h->Add("Return-Path: " + m.MReturnPath());
    const size_t target = 2048 + w.Next() % 2048;
    size_t size = 0;
    for (int i = 0; size < target - 700; ++i) {
        const std::string line = "Received: from " + w.Word() + "." + w.Word() + ".net (" + w.Word() + " [10." +
                                 std::to_string(w.Next() % 256) + "." + std::to_string(w.Next() % 256) +
                                 ".7]) by mx" + std::to_string(i) + ".home.example.net with ESMTPS id " +
                                 w.Junk(16) + "; Mon, 3 Mar 2025 10:1" + std::to_string(i % 10) + ":00 +0100";
        h->Add(line);
        size += line.size() + 2;
    }
    h->Add("DKIM-Signature: v=1; a=rsa-sha256; d=" + w.Word() + ".com; s=sel; b=" + w.Junk(340));
    h->Add("Message-ID: <" + w.Junk(24) + "@" + w.Word() + ".com>");
    h->Add("From: " + m.MSender());
    h->Add("To: " + m.MTo());
    h->Add("Subject: " + m.MSubject());
    h->Add("Date: Mon, 3 Mar 2025 10:00:00 +0100");
    h->Add("MIME-Version: 1.0");
    h->Add("Content-Type: multipart/alternative; boundary=\"" + w.Junk(30) + "\"");
    h->Add("X-Mailer: " + w.Phrase(2));
}

TKvXSkinTFilterBase* wordList(std::vector<std::unique_ptr<TKvXSkinTFilterBase>>& all, TqbFilterAction test,
                              bool friendList, std::vector<std::string> terms)
{
    auto f = std::make_unique<TKvXSkinTFilterBase>();
    TKvXBTFilterItem* n = f->Data()->Add();
    n->SetTFAction(test);
    n->YesAction = friendList ? raLeave : raDelete;
    n->NoAction = friendList ? raDelete : raLeave;
    n->Bytes = test == faSizeGreater ? 51200 : 0;
    std::string text;
    for (const auto& t : terms) text += t + "\r\n";
    n->TextList()->SetText(text);
    all.push_back(std::move(f));
    return all.back().get();
}

// Terms of minSyl to maxSyl syllables (longer terms occur more rarely in the messages).
std::vector<std::string> terms(Words& w, int count, bool addresses, int minSyl, int maxSyl)
{
    std::vector<std::string> r;
    for (int i = 0; i < count; ++i) r.push_back(addresses ? w.Word() + "@" + w.Word() + ".com" : w.Word(minSyl, maxSyl));
    return r;
}

struct Setup {
    TqbMailLogCollection templates;
    std::vector<std::unique_ptr<TKvXSkinTFilterBase>> owned;
    std::vector<TKvXSkinTFilterBase*> friends, spam;
    TKvXSkinTFilterBase* big = nullptr;

    // scale 1: 5,000 terms in all; scale 20: 100,000.
    explicit Setup(int scale)
    {
        Words w(1);
        for (int i = 0; i < kMessages; ++i) fillMessage(*templates.Add(), w);
        // Friends: 6 lists, 900 terms.
        for (TqbFilterAction t : {faFromIs, faFromContain, faMailIs, faMailContain, faSubjectIs, faSubjectContain}) {
            const bool addr = t == faMailIs;
            friends.push_back(wordList(owned, t, true, terms(w, 150 * scale, addr, 4, 6)));
        }
        // The 16 built-in spam filters: size, 12 lists of 250 terms, 3 empty tests.
        spam.push_back(wordList(owned, faSizeGreater, false, {}));
        for (TqbFilterAction t : {faFromIs, faFromIs, faFromContain, faFromContain, faMailIs, faMailIs, faMailContain,
                                  faMailContain, faSubjectIs, faSubjectIs, faSubjectContain, faSubjectContain}) {
            spam.push_back(wordList(owned, t, false, terms(w, 250 * scale, t == faMailIs, 4, 6)));
        }
        for (TqbFilterAction t : {faFromEmpty, faMailEmpty, faSubjectEmpty}) spam.push_back(wordList(owned, t, false, {}));
        // 8 complex filters, 1,100 terms: all-rules chains over several fields.
        for (int i = 0; i < 8; ++i) {
            auto f = std::make_unique<TKvXSkinTCustomFilterBase>();
            const TqbFilterAction tests[] = {faHeaderContain, faSubjectContain, faToNotContain, faReplyToContain};
            const int counts[] = {80, 40, 5, 12};
            for (int k = 0; k < 4; ++k) {
                TKvXBTFilterItem* n = f->Data()->Add();
                n->ActionID = k;
                n->SetTFAction(tests[k]);
                n->YesAction = k < 3 ? raNext : raDelete;
                n->YesNext = k + 1;
                n->NoAction = raLeave;
                n->NoNext = -1;
                n->AndTerms = k == 1 && i % 2 == 0;
                for (const auto& t : terms(w, counts[k] * scale, false, 3, 5)) n->TextList()->Add(t);
            }
            spam.push_back(f.get());
            owned.push_back(std::move(f));
        }
        if (scale == 1) big = wordList(owned, faHeaderContain, false, terms(w, 20000, false, 5, 7));
    }
};

Setup& setup(int scale = 1)
{
    static Setup small(1);
    if (scale == 1) return small;
    static Setup large(20);
    return large;
}

// One message the way a checking run judges it: friend filters, then spam filters until one
// claims it.
bool judge(TqbMailLogItem& m, const Setup& s)
{
    for (TKvXSkinTFilterBase* f : s.friends) {
        if (!m.MatchFilter(f, true)) {
            m.Friend = true;
            break;
        }
    }
    if (m.Friend) return false;
    for (TKvXSkinTFilterBase* f : s.spam) {
        if (m.MatchFilter(f, false)) return true;
    }
    return false;
}

template <class Judge>
void run(benchmark::State& state, Judge&& judgeOne, int scale = 1)
{
    Setup& s = setup(scale);
    TqbMailLogCollection messages;
    int64_t judged = 0;
    int64_t claimed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        messages.Assign(&s.templates);  // fresh copies: nothing folded yet
        state.ResumeTiming();
        for (int i = 0; i < messages.Count(); ++i) claimed += judgeOne(*messages.GetItem(i), s) ? 1 : 0;
        judged += messages.Count();
    }
    state.SetItemsProcessed(judged);
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(judged), benchmark::Counter::kIsRate);
    state.counters["claimed"] = static_cast<double>(claimed) / static_cast<double>(judged);
}

void BM_Judge30Filters5000Terms(benchmark::State& state) { run(state, judge); }
BENCHMARK(BM_Judge30Filters5000Terms)->Unit(benchmark::kMillisecond);

void BM_Judge30Filters100000Terms(benchmark::State& state) { run(state, judge, 20); }
BENCHMARK(BM_Judge30Filters100000Terms)->Unit(benchmark::kMillisecond);

// Runs body with the way of testing the text's positions that the argument names (0 plain,
// 1 AVX2, 2 AVX-512); the cases this CPU lacks are skipped.
template <class Body>
void onPath(benchmark::State& state, Body&& body)
{
    const TqbTermWindows::TPath before = TqbTermWindows::Path();
    if (!TqbTermWindows::UsePath(static_cast<TqbTermWindows::TPath>(state.range(0)))) {
        state.SkipWithError("this CPU lacks the instructions");
        return;
    }
    body();
    TqbTermWindows::UsePath(before);
}

// Judging with each way of testing the text's positions (argument: 0 plain, 1 AVX2,
// 2 AVX-512), as a CPU without the vector units judges; compare with BM_FoldHeadersOnce.
void BM_Judge30Filters5000TermsPath(benchmark::State& state)
{
    onPath(state, [&] { run(state, judge); });
}
BENCHMARK(BM_Judge30Filters5000TermsPath)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Judge30Filters100000TermsPath(benchmark::State& state)
{
    onPath(state, [&] { run(state, judge, 20); });
}
BENCHMARK(BM_Judge30Filters100000TermsPath)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The yardstick: one case-folding pass over each message's header text.
void BM_FoldHeadersOnce(benchmark::State& state)
{
    run(state, [](TqbMailLogItem& m, const Setup&) {
        std::string folded;
        win1252::UpperInto(m.HeaderText(), folded);
        benchmark::DoNotOptimize(folded.data());
        return false;
    });
}
BENCHMARK(BM_FoldHeadersOnce)->Unit(benchmark::kMillisecond);

void BM_JudgeOne20000TermContainsList(benchmark::State& state)
{
    run(state, [](TqbMailLogItem& m, const Setup& s) { return m.MatchFilter(s.big, false); });
}
BENCHMARK(BM_JudgeOne20000TermContainsList)->Unit(benchmark::kMillisecond);

// The search structure alone: the first count of the 12,800 terms of the 100,000-term set's
// header tests, found in each message's folded header text, with each way of building it.
void scanHeaders(benchmark::State& state, TqbTermMatcher::TStrategy strategy, size_t count = SIZE_MAX)
{
    Setup& s = setup(20);
    std::vector<std::string> all;
    for (TKvXSkinTFilterBase* f : s.spam) {
        for (int i = 0; i < f->Data()->Count(); ++i) {
            const TKvXBTFilterItem* n = f->Data()->GetItem(i);
            if (n->TFAction() != faHeaderContain) continue;
            for (std::string& t : n->TextList()->ToVector()) all.push_back(std::move(t));
        }
    }
    all.resize(std::min(all.size(), count));
    const TqbTermMatcher m(all, strategy);
    std::vector<std::string> texts;
    for (int i = 0; i < s.templates.Count(); ++i) texts.push_back(AnsiUpperCase(s.templates.GetItem(i)->HeaderText()));
    std::vector<int32_t> found;
    std::vector<uint32_t> stamp(all.size(), 0);
    uint32_t mark = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        for (const std::string& t : texts) {
            found.clear();
            m.CollectContained(t, found, stamp, ++mark);
            hits += static_cast<int64_t>(found.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    state.counters["terms found"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * 1000);
}

void BM_FindHeaderTermsWindows(benchmark::State& state) { scanHeaders(state, TqbTermMatcher::TStrategy::Windows); }
BENCHMARK(BM_FindHeaderTermsWindows)->Unit(benchmark::kMillisecond);

// The windows with each way of testing the text's positions.
void BM_FindHeaderTermsWindowsPath(benchmark::State& state)
{
    onPath(state, [&] { scanHeaders(state, TqbTermMatcher::TStrategy::Windows); });
}
BENCHMARK(BM_FindHeaderTermsWindowsPath)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FindHeaderTermsAutomaton(benchmark::State& state) { scanHeaders(state, TqbTermMatcher::TStrategy::Automaton); }
BENCHMARK(BM_FindHeaderTermsAutomaton)->Unit(benchmark::kMillisecond);

// Few terms (argument: how many), where the automaton stays in the first-level cache.
void BM_FindFewHeaderTermsWindows(benchmark::State& state)
{
    scanHeaders(state, TqbTermMatcher::TStrategy::Windows, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_FindFewHeaderTermsWindows)->Arg(20)->Arg(60)->Arg(120)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_FindFewHeaderTermsAutomaton(benchmark::State& state)
{
    scanHeaders(state, TqbTermMatcher::TStrategy::Automaton, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_FindFewHeaderTermsAutomaton)->Arg(20)->Arg(60)->Arg(120)->Arg(250)->Unit(benchmark::kMillisecond);

// Short terms (two and three bytes: windows of two lengths) in each folded header text.
void findShortTerms(benchmark::State& state, TqbTermMatcher::TStrategy strategy)
{
    Setup& s = setup();
    std::vector<std::string> all;
    for (int i = 0; i < 60; ++i) all.push_back("q" + std::to_string(i));
    const TqbTermMatcher m(all, strategy);
    std::vector<std::string> texts;
    for (int i = 0; i < s.templates.Count(); ++i) texts.push_back(AnsiUpperCase(s.templates.GetItem(i)->HeaderText()));
    for (auto _ : state) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(m.FirstContained(t));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_FindShortTermsWindows(benchmark::State& state) { findShortTerms(state, TqbTermMatcher::TStrategy::Windows); }
BENCHMARK(BM_FindShortTermsWindows)->Unit(benchmark::kMillisecond);

void BM_FindShortTermsAutomaton(benchmark::State& state) { findShortTerms(state, TqbTermMatcher::TStrategy::Automaton); }
BENCHMARK(BM_FindShortTermsAutomaton)->Unit(benchmark::kMillisecond);

// Building the search structure for 100,000 terms (what a change of the filters costs the
// next message), each way.
void buildTerms(benchmark::State& state, TqbTermMatcher::TStrategy strategy)
{
    Words w(5);
    const std::vector<std::string> all = terms(w, 100000, false, 3, 6);
    for (auto _ : state) {
        const TqbTermMatcher m(all, strategy);
        benchmark::DoNotOptimize(&m);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}

void BM_Build100000TermsWindows(benchmark::State& state) { buildTerms(state, TqbTermMatcher::TStrategy::Windows); }
BENCHMARK(BM_Build100000TermsWindows)->Unit(benchmark::kMillisecond);

void BM_Build100000TermsAutomaton(benchmark::State& state) { buildTerms(state, TqbTermMatcher::TStrategy::Automaton); }
BENCHMARK(BM_Build100000TermsAutomaton)->Unit(benchmark::kMillisecond);

}  // namespace
