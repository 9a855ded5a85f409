// Tag text of the query servers: an update load of a server list of 1,000 to 100,000
// servers, an update of an update group whose items are all matched by name, and the
// parsing and loading of a 10 MiB answer in the digit encoding. The time per item must not
// grow with the count.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/XDigitCodec.h"
#include "foundation/XServerList.h"
#include "foundation/XTagCgi.h"
#include "foundation/XTagUpdate.h"

namespace {

// Saves count servers with distinct names and domains, such as "server7" and "query7.example.net"
// for i = 7, to the text that the update benchmark then loads.
std::string ServerListText(int count)
{
    TXServerCollection servers;
    for (int i = 0; i < count; ++i) {
        TXServerItem* s = servers.Add();
        s->Name = "server" + std::to_string(i);
        s->Domain = "query" + std::to_string(i) + ".example.net";
    }
    TXServerTagFiler filer;
    filer.Attach(&servers);
    std::string text;
    filer.SaveToString(text, nullptr, false);
    return text;
}

void PerItem(benchmark::State& state, int64_t items)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
    // per_item is multiplied by the iterations, divided by the elapsed time and then inverted,
    // giving seconds per item, the figure that should stay flat from 1,000 to 100,000.
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_UpdateServerList(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = ServerListText(count);
    // The collection and filer outlive the loop, so from the second iteration on each update meets
    // a list that already holds count servers; the count check fails if an update leaves any other
    // number.
    TXServerCollection servers;
    TXServerTagFiler filer;
    filer.Attach(&servers);
    for (auto _ : state) {
        if (!filer.UpdateFromString(text, nullptr, false) || servers.Count() != count)
            state.SkipWithError("load failed");
    }
    PerItem(state, count);
}
BENCHMARK(BM_UpdateServerList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

class TBmUpdateFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TBmUpdateFiler)
public:
    void Attach(TObject* data) override
    {
        TXTagFiler::Attach(data);
        // The attached object must be a TXCollection; the group reads and writes it under the tag
        // "items", each element tagged "item".
        auto* items = static_cast<TXCollection*>(data);
        Groups.AddGroup<TXUpdateTagFilerGroup>(this, "items", nullptr, items)->ItemTag = "item";
    }
};
QB_IMPLEMENT_CLASS(TBmUpdateFiler, TXTagFiler)

void BM_UpdateGroupByName(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TXCollection items(nullptr, TXUpdateItem::StaticClass());
    std::string text = "<items>\r\n";
    for (int i = 0; i < count; ++i) {
        items.Add()->SetDisplayName("Item" + std::to_string(i));
        // Names are upper-cased and in reverse order, so with 1,000 items the first element,
        // ITEM999, meets the last item, Item999: matching cannot rely on position or exact case.
        text += "<item name=\"ITEM" + std::to_string(count - 1 - i) + "\">\r\n<update>2</update>\r\n</item>\r\n";
    }
    text += "</items>\r\n";
    TBmUpdateFiler filer;
    filer.Attach(&items);
    for (auto _ : state) {
        if (!filer.UpdateFromString(text, nullptr, false) || items.Count() != count)
            state.SkipWithError("update failed");
    }
    PerItem(state, count);
}
BENCHMARK(BM_UpdateGroupByName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A format-1 answer of about 10 MiB: a server list of 5 MiB, two digits per character.
const std::string& BigAnswer(int& servers)
{
    // Set while the answer is built, which happens only on the first call; every call copies it
    // into servers.
    static int count = 0;
    static const std::string answer = [] {
        std::string list = ServerListText(1);
        // Cuts the 11 bytes of the opening servers tag with its line break and the 14 of the
        // closing tag with its two line breaks from a one-server list, leaving one server element.
        const std::string one = list.substr(11, list.size() - 11 - 14);  // one server element
        list = "<servers>\r\n";
        // 5 << 20 is 5,242,880 bytes; count is the number of copies added to reach it.
        while (list.size() < (size_t{5} << 20)) {
            list += one;
            ++count;
        }
        list += "\r\n</servers>\r\n";
        return "<cgi_status><code>1</code><format>1</format></cgi_status>\r\n<cgi_data>\r\n" +
               BaseEncode(list, 25) + "\r\n</cgi_data>\r\n";
    }();
    servers = count;
    return answer;
}

void BM_CgiParse10MiB(benchmark::State& state)
{
    int servers = 0;
    const std::string& answer = BigAnswer(servers);
    for (auto _ : state) {
        TXTagCgi cgi;
        cgi.Parse(answer);
        benchmark::DoNotOptimize(cgi.Data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_CgiParse10MiB)->Unit(benchmark::kMillisecond);

void BM_CgiParseAndLoad10MiB(benchmark::State& state)
{
    int count = 0;
    const std::string& answer = BigAnswer(count);
    TXServerCollection servers;
    TXServerTagFiler filer;
    filer.Attach(&servers);
    for (auto _ : state) {
        TXTagCgi cgi;
        cgi.Parse(answer);
        benchmark::DoNotOptimize(cgi.Data.data());
        // Each iteration parses the answer as the previous benchmark does and then loads it
        // through LoadCgiAnswer into the same collection, whose count must equal the number of
        // copied elements.
        if (!LoadCgiAnswer(filer, answer, 0) || servers.Count() != count) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    PerItem(state, count);
}
BENCHMARK(BM_CgiParseAndLoad10MiB)->Unit(benchmark::kMillisecond);

}  // namespace
