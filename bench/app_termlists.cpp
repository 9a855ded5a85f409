// Term lists: reading a 100,000-line text file and a 100,000-word ".qwl" file into a sorted
// list that ignores duplicates (as the filter editors pass theirs), and moving 10,000 words
// into the "Subject Contains" spam list of 100,000 terms whose two sibling lists hold
// 100,000 terms each, the moved words among them (the Word List Builder's move: one bulk
// add, and the words taken out of both siblings). Times in ms per operation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/qbTermFiles.h"
#include "foundation/XComponent.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbWordList.h"

namespace {

constexpr int kLines = 100000;
constexpr int kMoved = 10000;

// count words of the prefix, four syllables and the index; the index keeps the words of one call
// distinct, and the "moved" prefix keeps the moved words apart from the unprefixed terms.
std::vector<std::string> words(int count, uint32_t seed, const std::string& prefix = std::string())
{
    static const char* syl[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zi", "pe", "xa", "qu"};
    std::mt19937 rng(seed);
    std::vector<std::string> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string w = prefix;
        for (int s = 0; s < 4; ++s) w += syl[rng() % 12];
        v.push_back(w + std::to_string(i));
    }
    return v;
}

std::string tempFile(const std::string& name)
{
    // The process id in the name keeps runs at the same time from sharing a file.
    return (std::filesystem::temp_directory_path() / ("qbbench-" + std::to_string(::getpid()) + "-" + name)).string();
}

void makeSorted(TStringList& list)
{
    list.SetDuplicates(TDuplicates::dupIgnore);
    list.SetSorted(true);
}

void BM_ReadTextTermFile(benchmark::State& state)
{
    const std::string file = tempFile("terms.txt");
    {
        // Binary mode writes the CR LF endings as they are; the reader takes CR LF lines.
        std::ofstream out(file, std::ios::binary);
        for (const std::string& w : words(kLines, 1)) out << w << "\r\n";
    }
    for (auto _ : state) {
        TStringList list;
        makeSorted(list);
        // A count other than kLines means terms were lost, as all the words are distinct.
        if (!ReadTermFile(file, false, list) || list.Count() != kLines) state.SkipWithError("read failed");
    }
    std::filesystem::remove(file);
}

void BM_ReadWordListFile(benchmark::State& state)
{
    const std::string file = tempFile("terms.qwl");
    {
        // The word list is saved to memory as its object text and written out as the ".qwl" file,
        // whose extension makes ReadTermFile read it as a word list.
        TKvXSkinTWordList list;
        list.SetName("qwl");
        list.WordList()->AddStrings(words(kLines, 2));
        TMemoryStream stream;
        if (!list.SaveToStream(stream, false)) state.SkipWithError("write failed");
        std::ofstream(file, std::ios::binary) << stream.DataString();
    }
    for (auto _ : state) {
        TStringList list;
        makeSorted(list);
        if (!ReadTermFile(file, false, list) || list.Count() != kLines) state.SkipWithError("read failed");
    }
    std::filesystem::remove(file);
}

void BM_MoveWordsIntoSubjectContains(benchmark::State& state)
{
    const std::vector<std::string> terms = words(kLines, 3);
    const std::vector<std::string> moved = words(kMoved, 4, "moved");
    std::string text;
    // The moved words as CR LF lines, the text AddWords receives.
    for (const std::string& w : moved) text += w + "\r\n";
    for (auto _ : state) {
        // The filters are built anew, untimed, each iteration, as the move changes their lists.
        state.PauseTiming();
        TComponent owner;
        TqbFilters filters(&owner);
        TKvXSkinTFilterBase* target = filters.BuiltinSpamFilters(13);
        TStringList& sibling = *filters.BuiltinSpamFilters(14)->Data()->GetItem(0)->TextList();
        // The target (spam 13), its sibling spam 14 and friend 5 each get the 100,000 terms; only
        // the two siblings get the moved words as well.
        for (TKvXSkinTFilterBase* f : {target, filters.BuiltinSpamFilters(14), filters.BuiltinFriendFilters(5)}) {
            TStringList& list = *f->Data()->GetItem(0)->TextList();
            list.AddStrings(terms);
            if (f != target) list.AddStrings(moved);
        }
        const int before = sibling.Count();
        state.ResumeTiming();
        // Only the move itself is timed.
        target->AddWords(text);
        state.PauseTiming();
        // The move must take all kMoved words out of the spam 14 list; only that sibling is
        // checked.
        const bool ok = sibling.Count() == before - kMoved;
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the siblings kept the moved words");
            // The remaining iterations are not run after the first failure.
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_ReadTextTermFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWordListFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveWordsIntoSubjectContains)->Unit(benchmark::kMillisecond);
