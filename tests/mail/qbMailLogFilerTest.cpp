// The message log "quellbox.log": appended to after each run, read back whole or by account,
// with or without the header lines, and a log larger than the slices a load reads at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/XStreamView.h"

#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "net/MailDate.h"
#include "qbFilterSamples.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"

namespace {

// Every stored field is filled from n, so the items differ and can be matched after a load. For n
// = 1, MDate is 46001.5 and LogDate is 46002.25.
TqbMailLogItem* addMessage(TqbMailLogCollection& log, const std::string& account, int n)
{
    TqbMailLogItem* m = log.Add();
    m->SetAccount(account);
    m->MDate = 46000.5 + n;
    m->LogDate = 46001.25 + n;
    m->SetMSender("Sender " + std::to_string(n) + " <s" + std::to_string(n) + "@example.org>");
    m->SetMSubject("Subject 'quoted' #" + std::to_string(n));
    m->SetEmail("s" + std::to_string(n) + "@example.org");
    m->MsgID = "<id" + std::to_string(n) + "@example.org>";
    m->MBytes = 1000 + n;
    m->Filter = "Spam subjects";
    m->FilterAction = faSubjectContain;
    m->FilterTerm = "quoted";
    m->RFltID = -108;
    // The header text has three lines; the last one ends without a line break.
    m->MHeader()->SetText("From: s" + std::to_string(n) + "@example.org\r\nSubject: Subject " + std::to_string(n) +
                          "\r\nX-Line: " + std::string(100, 'x'));
    return m;
}

// EntrySelection picks the entries each record reads. Each account in the list is added to
// TextFilter, so that only records of those accounts are loaded. Failures are reported through
// XError.
bool load(const std::string& fileName, TqbMailLogCollection& log, const TXEntrySelection& selection,
          const std::vector<std::string>& accounts = {})
{
    TqbMailLogFiler filer;
    filer.Attach(&log);
    filer.Group()->EntrySelection = selection;
    for (const std::string& a : accounts) filer.Group()->TextFilter.Add(a);
    return filer.LoadFromFile(fileName, nullptr, DefaultRaise);
}

class MailLogFile : public ::testing::Test {
protected:
    qbtest::TempRoot root;
    std::string fileName = root.Path() + "quellbox.log";
};

}  // namespace

TEST_F(MailLogFile, AppendedTwiceReadsBackInOrderWithHeaders)
{
    TqbMailLogCollection first, second;
    addMessage(first, "home", 1);
    addMessage(first, "work", 2);
    addMessage(second, "home", 3);
    {
        // The same filer appends two collections in turn. Attach switches the collection, and the
        // second append adds to the file the first one wrote.
        TqbMailLogFiler filer;
        filer.Attach(&first);
        ASSERT_TRUE(filer.AppendToFile(fileName, nullptr, DefaultRaise)) << XError.GetMessage();
        filer.Attach(&second);
        ASSERT_TRUE(filer.AppendToFile(fileName, nullptr, DefaultRaise)) << XError.GetMessage();
    }
    // The written items are marked so that their object text leaves the header lines out.
    EXPECT_FALSE(first.GetItem(0)->Flag);

    TqbMailLogCollection back;
    // AllEntries reads the account entry, the object text entry and the header entry of each
    // record.
    ASSERT_TRUE(load(fileName, back, AllEntries)) << XError.GetMessage();
    ASSERT_EQ(back.Count(), 3);
    const TqbMailLogItem* expected[] = {first.GetItem(0), first.GetItem(1), second.GetItem(0)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TqbMailLogItem* a = expected[i];
        const TqbMailLogItem* b = back.GetItem(i);
        EXPECT_EQ(b->Account(), a->Account());
        EXPECT_EQ(b->MDate, a->MDate);
        EXPECT_EQ(b->LogDate, a->LogDate);
        EXPECT_EQ(b->MSender(), a->MSender());
        EXPECT_EQ(b->MSubject(), a->MSubject());
        EXPECT_EQ(b->Email(), a->Email());
        EXPECT_EQ(b->MsgID, a->MsgID);
        EXPECT_EQ(b->MBytes, a->MBytes);
        EXPECT_EQ(b->FilterAction, a->FilterAction);
        EXPECT_EQ(b->FilterTerm, a->FilterTerm);
        EXPECT_EQ(b->RFltID, a->RFltID);
        // The header lines come back from their own entry, because the object text left them out.
        EXPECT_EQ(b->MHeader()->Text(), a->MHeader()->Text());
    }
}

// A load takes each message's date from the file; one stored without a date (0 is not
// written) gets the time of the load, as every new item does, and so does an item made after.
TEST_F(MailLogFile, MessagesWithoutADateReadBackWithTheTimeOfTheLoad)
{
    TqbMailLogCollection log;
    // A date of 0 is not written, so this item has no date in the file.
    addMessage(log, "home", 1)->MDate = 0;
    addMessage(log, "home", 2);
    TqbMailLogFiler filer;
    filer.Attach(&log);
    ASSERT_TRUE(filer.AppendToFile(fileName, nullptr, DefaultRaise)) << XError.GetMessage();

    // Both the full load and the load of entry 1 alone must give the undated item the time of the
    // load.
    for (const TXEntrySelection& selection : {AllEntries, TXEntrySelection{1}}) {
        TqbMailLogCollection back;
        const TDateTime before = NowDateTime();
        ASSERT_TRUE(load(fileName, back, selection)) << XError.GetMessage();
        const TDateTime after = NowDateTime();
        ASSERT_EQ(back.Count(), 2);
        EXPECT_GE(back.GetItem(0)->MDate, before);
        EXPECT_LE(back.GetItem(0)->MDate, after);
        EXPECT_EQ(back.GetItem(1)->MDate, log.GetItem(1)->MDate);
        // A fresh item added after the load also gets the current time.
        const TDateTime made = back.Add()->MDate;
        EXPECT_GE(made, before);
        EXPECT_LE(made, NowDateTime());
    }
}

TEST_F(MailLogFile, RecordsHoldTheHeaderLinesInTheirOwnEntry)
{
    TqbMailLogCollection log;
    addMessage(log, "home", 1);
    TqbMailLogFiler filer;
    filer.Attach(&log);
    ASSERT_TRUE(filer.AppendToFile(fileName, nullptr, DefaultRaise));

    // A raw container opened from the filer lets the test inspect the file's layout directly.
    std::unique_ptr<TXRStream> c = filer.NewContainer();
    ASSERT_TRUE(c->OpenFile(xrmRead, fileName, 0, nullptr, DefaultRaise));
    EXPECT_EQ(c->Header(), DataFileHeader("Message Log"));
    const TXRGroupObject* g = c->Groups().FindByName("Message Log");
    ASSERT_NE(g, nullptr);
    // The one appended message is the group's only record.
    ASSERT_EQ(g->Records.Count(), 1);  // no header record
    EXPECT_EQ(g->Records.Record(0)->Body.Kind, 2002u);
    // The record has three entries: the account at 0, the object text at 1 and the header lines at
    // 2.
    EXPECT_EQ(g->Records.Record(0)->Count(), 3);
    std::string account, object, header;
    ASSERT_TRUE(c->ReadEntryString("Message Log", 0, 0, account, nullptr, DefaultRaise));
    ASSERT_TRUE(c->ReadEntryString("Message Log", 0, 1, object, nullptr, DefaultRaise));
    ASSERT_TRUE(c->ReadEntryString("Message Log", 0, 2, header, nullptr, DefaultRaise));
    EXPECT_EQ(account, "home");
    EXPECT_NE(object.find("ObjClassName = 'TqbMailLogItem'"), std::string::npos);
    // The object text leaves out MHeader, because those lines are written to entry 2.
    EXPECT_EQ(object.find("MHeader"), std::string::npos);
    EXPECT_EQ(header, log.GetItem(0)->MHeader()->Text());
    c->Close();
}

TEST_F(MailLogFile, SelectionAndAccountFilter)
{
    TqbMailLogCollection log;
    addMessage(log, "home", 1);
    addMessage(log, "work", 2);
    // "HOME" differs only in case from "home". The filter on "home" below returns two items, and
    // the second one is this item.
    addMessage(log, "HOME", 3);
    TqbMailLogFiler filer;
    filer.Attach(&log);
    ASSERT_TRUE(filer.AppendToFile(fileName, nullptr, DefaultRaise));

    TqbMailLogCollection noHeaders;
    // Reading only entry 1 leaves MHeader empty but keeps the fields of the object text, such as
    // MsgID.
    ASSERT_TRUE(load(fileName, noHeaders, TXEntrySelection{1}));
    ASSERT_EQ(noHeaders.Count(), 3);
    EXPECT_EQ(noHeaders.GetItem(0)->MHeader()->Count(), 0);
    EXPECT_EQ(noHeaders.GetItem(0)->MsgID, log.GetItem(0)->MsgID);

    TqbMailLogCollection home;
    ASSERT_TRUE(load(fileName, home, AllEntries, {"home"}));
    ASSERT_EQ(home.Count(), 2);
    // 1003 is 1000 + n for n = 3, the "HOME" message.
    EXPECT_EQ(home.GetItem(1)->MBytes, 1003);
    EXPECT_EQ(home.GetItem(1)->MHeader()->Text(), log.GetItem(2)->MHeader()->Text());
}

TEST_F(MailLogFile, FilterBaseOfferedAsMessageLogIsRefused)
{
    TqbFilters filters;
    filters.PrebuiltFiltersFolder = root.Path();
    const std::string filterFile = root.Path() + "Filters.ini";
    // The filter base written here is a file of another kind, offered below as a message log.
    ASSERT_TRUE(filters.SaveFilterBase(filterFile, nullptr));
    TqbMailLogCollection log;
    EXPECT_FALSE(load(filterFile, log, AllEntries));
    EXPECT_EQ(XError.GetCode(), 12);
    // Nor is a message log appended to a file of another kind.
    addMessage(log, "home", 1);
    TqbMailLogFiler filer;
    filer.Attach(&log);
    // The size before the append shows that a refused append leaves the file untouched.
    const auto before = std::filesystem::file_size(filterFile);
    EXPECT_FALSE(filer.AppendToFile(filterFile, nullptr, DefaultRaise));
    EXPECT_EQ(std::filesystem::file_size(filterFile), before);
}

namespace {

// Header lines that compress badly, so that a few thousand messages make a file of several
// slices.
std::string noisyLine(int n)
{
    std::string s = "X-Noise: ";
    // The seed is spread per n, so each message gets a different line.
    uint32_t x = 2654435761u * static_cast<uint32_t>(n + 1);
    for (int i = 0; i < 900; ++i) {
        // A linear congruential step gives the next pseudo-random value.
        x = x * 1103515245u + 12345u;
        // The top byte modulo 94, added to '!', gives a printable ASCII character from '!' to '~'.
        s += static_cast<char>('!' + (x >> 24) % 94);
    }
    return s;
}

}  // namespace

// A log larger than the slices a load reads at a time: every message reads back as written
// (the index lets go of each record as the load reads it), and saving what was read writes
// the very bytes that saving the messages written does.
TEST_F(MailLogFile, ALogOfManySlicesReadsBackWholeAndSavesTheSameBytes)
{
    TqbMailLogCollection log;
    constexpr int kMessages = 4000;
    for (int n = 0; n < kMessages; ++n) {
        // Every n divisible by 3, such as 0, 3 and 6, goes to "work"; the rest go to "home".
        TqbMailLogItem* m = addMessage(log, n % 3 ? "home" : "work", n);
        // Two messages in every 500 take special headers: n % 500 == 7 has none at all, and n %
        // 500 == 8 has bytes above 0x7F, a blank line and a last line without a break.
        if (n % 500 == 7) m->MHeader()->Clear();  // no header lines at all
        else if (n % 500 == 8) m->MHeader()->SetText("Subject: \xE9t\xE9\r\n\r\nX-Empty:");
        else m->MHeader()->Add(noisyLine(n));
        // MFrom is set only on odd n and MReturnPath only on every fifth n, so the optional fields
        // vary between records.
        if (n % 2) m->SetMFrom("From " + std::to_string(n));
        if (n % 5 == 0) m->SetMReturnPath("<r" + std::to_string(n) + "@example.org>");
    }
    {
        TqbMailLogFiler filer;
        // Parts of 1500 give three appends: 0–1499, 1500–2999 and 3000–3999. std::min cuts the
        // last part at 4000.
        for (int from = 0; from < kMessages; from += 1500) {
            TqbMailLogCollection part;
            // The copies are made with Assign, so log keeps its items and each part can be dropped
            // after its append.
            for (int i = from; i < std::min(from + 1500, kMessages); ++i) part.Add()->Assign(log.GetItem(i));
            filer.Attach(&part);
            ASSERT_TRUE(filer.AppendToFile(fileName, nullptr, DefaultRaise)) << XError.GetMessage();
        }
    }
    // The file must span more than three slices for the load to cross slice boundaries.
    ASSERT_GT(std::filesystem::file_size(fileName), 3u * static_cast<uintmax_t>(TStreamView::kSlice));

    TqbMailLogCollection back;
    ASSERT_TRUE(load(fileName, back, AllEntries)) << XError.GetMessage();
    ASSERT_EQ(back.Count(), kMessages);
    for (int i = 0; i < kMessages; ++i) {
        SCOPED_TRACE(i);
        qbtest::ExpectSameStoredRecord(*log.GetItem(i), *back.GetItem(i));
        // Stopping at the first mismatch avoids thousands of repeated failures.
        if (HasFailure()) break;
    }

    const std::string written = root.Path() + "written.log", read = root.Path() + "read.log";
    // Both collections are written fresh with SaveToFile, not appended, so the two files can be
    // compared byte for byte.
    for (auto [items, name] : {std::pair{&log, written}, std::pair{&back, read}}) {
        TqbMailLogFiler filer;
        filer.Attach(items);
        ASSERT_TRUE(filer.SaveToFile(name, nullptr, DefaultRaise)) << XError.GetMessage();
    }
    // Testing == inside EXPECT_TRUE keeps a failure from printing both large files.
    EXPECT_TRUE(qbtest::ReadFile(written) == qbtest::ReadFile(read));
}
