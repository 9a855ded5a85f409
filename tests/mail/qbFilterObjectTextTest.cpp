// Filters, rule nodes and message records through object text, the form they are stored in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/XObjectText.h"
#include "foundation/XObjectTextParse.h"
#include "foundation/XStreams.h"
#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"
#include "qbFilterSamples.h"

namespace {

using qbtest::BuildSampleComplexFilter;
using qbtest::ExpectSameFilter;

TEST(FilterObjectTextTest, ComplexFilterRoundTrip)
{
    TKvXSkinTCustomFilterBase f;
    f.SetName("Filter1");
    BuildSampleComplexFilter(f);
    f.BeforeSave();
    std::string text;
    ComponentToString(f, text);
    EXPECT_NE(text.find("object Filter1: TKvXSkinTCustomFilterBase\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  DocType = 'Korvane Quellbox Custom Filter'\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      TFAction = faBodyNotContain\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      TextList.Strings = (\r\n"), std::string::npos) << text;
    // The class's own switches follow the inherited properties.
    EXPECT_LT(text.find("Data = <"), text.find("FilterActive = True"));
    EXPECT_LT(text.find("AnyRuleSatisfied = False"), text.find("DoubleCheckFriends = True"));

    std::unique_ptr<TComponent> made(StringToComponent(text, nullptr));  // by class name
    auto* back = dynamic_cast<TKvXSkinTCustomFilterBase*>(made.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), "Filter1");
    EXPECT_EQ(back->DocType, "Korvane Quellbox Custom Filter");
    ExpectSameFilter(f, *back);
    // The body need follows the loaded rules without anyone asking.
    EXPECT_TRUE(back->HasBodyRules());
    EXPECT_EQ(back->BodyLinesNeeded(), 10);
}

TEST(FilterObjectTextTest, SettingsStreamLoadsIntoAnInstanceAndResetsFirst)
{
    TKvXSkinTCustomFilterBase f;
    f.SetName("Saved");
    BuildSampleComplexFilter(f);
    TMemoryStream stream;
    ASSERT_TRUE(f.SaveToStream(stream, true));
    EXPECT_EQ(f.DocType, "Korvane Quellbox Custom Filter");  // stamped before saving
    EXPECT_EQ(f.DocVer, 1);

    TKvXSkinTCustomFilterBase g;
    g.SetName("Other");
    g.Data()->Add();  // a stale rule that the reset before a load removes
    g.Reset();
    stream.SetPosition(0);
    ASSERT_TRUE(g.LoadFromStream(stream));
    ExpectSameFilter(f, g);
    EXPECT_EQ(g.BodyLinesNeeded(), 10);

    TKvXSkinTFilterBase plain;  // a plain filter saves its own stamp
    plain.SetName("Plain");
    TMemoryStream s2;
    ASSERT_TRUE(plain.SaveToStream(s2, false));
    EXPECT_EQ(plain.DocType, "Korvane Quellbox Filter");
}

TEST(FilterObjectTextTest, LoadedFilterJudges)
{
    TKvXSkinTCustomFilterBase f;
    f.SetName("F");
    BuildSampleComplexFilter(f);
    std::string text;
    ComponentToString(f, text);
    TKvXSkinTCustomFilterBase g;
    g.SetName("G");
    StringToComponent(text, &g);

    TqbMailLogCollection c;
    TqbMailLogItem* m = c.Add();
    m->MHeader()->SetText("Subject: CASINO night\r\nX-Bulk: YES\r\n");
    m->SetMessageText(m->MHeader()->Text() + "\r\nwin big\r\n");
    EXPECT_TRUE(m->MatchFilter(&g, false));
    EXPECT_EQ(m->FilterAction, faBodyNotContain);
    m->SetMessageText(m->MHeader()->Text() + "\r\nto unsubscribe click\r\n");
    EXPECT_FALSE(m->MatchFilter(&g, true));
}

TEST(FilterObjectTextTest, NodeLinesAtTheirDefaults)
{
    // AndTerms declares the default false and is left out while false; every other
    // property of a node is written whatever its value.
    struct Row {
        bool andTerms;
        const char* line;
        bool written;
    } rows[] = {
        {false, "AndTerms = ", false},
        {true, "      AndTerms = True\r\n", true},
        {false, "      ActionID = 0\r\n", true},
        {false, "      TFAction = faNone\r\n", true},
        {false, "      YesAction = raLeave\r\n", true},
        {false, "      NoAction = raLeave\r\n", true},
        {false, "      YesNext = 0\r\n", true},
        {false, "      NoNext = 0\r\n", true},
        {false, "      Bytes = 0\r\n", true},
        {false, "      BodyLines = 0\r\n", true},
    };
    for (const Row& r : rows) {
        TKvXSkinTFilterBase f;
        f.SetName("F");
        f.Data()->Add()->AndTerms = r.andTerms;
        std::string text;
        ComponentToString(f, text);
        EXPECT_EQ(text.find(r.line) != std::string::npos, r.written) << r.line << "\n" << text;

        TKvXSkinTFilterBase back;
        back.SetName("B");
        StringToComponent(text, &back);
        ASSERT_EQ(back.Data()->Count(), 1);
        EXPECT_EQ(back.Data()->GetItem(0)->AndTerms, r.andTerms);
    }
}

// A message record's properties written as the message log writes them and read back.
std::string recordText(const TqbMailLogItem& m)
{
    std::string out = "object TqbMailLogItem\r\n";
    WritePropertiesText(m, out, 1);
    return out + "\r\nend\r\n";  // the writer leaves the last line open
}

TEST(MailLogObjectTextTest, RecordRoundTripWithAndWithoutHeader)
{
    TqbMailLogCollection c;
    TqbMailLogItem* m = c.Add();
    qbtest::FillSampleRecord(*m);
    m->Marked = true;  // run-time: not stored

    for (bool withHeader : {true, false}) {
        m->Flag = withHeader;
        TOTObject parsed;
        std::string error;
        const std::string text = recordText(*m);
        ASSERT_TRUE(ParseObjectText(text, parsed, error)) << error << "\n" << text;
        EXPECT_EQ(text.find("MHeader") != std::string::npos, withHeader) << text;
        TqbMailLogItem* back = c.Add();
        ApplyObjectTextProperties(*back, parsed.props);
        qbtest::ExpectSameStoredRecord(*m, *back, withHeader);
        if (!withHeader) {
            EXPECT_EQ(back->HeaderText(), "");
        }
        EXPECT_FALSE(back->Marked);
        // What was read is what the tests see.
        EXPECT_EQ(back->FoldedField(TqbTestField::Mail), "J@X.ORG");
    }
}

}  // namespace
