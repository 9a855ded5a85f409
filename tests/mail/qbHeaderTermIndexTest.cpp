// The header term index: one scan of a message's header answers every header test, and each
// node gets exactly the term its own term-by-term search would give, also after its terms,
// its test or the message's header lines change. The same for the "is" tables of the fields.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbFilterBase.h"
#include "mail/qbHeaderTermIndexEquals.h"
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

// What the node's own matcher says, term by term in list order.
Judged plainJudge(const TKvXBTFilterItem& node, const TqbMailLogItem& m)
{
    const TqbTestShape shape = ShapeOfTest(node.TFAction());
    const bool header = shape.On == TqbTestShape::Subject::Header;
    const std::string field = AnsiUpperCase(header ? m.HeaderText() : std::string(m.FoldedField(shape.Field)));
    std::string term;
    bool found = false;
    if (shape.Kind == TqbTestKind::Is) {
        for (int i = 0; i < node.TextList()->Count() && !found; ++i) {
            if (AnsiUpperCase((*node.TextList())[i]) == field) {
                found = true;
                term = (*node.TextList())[i];
            }
        }
    } else if (node.AndTerms) {
        found = node.TextList()->Count() > 0;
        for (int i = 0; i < node.TextList()->Count(); ++i) {
            const std::string t = AnsiUpperCase((*node.TextList())[i]);
            if (t.empty() || field.find(t) == std::string::npos) found = false;
            term += (*node.TextList())[i] + " && ";
        }
        if (!found) term.clear();
    } else {
        for (int i = 0; i < node.TextList()->Count() && !found; ++i) {
            const std::string t = AnsiUpperCase((*node.TextList())[i]);
            if (!t.empty() && field.find(t) != std::string::npos) {
                found = true;
                term = (*node.TextList())[i];
            }
        }
    }
    const bool notContain = shape.Kind == TqbTestKind::NotContain;
    return {found != notContain, term};
}

// Every node answers every message as its plain term-by-term search would.
void checkEveryNode(const std::vector<TKvXBTFilterItem*>& nodes, const TqbMailLogCollection& messages, const char* when)
{
    SCOPED_TRACE(when);
    for (int i = 0; i < messages.Count(); ++i) {
        for (size_t k = 0; k < nodes.size(); ++k) {
            SCOPED_TRACE("message " + std::to_string(i) + ", node " + std::to_string(k));
            const Judged expected = plainJudge(*nodes[k], *messages.GetItem(i));
            const Judged got = evaluate(*nodes[k], *messages.GetItem(i));
            EXPECT_EQ(got.matched, expected.matched);
            EXPECT_EQ(got.term, expected.term);
        }
    }
}

// A filter of one node that tests its terms with test and deletes on a match; the filter goes
// into filters, the node is returned.
TKvXBTFilterItem* addNode(std::vector<std::unique_ptr<TKvXSkinTFilterBase>>& filters, TqbFilterAction test,
                          const std::vector<std::string>& terms, bool andTerms = false)
{
    filters.push_back(std::make_unique<TKvXSkinTFilterBase>());
    TKvXBTFilterItem* n = filters.back()->Data()->Add();
    n->SetTFAction(test);
    n->AndTerms = andTerms;
    n->YesAction = raDelete;
    for (const std::string& t : terms) n->TextList()->Add(t);
    return n;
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
    for (const auto& terms : lists) nodes.push_back(addNode(filters, faHeaderContain, terms));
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

// "Contains" tests of a field go through that field's index, and all-terms tests of the header
// or a field through the index too: a table of tricky messages and term lists where every
// node must answer as the plain term-by-term search of its own list, for "contains" and "does
// not contain", also after the field or a list changes and after a node moves to another field.
TEST(HeaderTermIndex, FieldTestsAnswerAsThePlainSearch)
{
    struct Case {
        TqbFilterAction test;
        bool andTerms;
        std::vector<std::string> terms;
    };
    const Case cases[] = {
        {faSubjectContain, false, {"free", "FREE money", "e m"}},
        {faSubjectContain, false, {"", "money"}},  // an empty term is never found
        {faSubjectNotContain, false, {"viagra", "Money"}},
        {faSubjectContain, true, {"free", "money"}},
        {faSubjectContain, false, {"ée", "x"}},
        {faFromContain, false, {"bob", "ALICE", "li"}},
        {faFromNotContain, false, {"carol"}},
        {faMailContain, false, {"@example", ".com", "spam@", "a", "b", "c", "d", "e"}},  // automaton
        {faSubjectContain, false, {"ONEY", "MONEY", "free money", "xyz", "q", "w", "free"}},
        {faHeaderContain, true, {"subject:", "money"}},
        {faHeaderNotContain, true, {"from: alice", "FREE"}},
        {faHeaderContain, true, {"subject", ""}},
    };
    std::vector<std::unique_ptr<TKvXSkinTFilterBase>> filters;
    std::vector<TKvXBTFilterItem*> nodes;
    for (const Case& c : cases) nodes.push_back(addNode(filters, c.test, c.terms, c.andTerms));
    struct Message {
        const char* from;
        const char* mail;
        const char* subject;
    };
    const Message table[] = {
        {"Alice", "alice@example.com", "Free Money for you"},
        {"bob", "spam@spam.org", "MONEY"},
        {"", "", ""},
        {"Carol Li", "c@d.e", "Idée fixe"},
        {"x", "nothing", "free  money, time money"},
    };
    TqbMailLogCollection messages;
    for (const Message& m : table) {
        TqbMailLogItem* item = messages.Add();
        item->SetMFrom(m.from);
        item->SetEmail(m.mail);
        item->SetMSubject(m.subject);
        item->MHeader()->SetText(std::string("From: ") + m.from + "\r\nSubject: " + m.subject + "\r\n");
    }
    checkEveryNode(nodes, messages, "as built");
    messages.GetItem(2)->SetMSubject("free money");
    messages.GetItem(0)->SetEmail("ALICE@EXAMPLE.ORG");
    checkEveryNode(nodes, messages, "after fields changed");
    nodes[0]->TextList()->Add("you");
    nodes[8]->TextList()->Delete(nodes[8]->TextList()->IndexOf("ONEY"));
    checkEveryNode(nodes, messages, "after lists changed");
    nodes[5]->SetTFAction(faSubjectContain);
    nodes[7]->SetTFAction(faSubjectIs);
    checkEveryNode(nodes, messages, "after tests moved");
    filters.erase(filters.begin() + 1);
    nodes.erase(nodes.begin() + 1);
    checkEveryNode(nodes, messages, "after a node left");
}

// "Is" tests of a field share one table: each node gets the first of its own terms that equals
// the whole field (ignoring case), an empty term equals an empty field, and the answers follow
// changes of the terms, of the tests and of the message.
TEST(HeaderTermIndex, IsTestsShareOneTablePerField)
{
    struct Case {
        TqbFilterAction test;
        std::vector<std::string> terms;
    };
    const Case cases[] = {
        {faFromIs, {"Bob", "alice"}},
        {faFromIs, {"ALICE", "bob"}},           // the same terms in another case and order
        {faFromIs, {"", "carol"}},              // the empty term
        {faFromIs, {"Alice Smith", "alic"}},    // no part of a field is the field
        {faSubjectIs, {"alice", "Offer"}},      // another field's table
        {faFromIs, {"\xE9lise", "x"}},          // élise
    };
    TqbFieldEqualsIndex& from = TqbFieldEqualsIndex::ForField(TqbTestField::From);
    const int before = from.NodeCount();
    std::vector<std::unique_ptr<TKvXSkinTFilterBase>> filters;
    std::vector<TKvXBTFilterItem*> nodes;
    for (const Case& c : cases) nodes.push_back(addNode(filters, c.test, c.terms));
    EXPECT_EQ(from.NodeCount(), before + 5);

    TqbMailLogCollection messages;
    for (const char* name : {"alice", "BOB", "", "Alice Smith", "\xC9LISE", "Offer"}) {
        TqbMailLogItem* m = messages.Add();
        m->SetMFrom(name);
        m->SetMSubject(name);
    }
    checkEveryNode(nodes, messages, "as built");
    // A node's answer for a message is its own: the first node holds Bob before alice.
    EXPECT_EQ(evaluate(*nodes[0], *messages.GetItem(1)).term, "Bob");
    EXPECT_EQ(evaluate(*nodes[1], *messages.GetItem(1)).term, "bob");
    EXPECT_EQ(evaluate(*nodes[2], *messages.GetItem(2)).term, "");
    EXPECT_TRUE(evaluate(*nodes[2], *messages.GetItem(2)).matched);

    const uint64_t builds = from.Builds();
    nodes[3]->TextList()->Add("alice smith");  // "Alice Smith" is there already, ignoring case
    nodes[3]->TextList()->Add("bob");
    nodes[0]->TextList()->Delete(nodes[0]->TextList()->IndexOf("Bob"));
    checkEveryNode(nodes, messages, "after the terms changed");
    EXPECT_EQ(from.Builds(), builds + 1) << "rebuilt once for all the changes";

    messages.GetItem(0)->SetMFrom("carol");
    messages.GetItem(2)->SetMFrom("bob");
    checkEveryNode(nodes, messages, "after the fields changed");

    nodes[4]->SetTFAction(faFromIs);  // joins the sender name's table
    nodes[1]->SetTFAction(faSubjectIs);  // leaves it for the subject's
    EXPECT_EQ(from.NodeCount(), before + 5);
    checkEveryNode(nodes, messages, "after tests moved");
    filters.erase(filters.begin() + 2);
    nodes.erase(nodes.begin() + 2);
    EXPECT_EQ(from.NodeCount(), before + 4);
    checkEveryNode(nodes, messages, "after a node left");
}
