// Update groups: matching items by name, marking, deleting what the text no longer names,
// collecting and applying downloaded files, and texts whose group element is missing or cut
// short.
#include <gtest/gtest.h>

#include "TagTextTestUtil.h"
#include "foundation/XErrors.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagCgi.h"
#include "foundation/XTagHelpers.h"
#include "foundation/XTagUpdate.h"

using namespace tagtest;

namespace {

// Adds a Title, written and read beside the update fields the base item keeps.
class TUpTestItem : public TXUpdateItem {
    QB_DECLARE_CLASS(TUpTestItem)
public:
    std::string Title;
};
QB_IMPLEMENT_CLASS(TUpTestItem, TXUpdateItem)

class TUpTestGroup : public TXUpdateTagFilerGroup {
    QB_DECLARE_CLASS(TUpTestGroup)
public:
    TUpTestGroup() { ItemTag = "item"; }
    bool GetItemText(TObject* item, bool raise, std::string& text) override
    {
        text = MakeTagText("title", static_cast<TUpTestItem*>(item)->Title, false);
        std::string rest;
        if (!TXUpdateTagFilerGroup::GetItemText(item, raise, rest)) return false;
        // The base text follows on a new line; the save test expects the title line, then the
        // update line.
        text += CRLF + rest;
        return true;
    }
    TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress, bool raise) override
    {
        if (auto* t = dynamic_cast<TUpTestItem*>(item)) t->Title = ReadTagText("title", text, 1);
        return TXUpdateTagFilerGroup::ReadItemText(item, text, progress, raise);
    }
};
QB_IMPLEMENT_CLASS(TUpTestGroup, TXUpdateTagFilerGroup)

struct TUpData : public TObject {
    // The collection's item class is TUpTestItem, which Add relies on when it casts the new item.
    TXCollection Items{nullptr, TUpTestItem::StaticClass()};
    TXServerCollection Servers;
};

class TUpFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TUpFiler)
public:
    // Groups are added items first, then servers, and the saved text lists them in that order.
    void Attach(TObject* data) override
    {
        TXTagFiler::Attach(data);
        auto* d = static_cast<TUpData*>(data);
        Groups.AddGroup<TUpTestGroup>(this, "items", nullptr, &d->Items);
        Groups.AddGroup<TXServerTagFilerGroup>(this, "servers", nullptr, &d->Servers);
    }
};
QB_IMPLEMENT_CLASS(TUpFiler, TXTagFiler)

std::string ItemElement(const std::string& name, const std::string& title, uint64_t update)
{
    // The title is put in as given, not escaped.
    return "<item name=\"" + name + "\"><title>" + title + "</title><update>" + std::to_string(update) +
           "</update></item>";
}

class XTagUpdateTest : public ::testing::Test {
protected:
    TUpTestItem* Add(const std::string& name, uint32_t update, const std::string& title = "old")
    {
        auto* item = static_cast<TUpTestItem*>(data.Items.Add());
        item->Name = name;
        // Both numbers are set equal, so a new item has no pending change.
        item->Update = item->NewUpdate = update;
        item->Title = title;
        return item;
    }
    TUpTestItem* Item(int i) { return data.Items.ItemsAs<TUpTestItem>(i); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < data.Items.Count(); ++i) names.push_back(Item(i)->Name);
        return names;
    }
    bool Update(const std::string& text)
    {
        // Update mode is set before each load; tests that call filer directly leave the mode as it
        // was.
        filer.Mode = flmUpdate;
        return filer.LoadFromString(text, nullptr, false);
    }
    void SetUp() override { filer.Attach(&data); }

    TUpData data;
    TUpFiler filer;
};

// alpha is absent from the text and is deleted. BETA matches beta without regard to case, and the
// stored name stays "beta". gamma is new, so its Update is 0 and its NewUpdate is 1. Both get
// UpdateNeeded because the offered number exceeds Update.
TEST_F(XTagUpdateTest, AlphaBetaGamma)
{
    Add("alpha", 1);
    Add("beta", 1);
    const std::string betaText = ItemElement("BETA", "new", 2);
    ASSERT_TRUE(Update("<items>" + betaText + ItemElement("gamma", "g", 1) + "</items>")) << XError.GetMessage();
    ASSERT_EQ(Names(), (std::vector<std::string>{"beta", "gamma"}));
    TUpTestItem* beta = Item(0);
    EXPECT_EQ(beta->Update, 1u);
    EXPECT_EQ(beta->NewUpdate, 2u);
    EXPECT_EQ(beta->Title, "old");  // read only when applied
    EXPECT_EQ(beta->PendingText, "<title>new</title><update>2</update>");
    EXPECT_EQ(beta->Value, UpdateNamed | UpdateNeeded);
    TUpTestItem* gamma = Item(1);
    EXPECT_EQ(gamma->Update, 0u);
    EXPECT_EQ(gamma->NewUpdate, 1u);
    EXPECT_EQ(gamma->Value, UpdateNamed | UpdateNeeded);
}

// same (5 offered, 5 held) and older (4 offered, 5 held) get no UpdateNeeded. For same, the
// earlier UpdateFilesDone mark goes while bit 1 stays. dup is offered 2, then 3 under "Dup"; both
// elements reach the one item, so the last number wins.
TEST_F(XTagUpdateTest, MarksFollowTheOfferedNumber)
{
    Add("same", 5);
    Add("older", 5);
    Add("dup", 1);
    Item(0)->Value = UpdateFilesDone | 1;
    const std::string text = "<items>" + ItemElement("same", "s", 5) + ItemElement("older", "o", 4) +
                             ItemElement("dup", "d", 2) + ItemElement("Dup", "d", 3) + "</items>";
    ASSERT_TRUE(Update(text));
    ASSERT_EQ(Names(), (std::vector<std::string>{"same", "older", "dup"}));
    EXPECT_EQ(Item(0)->Value, UpdateNamed | 1u);  // marks cleared, other bits kept
    EXPECT_EQ(Item(1)->Value, UpdateNamed);
    EXPECT_EQ(Item(2)->NewUpdate, 3u);  // the second element of a name updates the same item
    EXPECT_EQ(Item(2)->Value, UpdateNamed | UpdateNeeded);
}

TEST_F(XTagUpdateTest, UpdateNumbersAreReadIn64BitsAndKeptIn32)
{
    const struct {
        const char* Text;
        uint32_t Value;
    } cases[] = {{"7", 7}, {"4294967297", 1}, {"18446744073709551616", 0}, {"x", 0}, {"-1", 0xFFFFFFFFu}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReadUpdateNumber(std::string("<update>") + c.Text + "</update>"), c.Value) << c.Text;
    }
    EXPECT_EQ(ReadUpdateNumber("no element"), 0u);
}

TEST_F(XTagUpdateTest, MissingOrCutGroupLeavesItemsAndMarks)
{
    Add("alpha", 1)->Value = UpdateNeeded | UpdateNamed;
    FillServers(data.Servers, {{"s", "d"}});
    const std::string full = "<items>" + ItemElement("beta", "b", 1) + "</items>";
    // No items element, or one whose close tag is missing, leaves the items, their marks and the
    // servers as they were.
    const std::string cases[] = {"", "<other>x</other>", full.substr(0, full.size() - 8),
                                 "<items>" + ItemElement("beta", "b", 1)};
    for (const auto& text : cases) {
        ASSERT_TRUE(Update(text)) << text;
        EXPECT_EQ(Names(), std::vector<std::string>{"alpha"}) << text;
        EXPECT_EQ(Item(0)->Value, UpdateNeeded | UpdateNamed) << text;
        EXPECT_EQ(ServerRows(data.Servers), (TServerRows{{"s", "d"}})) << text;
    }
    // A group element present but empty removes the items.
    ASSERT_TRUE(Update("<items></items><servers>\r\n</servers>"));
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(data.Servers.Count(), 0);
}

TEST_F(XTagUpdateTest, DeletesManyUnnamedItemsKeepingOrder)
{
    std::string text = "<items>";
    // Every third name of 2000 is kept: 0, 3 and so on up to 1998, which makes 667 items, still in
    // their first order.
    for (int i = 0; i < 2000; ++i) {
        Add("n" + std::to_string(i), 1);
        if (i % 3 == 0) text += ItemElement("n" + std::to_string(i), "t", 1);
    }
    text += "</items>";
    ASSERT_TRUE(Update(text));
    ASSERT_EQ(data.Items.Count(), 667);
    for (int i = 0; i < data.Items.Count(); ++i) EXPECT_EQ(Item(i)->Name, "n" + std::to_string(i * 3));
}

TEST_F(XTagUpdateTest, WriteAndMergeReadTheUpdateNumber)
{
    Add("beta", 5, "t&t");
    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(text, Lines({"<items>", "<item name=\"beta\">", "<title>t&amp;t</title>", "<update>5</update>", "</item>",
                           "",
                           "</items>", "<servers>", "", "</servers>"}));
    TUpData back;
    TUpFiler reader;
    reader.Attach(&back);
    // A merge, unlike an update, reads the title and the number straight away: Update and
    // NewUpdate both become 5.
    ASSERT_TRUE(reader.MergeFromString(text, nullptr, false));
    auto* item = back.Items.ItemsAs<TUpTestItem>(0);
    EXPECT_EQ(item->Title, "t&t");
    EXPECT_EQ(item->Update, 5u);
    EXPECT_EQ(item->NewUpdate, 5u);
}

TEST_F(XTagUpdateTest, ApplyItemFilesWithAFileNotDone)
{
    TUpTestItem* item = Add("a", 1);
    ASSERT_TRUE(Update("<items>" + ItemElement("a", "new", 2) + "</items>"));
    item->Files.Add("http://x/1", "")->Done = true;
    item->Files.Add("http://x/2", "");
    TUpTestGroup* group = static_cast<TUpTestGroup*>(filer.Groups.Group(0));
    XError.Clear();
    // With the second file not done, the apply fails with xeRead. Update and Title stay, and both
    // UpdateNeeded and UpdateFilesDone end up clear. With raise set, the same call throws EXError.
    EXPECT_FALSE(group->ApplyItemFiles(item, false));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_EQ(item->Update, 1u);
    EXPECT_EQ(item->Title, "old");
    EXPECT_FALSE(item->HasState(UpdateNeeded));
    EXPECT_FALSE(item->HasState(UpdateFilesDone));
    EXPECT_THROW(group->ApplyItemFiles(item, true), EXError);

    static_cast<TXDownloadFile*>(item->Files.Items(1))->Done = true;
    // Once every file is done, the pending text is read: Update takes NewUpdate (2), the title
    // becomes "new", and UpdateFilesDone is set.
    EXPECT_TRUE(group->ApplyItemFiles(item, false));
    EXPECT_EQ(item->Update, 2u);
    EXPECT_EQ(item->Title, "new");
    EXPECT_TRUE(item->HasState(UpdateFilesDone));
    TXServerItem notAnUpdateItem;
    // An item that is not an update item is refused.
    EXPECT_FALSE(group->ApplyItemFiles(&notAnUpdateItem, false));
}

TEST_F(XTagUpdateTest, ApplyUpdateFilesStopsAtTheSecondOfThree)
{
    for (const char* n : {"a", "b", "c"}) Add(n, 1);
    std::string text = "<items>";
    for (const char* n : {"a", "b", "c"}) text += ItemElement(n, std::string("new ") + n, 2);
    ASSERT_TRUE(Update(text + "</items>"));
    // The update emptied the items' file lists; the files each pending update needs:
    for (const char* n : {"a", "b", "c"}) Item(n[0] - 'a')->Files.Add(std::string("http://x/") + n, "");

    TXDownloadFiles wanted;
    // CollectUpdateFiles gathers each pending item's files in item order, so c's file comes third.
    ASSERT_TRUE(filer.CollectUpdateFiles(wanted, false));
    ASSERT_EQ(wanted.Count(), 3);
    EXPECT_EQ(wanted.GetItem(2)->URL, "http://x/c");

    TXDownloadFiles downloaded;
    for (const char* n : {"a", "c"}) {
        TXDownloadFile* f = downloaded.Add(std::string("http://x/") + n, "");
        f->Data.WriteString(std::string("bytes of ") + n);
        f->Size = 10;
        f->Done = true;
    }
    // Items are applied in order. a finds its download and is applied, with the bytes placed in
    // its own file entry. b has no download, so the call fails with xeRead and b loses
    // UpdateNeeded. c is never reached: it keeps its old number, title and mark, although its file
    // was downloaded.
    EXPECT_FALSE(filer.ApplyUpdateFiles(downloaded, false));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_EQ(Item(0)->Update, 2u);
    EXPECT_EQ(Item(0)->Title, "new a");
    EXPECT_EQ(Item(0)->Files.GetItem(0)->Data.DataString(), "bytes of a");
    EXPECT_EQ(Item(1)->Update, 1u);
    EXPECT_FALSE(Item(1)->HasState(UpdateNeeded));
    EXPECT_EQ(Item(2)->Update, 1u);
    EXPECT_EQ(Item(2)->Title, "old");
    EXPECT_TRUE(Item(2)->HasState(UpdateNeeded));
    EXPECT_FALSE(Item(2)->Files.GetItem(0)->Done);
}

TEST_F(XTagUpdateTest, ItemsWithoutFilesAreLeftForLater)
{
    Add("a", 1);
    ASSERT_TRUE(Update("<items>" + ItemElement("a", "new", 2) + "</items>"));
    TXDownloadFiles none;
    // An item with no files is not applied and stays pending, and the call still returns true.
    ASSERT_TRUE(filer.ApplyUpdateFiles(none, false));
    EXPECT_EQ(Item(0)->Update, 1u);
    EXPECT_TRUE(Item(0)->HasState(UpdateNeeded));
}

TEST_F(XTagUpdateTest, UpdateCycleThroughServerAnswers)
{
    Add("a", 1);
    Add("b", 1);
    const std::string answer = Answer("1", "0", "<items>" + ItemElement("a", "new", 2) + "</items>");
    // The answer's items go through update mode. b, which the payload does not name, is deleted.
    ASSERT_TRUE(LoadCgiAnswer(filer, answer, flmUpdate)) << XError.GetMessage();
    // The filer's own mode is back to flmReplace, the mode it held before the call.
    EXPECT_EQ(filer.Mode, flmReplace);
    ASSERT_EQ(Names(), std::vector<std::string>{"a"});
    Item(0)->Files.Add("http://x/a.jpg", "");

    TXDownloadFiles wanted;
    ASSERT_TRUE(filer.CollectUpdateFiles(wanted, false));
    ASSERT_EQ(wanted.Count(), 1);
    wanted.GetItem(0)->Data.WriteString("jpeg");
    wanted.GetItem(0)->Done = true;
    ASSERT_TRUE(filer.ApplyUpdateFiles(wanted, false));
    EXPECT_EQ(Item(0)->Update, 2u);
    EXPECT_EQ(Item(0)->Title, "new");
    EXPECT_EQ(Item(0)->Files.GetItem(0)->Data.DataString(), "jpeg");

    // The same answer again offers nothing new; a cut-off one changes nothing.
    ASSERT_TRUE(LoadCgiAnswer(filer, answer, flmUpdate));
    TXDownloadFiles none;
    ASSERT_TRUE(filer.CollectUpdateFiles(none, false));
    EXPECT_EQ(none.Count(), 0);
    Item(0)->Value |= UpdateNeeded;
    // A cut answer fails, and the deletion and marking of the update are not applied: a stays, and
    // so does the mark set by hand.
    EXPECT_FALSE(LoadCgiAnswer(filer, answer.substr(0, answer.size() - 14), flmUpdate));
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    EXPECT_TRUE(Item(0)->HasState(UpdateNeeded));
}

TEST(XDownloadFilesTest, ListOperationsAndCopies)
{
    TXDownloadFiles files;
    // An empty list counts as having all sizes known. A file with a URL but no size makes it
    // false. An entry with an empty URL is not counted.
    EXPECT_TRUE(files.AllSizesKnown());
    EXPECT_EQ(files.GetCurrentSize(), 0);
    TXDownloadFile* a = files.Add("http://x/A", "a.bin");
    files.Add("", "");
    EXPECT_FALSE(files.AllSizesKnown());
    a->Size = 3;
    a->Data.WriteString("abc");
    EXPECT_TRUE(files.AllSizesKnown());  // the file without a URL does not count
    EXPECT_EQ(files.GetCurrentSize(), 3);
    // Current 2 is past the two entries, so the current size reads 0.
    files.Current = 2;
    EXPECT_EQ(files.GetCurrentSize(), 0);
    EXPECT_EQ(files.FindByURL("http://x/A"), a);
    // The URL lookup is case-sensitive.
    EXPECT_EQ(files.FindByURL("http://x/a"), nullptr);

    TUpTestItem item;
    item.Files.Add("old", "");
    TUpTestItem source;
    source.Update = 4;
    source.NewUpdate = 5;
    source.PendingText = "p";
    source.Files.AddFrom(&files);
    // Assign copies both update numbers and PendingText. It replaces the file list with new
    // entries carrying the data and file name: the "old" entry is gone and the pointers differ
    // from the source's.
    item.Assign(&source);
    EXPECT_EQ(item.Update, 4u);
    EXPECT_EQ(item.NewUpdate, 5u);
    EXPECT_EQ(item.PendingText, "p");
    ASSERT_EQ(item.Files.Count(), 2);
    EXPECT_EQ(item.Files.GetItem(0)->Data.DataString(), "abc");
    EXPECT_EQ(item.Files.GetItem(0)->FileName, "a.bin");
    EXPECT_NE(item.Files.GetItem(0), a);
}

}  // namespace
