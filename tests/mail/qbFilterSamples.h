// Sample filters and message records for the tests of judging, copying and storing, with
// comparisons of everything that is stored.
#pragma once

#include <gtest/gtest.h>

#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"

namespace qbtest {

// A complex filter as the editor builds it for "all rules": a header test with two terms
// that must both occur, then a body test on the first 10 lines. Every field differs from
// its default.
inline void BuildSampleComplexFilter(TKvXSkinTCustomFilterBase& f)
{
    f.FilterID = 7;
    f.FilterPriority = 80000010;
    f.FilterName = "Casino 'offers'";
    f.FilterDescription = "line one\r\nline two";
    f.FilterActive = true;
    f.SpamFilter = true;
    f.AnyRuleSatisfied = false;
    f.DoubleCheckFriends = true;
    f.AlwaysDelete = true;
    TKvXBTFilterItem* a = f.Data()->Add();
    a->ActionID = 0;
    a->SetTFAction(faHeaderContain);
    a->YesAction = raNext;
    a->YesNext = 1;
    a->NoAction = raLeave;
    a->NoNext = -1;
    a->AndTerms = true;
    a->TextList()->Add("casino");
    a->TextList()->Add("X-Bulk: yes");
    TKvXBTFilterItem* b = f.Data()->Add();
    b->ActionID = 1;
    b->SetTFAction(faBodyNotContain);
    b->SetBodyLines(10);
    b->YesAction = raDelete;
    b->NoAction = raLeave;
    b->YesNext = -1;
    b->NoNext = 2;
    b->Bytes = 4096;
    b->TextList()->Add("unsubscribe");
}

inline void ExpectSameNode(const TKvXBTFilterItem& x, const TKvXBTFilterItem& y)
{
    EXPECT_EQ(y.ActionID, x.ActionID);
    EXPECT_EQ(y.TFAction(), x.TFAction());
    EXPECT_EQ(y.YesAction, x.YesAction);
    EXPECT_EQ(y.NoAction, x.NoAction);
    EXPECT_EQ(y.YesNext, x.YesNext);
    EXPECT_EQ(y.NoNext, x.NoNext);
    EXPECT_EQ(y.Bytes, x.Bytes);
    EXPECT_EQ(y.BodyLines(), x.BodyLines());
    EXPECT_EQ(y.AndTerms, x.AndTerms);
    EXPECT_EQ(y.TextList()->Text(), x.TextList()->Text());
}

inline void ExpectSameFilter(const TKvXSkinTCustomFilterBase& a, const TKvXSkinTCustomFilterBase& b)
{
    EXPECT_EQ(b.FilterID, a.FilterID);
    EXPECT_EQ(b.FilterPriority, a.FilterPriority);
    EXPECT_EQ(b.FilterName, a.FilterName);
    EXPECT_EQ(b.FilterDescription, a.FilterDescription);
    EXPECT_EQ(b.FilterActive, a.FilterActive);
    EXPECT_EQ(b.SpamFilter, a.SpamFilter);
    EXPECT_EQ(b.AnyRuleSatisfied, a.AnyRuleSatisfied);
    EXPECT_EQ(b.DoubleCheckFriends, a.DoubleCheckFriends);
    EXPECT_EQ(b.AlwaysDelete, a.AlwaysDelete);
    EXPECT_EQ(b.HasBodyRules(), a.HasBodyRules());
    EXPECT_EQ(b.BodyLinesNeeded(), a.BodyLinesNeeded());
    ASSERT_EQ(b.Data()->Count(), a.Data()->Count());
    for (int i = 0; i < a.Data()->Count(); ++i) ExpectSameNode(*a.Data()->GetItem(i), *b.Data()->GetItem(i));
}

// A message record whose stored fields all differ from their defaults (with quotes, an
// apostrophe and an encoded word to carry through object text).
inline void FillSampleRecord(TqbMailLogItem& m)
{
    m.Name = "row";
    m.SetAccount("Home POP");
    m.LogDate = 45000.25;
    m.MDate = 44999.5;
    m.SetMSender("\"Smith, J\" <j@x.org>");
    m.SetMSubject("=?ISO-8859-1?Q?caf=E9?= 'quoted'");
    m.SetMFrom("Smith, J");
    m.SetEmail("j@x.org");
    m.SetMTo("me@x.org");
    m.SetMReplyTo("r@x.org");
    m.SetMReturnPath("<b@x.org>");
    m.MsgID = "<1@x.org>";
    m.MBytes = 123456;
    m.Filter = "Spam words";
    m.FilterAction = faSubjectContain;
    m.FilterTerm = "caf";
    m.AutoReply = true;
    m.RFltID = -108;
    m.MHeader()->SetText("Subject: a\r\nFrom: b\r\n");
}

// The published fields, MHeader only when withHeader.
inline void ExpectSameStoredRecord(const TqbMailLogItem& a, const TqbMailLogItem& b, bool withHeader = true)
{
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Account(), a.Account());
    EXPECT_EQ(b.LogDate, a.LogDate);
    EXPECT_EQ(b.MDate, a.MDate);
    EXPECT_EQ(b.MSender(), a.MSender());
    EXPECT_EQ(b.MSubject(), a.MSubject());
    EXPECT_EQ(b.MFrom(), a.MFrom());
    EXPECT_EQ(b.Email(), a.Email());
    EXPECT_EQ(b.MTo(), a.MTo());
    EXPECT_EQ(b.MReplyTo(), a.MReplyTo());
    EXPECT_EQ(b.MReturnPath(), a.MReturnPath());
    EXPECT_EQ(b.MsgID, a.MsgID);
    EXPECT_EQ(b.MBytes, a.MBytes);
    EXPECT_EQ(b.Filter, a.Filter);
    EXPECT_EQ(b.FilterAction, a.FilterAction);
    EXPECT_EQ(b.FilterTerm, a.FilterTerm);
    EXPECT_EQ(b.AutoReply, a.AutoReply);
    EXPECT_EQ(b.RFltID, a.RFltID);
    if (withHeader) {
        EXPECT_EQ(b.HeaderText(), a.HeaderText());
    }
}

}  // namespace qbtest
