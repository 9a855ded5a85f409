// The message record: creation, Assign, published order, the mark options.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"
#include "qbFilterSamples.h"

namespace {

TEST(MailLogItemTest, CreationDefaults)
{
    TqbMailLogCollection c;
    // Add returns the new item and stores it at index 0.
    TqbMailLogItem* m = c.Add();
    EXPECT_EQ(c.GetItem(0), m);
    EXPECT_GT(m->MDate, 40000.0);  // now, as days since 1899-12-30
    // LogDate stays 0 until the message is logged.
    EXPECT_EQ(m->LogDate, 0.0);
    EXPECT_EQ(m->MHeader()->Count(), 0);
    EXPECT_FALSE(m->Marked || m->Deleted || m->Friend || m->AutoReply || m->TextFetchFailed);
    EXPECT_EQ(m->Position, 0);
    EXPECT_EQ(m->LinesFetched, 0);
    EXPECT_EQ(m->DeleteReason, drNone);
    EXPECT_EQ(m->RFltID, 0);
    EXPECT_EQ(m->FilterAction, faNone);
    // No mark options exist until MarkOptions is first called.
    EXPECT_FALSE(m->HasMarkOptions());
}

TEST(MailLogItemTest, AssignCopiesAllButMarkOptions)
{
    TqbMailLogCollection c;
    TqbMailLogItem* s = c.Add();
    qbtest::FillSampleRecord(*s);
    s->Marked = s->Deleted = s->Friend = true;
    s->SetMessageText("whole");
    s->SetPartialText("part");
    s->Position = 3;
    s->RowIndex = 4;
    s->LinesFetched = 5;
    s->DeleteReason = drManual;
    s->TextFetchFailed = true;
    // Calling MarkOptions creates options on the source, so HasMarkOptions on the copy shows
    // whether Assign copied them.
    s->MarkOptions()->NameTerm = "n";

    TqbMailLogItem* d = c.Add();
    d->Assign(s);
    qbtest::ExpectSameStoredRecord(*s, *d);
    // Besides the stored record, Assign carries the runtime state: flags, texts, position, row,
    // fetched lines and delete reason.
    EXPECT_TRUE(d->Marked && d->Deleted && d->Friend && d->TextFetchFailed);
    EXPECT_EQ(d->MessageText(), "whole");
    EXPECT_EQ(d->PartialText(), "part");
    EXPECT_EQ(d->Position, 3);
    EXPECT_EQ(d->RowIndex, 4);
    EXPECT_EQ(d->LinesFetched, 5);
    EXPECT_EQ(d->DeleteReason, drManual);
    EXPECT_FALSE(d->HasMarkOptions());

    s->LogDate = 0;  // a copy of an unlogged message takes its date as the log date
    d->Assign(s);
    EXPECT_EQ(d->LogDate, s->MDate);
    // The copy is judged on its own texts.
    EXPECT_EQ(d->FoldedField(TqbTestField::From), "SMITH, J");
    s->SetMFrom("other");
    d->Assign(s);
    EXPECT_EQ(d->FoldedField(TqbTestField::From), "OTHER");
}

TEST(MailLogItemTest, PublishedInStoredOrderHeaderOnlyWithFlag)
{
    std::vector<std::string> names;
    // Properties are listed in stored order, beginning with the inherited Name.
    for (const TPropInfo* p : TqbMailLogItem::StaticClass().Properties()) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Account", "LogDate", "MDate", "MSender", "MSubject", "MFrom",
                                               "Email", "MTo", "MReplyTo", "MReturnPath", "MsgID", "MBytes", "Filter",
                                               "FilterAction", "FilterTerm", "AutoReply", "RFltID", "MHeader"}));
    TqbMailLogItem m;
    const TPropInfo* header = TqbMailLogItem::StaticClass().FindProperty("MHeader");
    ASSERT_NE(header, nullptr);
    // A default item stores MHeader; clearing Flag drops it from the stored properties, as the
    // filer does for items it writes.
    EXPECT_TRUE(header->IsStored(m));
    m.Flag = false;
    EXPECT_FALSE(header->IsStored(m));
    // Account is the inherited Text slot.
    m.Text = "acct";
    std::string v;
    ASSERT_TRUE(GetPropText(m, *TqbMailLogItem::StaticClass().FindProperty("Account"), v));
    EXPECT_EQ(v, "acct");
}

// What a reader of an item's header lines sees.
struct HeaderView {
    std::vector<std::string> Lines;
    std::string Text;
    std::string Folded;
    bool operator==(const HeaderView&) const = default;
};

// Collecting the line list, the joined text and the folded text lets one comparison cover all
// three readings.
HeaderView viewOf(const TqbMailLogItem& m)
{
    HeaderView v;
    for (int i = 0; i < m.MHeader()->Count(); ++i) v.Lines.push_back(m.MHeader()->Get(i));
    v.Text = m.HeaderText();
    v.Folded = std::string(m.FoldedHeaderText());
    return v;
}

TEST(MailLogItemTest, StoredHeaderLinesReadAsSetLinesInEveryOrderOfUse)
{
    // The texts cover an empty header, a single line without a break, mixed CR, LF and CRLF breaks
    // with a blank line, a continuation line starting with a tab, and bytes above 0x7F.
    const std::vector<std::string> texts = {"",
                                            "Subject: one",
                                            "From: a@b.example\r\nSubject: Hi\r\n",
                                            "A: 1\nB: 2\rC: 3\r\n\r\nD: 4\r",
                                            "Received: from x\r\n\tby y\r\nX-Tail: no break",
                                            "Subject: \xE0\xE9\xEE\xF5\xFC \x9A\x9C\x9E\xFF \xDF\xB5 \xC0\xFE\r\n"};
    // The ways to use the lines, tried in every order; each notes what it saw.
    using TUse = std::function<std::string(TqbMailLogItem&)>;
    // The four uses are: the count plus the text, HeaderText, FoldedHeaderText, and a copy made by
    // Assign.
    const std::array<TUse, 4> uses = {
        [](TqbMailLogItem& m) { return std::to_string(m.MHeader()->Count()) + ":" + m.MHeader()->Text(); },
        [](TqbMailLogItem& m) { return m.HeaderText(); },
        [](TqbMailLogItem& m) { return std::string(m.FoldedHeaderText()); },
        [](TqbMailLogItem& m) {
            TqbMailLogItem copy;
            copy.Assign(&m);
            return copy.MHeader()->Text();
        },
    };
    for (const std::string& text : texts) {
        TqbMailLogItem set;
        set.MHeader()->SetText(text);
        const HeaderView expected = viewOf(set);
        TqbMailLogItem foldedFirst;  // folded before anything joined the lines
        foldedFirst.MHeader()->SetText(text);
        // Folding first must give the upper case of the joined text, the same as folding after the
        // lines were read.
        EXPECT_EQ(foldedFirst.FoldedHeaderText(), AnsiUpperCase(expected.Text)) << "text \"" << text << "\"";
        // Starting from the sorted order, next_permutation visits all 24 orders of the four uses.
        std::array<int, 4> order = {0, 1, 2, 3};
        do {
            TqbMailLogItem stored;
            // One item gets the text through SetStoredHeaderLines and the other through
            // MHeader()->SetText; each use, in every order, must read the same from both.
            stored.SetStoredHeaderLines(text);
            TqbMailLogItem eager;
            eager.MHeader()->SetText(text);
            for (int u : order)
                EXPECT_EQ(uses[static_cast<size_t>(u)](stored), uses[static_cast<size_t>(u)](eager))
                    << "text \"" << text << "\", use " << u;
            // After all uses have run, the stored item still reads like one whose lines were set
            // directly.
            EXPECT_EQ(viewOf(stored), expected) << "text \"" << text << "\"";
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(MailLogItemTest, StoredHeaderLinesReplaceTheLinesAndWhatWasDerivedFromThem)
{
    TqbMailLogItem m;
    EXPECT_EQ(m.FoldedHeaderText(), "");
    m.SetStoredHeaderLines("First: 0");
    // The folded text ends in CRLF even though the stored text had no final break.
    EXPECT_EQ(m.FoldedHeaderText(), "FIRST: 0\r\n");
    m.MHeader()->SetText("Old: 1");
    // SetText replaces the stored lines, and the folded text follows the new lines.
    EXPECT_EQ(m.FoldedHeaderText(), "OLD: 1\r\n");
    m.SetStoredHeaderLines("New: 2\r\nMore: 3");
    EXPECT_EQ(m.FoldedHeaderText(), "NEW: 2\r\nMORE: 3\r\n");
    m.SetStoredHeaderLines("Again: 4");
    m.MHeader()->Add("Added: 5");  // a change after the stored text keeps its lines
    EXPECT_EQ(m.HeaderText(), "Again: 4\r\nAdded: 5\r\n");
    EXPECT_EQ(m.FoldedHeaderText(), "AGAIN: 4\r\nADDED: 5\r\n");
    TqbMailLogItem copy;
    copy.SetStoredHeaderLines("Lost: 6");
    // Assign replaces the copy's own stored lines with the source's lines.
    copy.Assign(&m);
    EXPECT_EQ(copy.MHeader()->Text(), "Again: 4\r\nAdded: 5\r\n");
}

TEST(MarkOptionsTest, ClearUpdateAndFilterReference)
{
    TqbMailLogItem m;
    TqbMarkFilterOptions* o = m.MarkOptions();
    EXPECT_EQ(m.MarkOptions(), o);  // created once
    EXPECT_FALSE(o->AnyChecked);
    o->MailAction = faMailContain;
    // UpdateAnyChecked recomputes AnyChecked from the options; with MailAction set it becomes
    // true.
    o->UpdateAnyChecked();
    EXPECT_TRUE(o->AnyChecked);
    {
        TKvXSkinTCustomFilterBase complex;
        o->SetComplexFilter(&complex);
        EXPECT_EQ(o->ComplexFilter(), &complex);
    }
    // Destroying the filter at the end of the block resets the reference to null.
    EXPECT_EQ(o->ComplexFilter(), nullptr);  // the filter went away
    o->SubjectTerm = "x";
    // Clear resets the action, the terms and AnyChecked.
    o->Clear();
    EXPECT_FALSE(o->AnyChecked);
    EXPECT_EQ(o->MailAction, faNone);
    EXPECT_EQ(o->SubjectTerm, "");

    // Options outliving nothing: the filter survives the options.
    TKvXSkinTCustomFilterBase complex;
    {
        TqbMailLogItem other;
        // Here the options are destroyed while the filter still lives; the filter must stay
        // intact, and the test passes if nothing fails on either destruction.
        other.MarkOptions()->SetComplexFilter(&complex);
    }
}

}  // namespace
