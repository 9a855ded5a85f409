// The header term index: one scan of a message's header answers every header test, and each
// node gets exactly the term its own term-by-term search would give, also after its terms,
// its test or the message's header lines change.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"

namespace {

// The first term of the node's list (in list order) that the header holds, searched plainly.
std::string plainFirst(const TKvXBTFilterItem& node, const TqbMailLogItem& m)
{
    const std::string header = AnsiUpperCase(m.HeaderText());
    for (int i = 0; i < node.TextList()->Count(); ++i) {
        const std::string t = AnsiUpperCase((*node.TextList())[i]);
        if (!t.empty() && header.find(t) != std::string::npos) return (*node.TextList())[i];
    }
    return std::string();
}

struct Judged {
    bool matched;
    std::string term;
};

Judged evaluate(TKvXBTFilterItem& node, const TqbMailLogItem& m)
{
    TqbFilterAction action = faNone;
    std::string term;
    const bool yes = node.EvaluateRule(m, action, term) == raDelete;
    return {yes, term};
}

}  // namespace

TEST(HeaderTermIndex, EveryNodeGetsItsOwnFirstTermFromOneScan)
{
    const int before = TqbHeaderTermIndex::Instance().NodeCount();
    std::vector<std::unique_ptr<TKvXSkinTFilterBase>> filters;
    const std::vector<std::vector<std::string>> lists = {
        {"viagra", "offer", "zzz"},
        {"OFFER", "Received"},  // a term of another node, in another case
        {"nothing", "at all"},
        {"é-mail", "x"},  // Windows-1252 letters fold through the one table
        {},
        {"special offer number", "special"},
    };
    std::vector<TKvXBTFilterItem*> nodes;
    for (const auto& terms : lists) {
        filters.push_back(std::make_unique<TKvXSkinTFilterBase>());
        TKvXBTFilterItem* n = filters.back()->Data()->Add();
        n->SetTFAction(faHeaderContain);
        n->YesAction = raDelete;
        for (const std::string& t : terms) n->TextList()->Add(t);
        nodes.push_back(n);
    }
    EXPECT_EQ(TqbHeaderTermIndex::Instance().NodeCount(), before + static_cast<int>(lists.size()));

    TqbMailLogCollection messages;
    const char* headers[] = {
        "Received: from a\r\nSubject: A SPECIAL Offer Number 7\r\n",
        "Subject: É-MAIL for you\r\nX-Filler: xyz\r\n",
        "Subject: plain\r\n",
        "",
    };
    for (const char* h : headers) messages.Add()->MHeader()->SetText(h);

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < messages.Count(); ++i) {
            for (size_t k = 0; k < nodes.size(); ++k) {
                SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(k));
                const std::string expected = plainFirst(*nodes[k], *messages.GetItem(i));
                const Judged got = evaluate(*nodes[k], *messages.GetItem(i));
                EXPECT_EQ(got.matched, !expected.empty());
                EXPECT_EQ(got.term, expected);
            }
        }
    };
    check("as built");

    const uint64_t builds = TqbHeaderTermIndex::Instance().Builds();
    nodes[2]->TextList()->Add("subject");
    nodes[0]->TextList()->Delete(nodes[0]->TextList()->IndexOf("offer"));
    check("after the terms changed");
    EXPECT_EQ(TqbHeaderTermIndex::Instance().Builds(), builds + 1) << "rebuilt once for both changes";

    messages.GetItem(2)->MHeader()->SetText("Subject: at all\r\n");
    check("after a header changed");

    nodes[1]->SetTFAction(faSubjectContain);
    filters.erase(filters.begin() + 3);
    nodes.erase(nodes.begin() + 3);
    EXPECT_EQ(TqbHeaderTermIndex::Instance().NodeCount(), before + static_cast<int>(lists.size()) - 2);
    nodes.erase(nodes.begin() + 1);
    check("after nodes left");
}
