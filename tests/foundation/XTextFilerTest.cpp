// The text flavour of the filer: groups written as text, stream operations through a
// string, and the load modes.
#include <gtest/gtest.h>

#include "FilerTestData.h"
#include "foundation/XErrors.h"
#include "foundation/XFilerIO.h"
#include "foundation/XTextFiler.h"

using namespace filertest;

namespace {

using Strings = std::vector<std::string>;

// A line format: "H:<title>" for the header, "I:<subject>" per item.
class TLineGroup : public TXTextFilerGroup {
    QB_DECLARE_CLASS(TLineGroup)
public:
    // HeaderObject is the header given to AddGroup in TLineFiler::Attach, which is why the cast to
    // TFtHeader holds.
    bool WriteHeaderText(std::string& text, TXProgressItem*, bool) override
    {
        text = "H:" + static_cast<TFtHeader*>(HeaderObject)->Title + "\n";
        return true;
    }
    bool WriteItemText(TObject* item, std::string& text, TXProgressItem*, bool raise) override
    {
        auto* m = static_cast<TFtMsg*>(item);
        // The subject "unwritable" sets xeWrite and returns false, which the save-failure test
        // uses to make a whole save fail.
        if (m->Subject == "unwritable") {
            XError.SetError(xeWrite, 0, "unwritable", raise);
            return false;
        }
        text = "I:" + m->Subject + "\n";
        return true;
    }
};
QB_IMPLEMENT_CLASS(TLineGroup, TXTextFilerGroup)

class TLineFiler : public TXTextFiler {
    QB_DECLARE_CLASS(TLineFiler)
public:
    void Attach(TObject* data) override
    {
        // The base Attach runs first so that Data is set before the group is added; this one group
        // becomes group 0 of Groups.
        TXTextFiler::Attach(data);
        auto* log = static_cast<TFtLog*>(data);
        Groups.AddGroup<TLineGroup>(this, "Lines", &log->Header, &log->Msgs);
    }
    // Reads "I:" lines as items; a line "X" fails the merge after the items before it.
    bool MergeFromString(const std::string& text, TXProgressItem*, bool raise) override
    {
        // Data is the object given to Attach, so this method works only on a filer attached to a
        // TFtLog.
        auto* log = static_cast<TFtLog*>(Data);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // A last line without a newline is still read, up to the end of the text.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(pos, end - pos);
            // After a trailing newline pos equals the text size, so the loop ends without reading
            // an empty extra line.
            pos = end + 1;
            // Items added from earlier lines are not removed here; the method sets xeRead and
            // returns false.
            if (line == "X") {
                XError.SetError(xeRead, 0, "bad line", raise);
                return false;
            }
            // rfind with position 0 is a prefix test, so "I:n1" adds the subject "n1".
            if (line.rfind("I:", 0) == 0) log->Add("", line.substr(2));
            if (line.rfind("H:", 0) == 0) log->Header.Title = line.substr(2);
        }
        // On success the error is cleared, so XError.GetCode() returns 0, as the mode test checks.
        XError.Clear();
        return true;
    }
};
QB_IMPLEMENT_CLASS(TLineFiler, TXTextFiler)

TEST(XTextFilerTest, SavesHeaderAndItemsOfEachGroup)
{
    TFtLog log;
    log.Header.Title = "T";
    log.Add("", "a");
    log.Add("", "b");
    TLineFiler filer;
    filer.Attach(&log);
    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    // With title "T" and subjects a and b, the header line comes first and then one line per item.
    EXPECT_EQ(text, "H:T\nI:a\nI:b\n");

    // With WriteParts at 0, WriteHeaderText is not used and only the item lines are written.
    filer.Groups.Group(0)->WriteParts = 0;  // no header part: only the items
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(text, "I:a\nI:b\n");

    TMemoryStream out;
    out.WriteString("prefix:");
    // The stream save appends at the stream's position, after the "prefix:" already written.
    ASSERT_TRUE(filer.SaveToStream(out, nullptr, false));
    EXPECT_EQ(out.DataString(), "prefix:I:a\nI:b\n");
}

TEST(XTextFilerTest, AnItemThatCannotBeWrittenFailsTheSaveWithCode14)
{
    TFtLog log;
    log.Add("", "a");
    log.Add("", "unwritable");
    TLineFiler filer;
    filer.Attach(&log);
    std::string text;
    // Item "a" writes fine, but the "unwritable" item after it makes the whole save fail with the
    // xeWrite code.
    EXPECT_FALSE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeWrite);
    TMemoryStream out;
    EXPECT_FALSE(filer.SaveToStream(out, nullptr, false));
    // Nothing reaches the stream when an item fails, not even the item written before it.
    EXPECT_EQ(out.Size(), 0);
}

TEST(XTextFilerTest, StreamLoadsReadTheWholeStreamByMode)
{
    const struct {
        const char* name;
        uint8_t mode;
        const char* text;
        bool ok;
        Strings subjects;
    } cases[] = {
        {"replace", flmReplace, "I:n1\nI:n2\n", true, {"n1", "n2"}},
        {"merge", flmMerge, "I:n1\n", true, {"old", "n1"}},
        {"replace, failing text", flmReplace, "I:n1\nX\n", false, {"old"}},
        {"update is not implemented", flmUpdate, "I:n1\n", false, {"old"}},
        {"unknown mode", 7, "I:n1\n", false, {"old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFtLog log;
        log.Add("", "old");
        TLineFiler filer;
        filer.Attach(&log);
        // Mode is set after Attach and chooses how LoadFromStream and LoadFromString treat the
        // log's existing items.
        filer.Mode = c.mode;
        TMemoryStream in(c.text);
        // Reading from position 3 would skip "I:n", so the expected subjects show that the load
        // starts at the stream's beginning.
        in.SetPosition(3);  // the whole stream is read whatever its position
        EXPECT_EQ(filer.LoadFromStream(in, nullptr, false), c.ok);
        // Merge keeps "old" and appends after it, replace drops it, and every failing case leaves
        // the log with only "old".
        EXPECT_EQ(log.Subjects(), c.subjects);
        // Every failing case expects xeRead, including the update mode and the unknown mode 7.
        EXPECT_EQ(XError.GetCode(), c.ok ? 0 : xeRead);

        TFtLog again;
        again.Add("", "old");
        TLineFiler byString;
        byString.Attach(&again);
        byString.Mode = c.mode;
        // The same case goes through the string load with a fresh log, which must give the same
        // result and subjects.
        EXPECT_EQ(byString.LoadFromString(c.text, nullptr, false), c.ok);
        EXPECT_EQ(again.Subjects(), c.subjects);
    }
}

}  // namespace
