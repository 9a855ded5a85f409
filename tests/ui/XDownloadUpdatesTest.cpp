// Server queries that download updates: the answer marks the items whose offered number is
// newer, the files they name are fetched into memory from python's http.server and the
// items are applied only when all of it arrived; a file the server does not have leaves the
// items as they were and the result is not 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"
#include "foundation/XTagFiler.h"
#include "foundation/XTagHelpers.h"
#include "foundation/XTagUpdate.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"
#include "ui/XCgiDownloadDialog.h"
#include "ui/XProxySettings.h"

namespace {

// An item with a title; its update text names the file it needs in a "file" element.
class TDlUpdateItem : public TXUpdateItem {
    QB_DECLARE_CLASS(TDlUpdateItem)
public:
    std::string Title;
};
QB_IMPLEMENT_CLASS(TDlUpdateItem, TXUpdateItem)

class TDlUpdateGroup : public TXUpdateTagFilerGroup {
    QB_DECLARE_CLASS(TDlUpdateGroup)
public:
    TDlUpdateGroup() { ItemTag = "item"; }
    TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress, bool raise) override
    {
        if (auto* t = dynamic_cast<TDlUpdateItem*>(item)) t->Title = ReadTagText("title", text, 1);
        return TXUpdateTagFilerGroup::ReadItemText(item, text, progress, raise);
    }
    bool ReadItemUpdate(TObject* item, const std::string& text, bool raise) override
    {
        if (!TXUpdateTagFilerGroup::ReadItemUpdate(item, text, raise)) return false;
        auto* u = dynamic_cast<TXUpdateItem*>(item);
        if (u && u->HasState(UpdateNeeded)) u->Files.Add(ReadTagText("file", text, 1), "");
        return true;
    }
};
QB_IMPLEMENT_CLASS(TDlUpdateGroup, TXUpdateTagFilerGroup)

struct TDlUpdateData : public TObject {
    TXCollection Items{nullptr, TDlUpdateItem::StaticClass()};
};

class TDlUpdateFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TDlUpdateFiler)
public:
    void Attach(TObject* data) override
    {
        TXTagFiler::Attach(data);
        Groups.AddGroup<TDlUpdateGroup>(this, "items", nullptr, &static_cast<TDlUpdateData*>(data)->Items);
    }
};
QB_IMPLEMENT_CLASS(TDlUpdateFiler, TXTagFiler)

class DownloadUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server_.Start()) GTEST_SKIP() << server_.Error();
        CardModeActive = false;
        ReloadProxySettings();
        XError.Clear();
        for (const char* name : {"a", "b"}) {
            auto* item = static_cast<TDlUpdateItem*>(data_.Items.Add());
            item->Name = name;
            item->Update = item->NewUpdate = 1;
            item->Title = "old";
        }
        filer_.Attach(&data_);
        filer_.Mode = flmUpdate;
        dialog_.ShowDialog = false;
        dialog_.SilentError = true;
        dialog_.DownloadUpdates = true;
        dialog_.ReplyFiler = &filer_;
        dialog_.QueryPath = "/cgi/query";
        dialog_.QueryFields.Add("q=data");
        dialog_.Servers.Add()->Domain = "updates.test";
        dialog_.ConnectTo = {"www.updates.test:80:127.0.0.1:" + std::to_string(server_.Port())};
    }

    std::string ItemText(const std::string& name, const std::string& file)
    {
        return "<item name=\"" + name + "\"><title>new " + name + "</title><update>2</update><file>" +
               server_.Base() + "/" + file + "</file></item>";
    }
    void Offer(const std::string& fileA, const std::string& fileB)
    {
        server_.SetAnswer("query.data", "<cgi_status><code>1</code><format>0</format></cgi_status><cgi_data><items>" +
                                            ItemText("a", fileA) + ItemText("b", fileB) + "</items></cgi_data>");
    }
    TDlUpdateItem* Item(int i) { return data_.Items.ItemsAs<TDlUpdateItem>(i); }
    std::vector<std::string> Gets()
    {
        std::vector<std::string> paths;
        for (const auto& r : server_.Requests())
            if (r.Method == "GET") paths.push_back(r.Path);
        return paths;
    }

    qbtest::TempRoot root_;
    qbtest::THttpTestServer server_;
    TDlUpdateData data_;
    TDlUpdateFiler filer_;
    TXCgiDownloadDialog dialog_;
};

TEST_F(DownloadUpdatesTest, TheNamedFilesArriveInMemoryAndTheItemsAreApplied)
{
    server_.AddFile("a.jpg", "jpeg bytes of a");
    server_.AddFile("b.bin", std::string(70 * 1024, 'b'));
    Offer("a.jpg", "b.bin");
    dialog_.Download("", "/cgi/query", "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(Gets(), (std::vector<std::string>{"/a.jpg", "/b.bin"}));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Item(i)->Update, 2u);
        EXPECT_EQ(Item(i)->Title, i == 0 ? "new a" : "new b");
        EXPECT_TRUE(Item(i)->HasState(UpdateFilesDone));
        EXPECT_FALSE(Item(i)->HasState(UpdateNeeded));
    }
    EXPECT_EQ(Item(0)->Files.GetItem(0)->Data.DataString(), "jpeg bytes of a");
    EXPECT_EQ(Item(1)->Files.GetItem(0)->Data.DataString(), std::string(70 * 1024, 'b'));
    EXPECT_EQ(dialog_.Files.Count(), 0);  // handed over to the items

    // The same offer again: nothing newer, nothing fetched.
    dialog_.Download("", "/cgi/query", "");
    EXPECT_EQ(dialog_.DownloadResult, -1);
    EXPECT_EQ(Gets().size(), 2u);
}

TEST_F(DownloadUpdatesTest, AFileTheServerLacksStopsTheUpdateAtItsItem)
{
    // The items are applied in order up to the first whose files did not all arrive; it and
    // the items after it keep their old state, and the result is no success, so the caller
    // keeps its old date and the next query offers them again.
    server_.AddFile("b.bin", "bytes of b");
    Offer("missing.bin", "b.bin");
    dialog_.Download("", "/cgi/query", "");
    EXPECT_NE(dialog_.DownloadResult, 0);
    EXPECT_NE(dialog_.DownloadResult, -1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Item(i)->Update, 1u);
        EXPECT_EQ(Item(i)->Title, "old");
    }
    EXPECT_TRUE(Item(1)->HasState(UpdateNeeded));
    EXPECT_EQ(Gets(), std::vector<std::string>{"/b.bin"});  // the missing file was dropped at its size query
}

}  // namespace
