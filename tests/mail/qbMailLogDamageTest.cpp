// The message log after damage: a last next pointer torn by a power loss, a flipped byte in
// an old record, a broken chain, and a crafted file that would inflate beyond any bound.
// Logging must go on in every case, and a load keeps what it can read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "support/TempRoot.h"

namespace {

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

class MailLogDamage : public ::testing::Test {
protected:
    void SetUp() override
    {
        append({"one", "two", "three"});
        append({"four", "five"});
        bytes_ = readFile(fileName_);
        TKvQStream c;
        ASSERT_TRUE(c.OpenFile(xrmRead, fileName_, 0, nullptr, DefaultRaise));
        const TXRGroupObject* g = c.Groups().FindByName(qbMailLogGroup);
        ASSERT_NE(g, nullptr);
        for (int i = 0; i < g->Records.Count(); ++i) {
            records_.push_back(g->Records.Record(i)->Position);
            entries_.push_back(g->Records.Record(i)->EntryOffset(1));
        }
        ASSERT_EQ(records_.size(), 5u);
    }

    bool append(const std::vector<std::string>& subjects, TqbMailLogFiler* with = nullptr)
    {
        TqbMailLogCollection log;
        for (const std::string& s : subjects) {
            TqbMailLogItem* m = log.Add();
            m->SetAccount("home");
            m->SetMSubject(s);
            m->MHeader()->SetText("Subject: " + s + "\r\n");
        }
        TqbMailLogFiler own;
        TqbMailLogFiler& filer = with ? *with : own;
        filer.Attach(&log);
        return filer.AppendToFile(fileName_, nullptr, DefaultRaise);
    }

    // The subjects a load reads, and whether it succeeded.
    std::vector<std::string> subjects(bool& ok, const std::string& name = std::string())
    {
        TqbMailLogCollection log;
        TqbMailLogFiler filer;
        filer.Attach(&log);
        XError.Clear();
        ok = filer.LoadFromFile(name.empty() ? fileName_ : name, nullptr, DefaultRaise);
        std::vector<std::string> r;
        for (int i = 0; i < log.Count(); ++i) r.push_back(log.GetItem(i)->MSubject());
        return r;
    }

    qbtest::TempRoot root_;
    std::string fileName_ = root_.Path() + "quellbox.log";
    std::string bytes_;
    std::vector<uint64_t> records_, entries_;
};

using Subjects = std::vector<std::string>;

}  // namespace

TEST_F(MailLogDamage, ALastNextPointerTornByAPowerLossLoadsWithCode16AndTheNextAppendGoesOn)
{
    const size_t lastNext = static_cast<size_t>(records_[4]) - 16;
    const std::string tears[] = {
        bytes_.substr(0, lastNext) + "Kv\x05\x06" + bytes_.substr(lastNext + 4),              // tag half written
        bytes_.substr(0, lastNext + 8) + std::string(4, '\x7f') + bytes_.substr(lastNext + 12),  // offset half written
        bytes_.substr(0, lastNext) + "KvN" + std::string(13, '\x01'),                          // nothing after it
    };
    for (const std::string& torn : tears) {
        writeFile(fileName_, torn);
        bool ok = true;
        EXPECT_EQ(subjects(ok), (Subjects{"one", "two", "three", "four"}));
        EXPECT_FALSE(ok);
        EXPECT_EQ(XError.GetCode(), xeNoEndMarker);

        ASSERT_TRUE(append({"six"})) << XError.GetMessage();
        EXPECT_EQ(subjects(ok), (Subjects{"one", "two", "three", "four", "six"}));
        EXPECT_TRUE(ok) << XError.GetMessage();
    }
}

TEST_F(MailLogDamage, AFlippedByteInAnOldRecordDoesNotStopLogging)
{
    std::string damaged = bytes_;
    damaged[static_cast<size_t>(entries_[1]) + 4] ^= 0x20;  // inside the second message's object text
    writeFile(fileName_, damaged);
    ASSERT_TRUE(append({"six"})) << XError.GetMessage();
    bool ok = true;
    EXPECT_EQ(subjects(ok), (Subjects{"one", "three", "four", "five", "six"}));
    EXPECT_FALSE(ok) << "the damaged record is reported";
}

TEST_F(MailLogDamage, ABrokenChainIsKeptAsideAndANewLogStarted)
{
    std::string damaged = bytes_;
    damaged[static_cast<size_t>(records_[2]) - 16 + 10] ^= 0x01;  // the offset of a next pointer in the middle
    writeFile(fileName_, damaged);

    TqbMailLogFiler filer;
    XError.Clear();
    ASSERT_TRUE(append({"six"}, &filer));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
    const std::string aside = root_.Path() + "quellbox.damaged.log";
    EXPECT_EQ(filer.KeptAsideFile(), aside);
    EXPECT_NE(XError.GetMessage().find(aside), std::string::npos) << XError.GetMessage();
    EXPECT_EQ(readFile(aside), damaged);

    bool ok = false;
    EXPECT_EQ(subjects(ok), Subjects{"six"});
    EXPECT_TRUE(ok) << XError.GetMessage();
    ASSERT_TRUE(append({"seven"}));
    EXPECT_EQ(subjects(ok), (Subjects{"six", "seven"}));
    EXPECT_TRUE(filer.KeptAsideFile().size() > 0);
}

// A filer whose bound on what one load inflates is small enough to reach in a test.
class SmallBudgetFiler : public TqbMailLogFiler {
public:
    int64_t InflateBudget(int64_t) const override { return 1 << 20; }
};

TEST_F(MailLogDamage, ALoadStopsAtItsInflateBoundWithCode13AndKeepsWhatItRead)
{
    TqbMailLogCollection big;
    for (int i = 0; i < 8; ++i) {
        TqbMailLogItem* m = big.Add();
        m->SetMSubject("big " + std::to_string(i));
        m->MHeader()->SetText("X-Filler: " + std::string(300000, 'x') + "\r\n");
    }
    TqbMailLogFiler writer;
    writer.Attach(&big);
    const std::string name = root_.Path() + "big.log";
    ASSERT_TRUE(writer.SaveToFile(name, nullptr, DefaultRaise));
    EXPECT_LT(std::filesystem::file_size(name), 40000u) << "the header lines compress well";

    TqbMailLogCollection log;
    SmallBudgetFiler filer;
    filer.Attach(&log);
    XError.Clear();
    EXPECT_FALSE(filer.LoadFromFile(name, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeRead);
    // Three messages fit into 1 MiB; the fourth keeps no header lines, as one whose header
    // entry cannot be read; the fifth is not read.
    ASSERT_EQ(log.Count(), 4);
    EXPECT_EQ(log.GetItem(2)->MSubject(), "big 2");
    EXPECT_EQ(log.GetItem(2)->MHeader()->Text().size(), 300012u);
    EXPECT_EQ(log.GetItem(3)->MHeader()->Count(), 0);

    // The log's own bound is far above what runs write, and grows with the file.
    TqbMailLogFiler real;
    EXPECT_GE(real.InflateBudget(0), int64_t{256} << 20);
    EXPECT_GT(real.InflateBudget(int64_t{100} << 20), real.InflateBudget(0) + (int64_t{100} << 20));
}
