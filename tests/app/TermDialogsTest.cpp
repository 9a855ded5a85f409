// Term import and export through the file dialogs: what the user is told, what the list
// holds after a cancel or a failure, and the plain Qt dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TempRoot.h"
#include "app/qbTermDialogs.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbWordList.h"
#include "support/Screens.h"
#include "support/TestServers.h"

namespace {

using qbtest::ReadFile;
using qbtest::WriteFile;

// Answers each dialog with the next file name (nullopt: cancel) and records the filters.
class TFakeDialogs : public IqbTermFileDialogs {
public:
    bool ExecuteOpen(const std::string& filter, std::string& fileName) override { return answer(filter, fileName); }
    bool ExecuteSave(const std::string& filter, std::string& fileName) override { return answer(filter, fileName); }
    std::optional<std::string> next;
    // One entry per dialog shown, in order, so tests can read the filter each import or export
    // offered.
    std::vector<std::string> filters;

private:
    bool answer(const std::string& filter, std::string& fileName)
    {
        filters.push_back(filter);
        if (!next) return false;
        fileName = *next;
        return true;
    }
};

// One message the user was shown, as the message dialog handler receives it.
struct TShown {
    std::string text, caption;
    int32_t icon;
};

class TermDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // Loads the built-in English language so that captions and filters compare against English
        // text.
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
    }
    void TearDown() override { Lg.Clear(); }
    std::string Path(const std::string& name) const { return root.Path() + name; }

    qbtest::TempRoot root;
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TFakeDialogs dialogs;
    // Declared after dialogs, so the scope refers to a live object and, being destroyed first,
    // ends before it.
    TqbTermFileDialogsScope scope{dialogs};
    std::vector<TShown> shown;
    // Records every message and answers OK, so no test stops at a dialog.
    TXMessageDialogScope messages{[this](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                         const TXMsgBoxButtons&) {
        shown.push_back({text, caption, icon});
        return mrOk;
    }};
};

TEST_F(TermDialogs, AddressListsAreToldFirstAndOfferCommaSeparatedFiles)
{
    TStringList list;
    list.Add("old");
    // With next unset the dialog reports a cancel, and the import returns false.
    EXPECT_FALSE(ImportTerms(true, list));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, miInformation);
    EXPECT_EQ(shown[0].caption, "Import Terms");
    // The list is emptied even though the user cancelled.
    EXPECT_EQ(list.Count(), 0) << "a cancel leaves the list empty";
    ASSERT_EQ(dialogs.filters.size(), 1u);
    // Each filter is a description and its pattern, joined by '|', and the pairs are joined by '|'
    // as well.
    EXPECT_EQ(dialogs.filters[0],
              "Comma-separated values (*.csv)|*.csv|Text files (*.txt)|*.txt|Word lists (*.qwl)|*.qwl");

    shown.clear();
    EXPECT_FALSE(ImportTerms(false, list));
    EXPECT_TRUE(shown.empty()) << "term lists are not told anything";
    // A term import offers no CSV and shows nothing before the dialog.
    EXPECT_EQ(dialogs.filters[1], "Text files (*.txt)|*.txt|Word lists (*.qwl)|*.qwl");
}

TEST_F(TermDialogs, ImportReadsTheChosenFileByItsKind)
{
    TKvXSkinTWordList words;
    words.SetName("qwl");
    words.WordList()->AddStrings({"beta", "alpha"});
    TMemoryStream stream;
    ASSERT_TRUE(words.SaveToStream(stream, false));
    // The upper-case ".QWL" is still read as a word list.
    WriteFile(Path("Terms.QWL"), stream.DataString());
    WriteFile(Path("people.csv"), "Ann, <ann@example.org>\r\nno address here\r\nbob@example.org\r\n");

    TStringList sorted;
    sorted.SetDuplicates(TDuplicates::dupIgnore);
    sorted.SetSorted(true);
    dialogs.next = Path("Terms.QWL");
    ASSERT_TRUE(ImportTerms(false, sorted));
    EXPECT_EQ(sorted.ToVector(), (std::vector<std::string>{"alpha", "beta"}));

    dialogs.next = Path("people.csv");
    // The second import replaces the first's terms; the line without an address is dropped.
    ASSERT_TRUE(ImportTerms(true, sorted));
    EXPECT_EQ(sorted.ToVector(), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
}

TEST_F(TermDialogs, AFileThatCannotBeReadWarnsAndLeavesTheListEmpty)
{
    // A word list cut off inside its string list cannot be read.
    WriteFile(Path("broken.qwl"), "object qwl: TKvXSkinTWordList\n  WordList.Strings = (\n");
    for (const std::string name : {"broken.qwl", "missing.txt"}) {
        shown.clear();
        TStringList list;
        list.Add("old");
        dialogs.next = Path(name);
        EXPECT_FALSE(ImportTerms(false, list)) << name;
        EXPECT_EQ(list.Count(), 0) << name;
        ASSERT_EQ(shown.size(), 1u) << name;
        EXPECT_EQ(shown[0].icon, miWarning);
        // The warning names the full path of the file that failed.
        EXPECT_NE(shown[0].text.find(Path(name)), std::string::npos) << shown[0].text;
    }
}

TEST_F(TermDialogs, ExportWritesCrLfLinesAndAnEmptyListAsAnEmptyFile)
{
    TStringList list;
    list.AddStrings({"one", "two words"});
    dialogs.next = Path("out.txt");
    ASSERT_TRUE(ExportTerms(list));
    EXPECT_EQ(ReadFile(Path("out.txt")), "one\r\ntwo words\r\n");
    EXPECT_EQ(dialogs.filters.back(), "Text files (*.txt)|*.txt");

    TStringList empty;
    // next still holds out.txt, so the empty list overwrites it.
    ASSERT_TRUE(ExportTerms(empty));
    EXPECT_TRUE(std::filesystem::exists(Path("out.txt")));
    EXPECT_EQ(ReadFile(Path("out.txt")), "");

    dialogs.next.reset();
    // A cancelled export returns false and tells the user nothing.
    EXPECT_FALSE(ExportTerms(list)) << "cancelled";
    EXPECT_TRUE(shown.empty());
}

TEST_F(TermDialogs, ExportIntoAMissingFolderWarnsNamingTheFileAndLeavesNothing)
{
    TStringList list;
    list.Add("one");
    const std::string target = Path("no/such/folder/out.txt");
    dialogs.next = target;
    EXPECT_FALSE(ExportTerms(list));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, miWarning);
    EXPECT_NE(shown[0].text.find(target), std::string::npos) << shown[0].text;
    // The export creates no folder on the way to the file.
    EXPECT_FALSE(std::filesystem::exists(Path("no")));
}

// The plain dialogs: titled, filtered by Qt's name filters, the chosen file handed back.
TEST_F(TermDialogs, PlainDialogsShowTheFiltersAndHandBackTheFile)
{
    // With no dialogs set, ImportTerms and ExportTerms show real QFileDialogs, which the timer
    // finds as the active modal widget.
    SetTermFileDialogs(nullptr);
    WriteFile(Path("terms.txt"), "first\r\nsecond\r\n");
    QString title;
    QStringList filters;
    bool pictured = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        pictured = qbtest::SaveScreen(*dialog, "TermDialogs", "open");
        dialog->selectFile(FileNameToQString(Path("terms.txt")));
        // accept() is called through QDialog, where it is public; the virtual call still reaches
        // the file dialog's own accept.
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start(10);
    TStringList list;
    ASSERT_TRUE(ImportTerms(false, list));
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(title, "Open");
    // The '|'-joined filter string reaches Qt as one name filter per description.
    EXPECT_EQ(filters, (QStringList{"Text files (*.txt)", "Word lists (*.qwl)"}));
    EXPECT_TRUE(pictured);

    // Drops the previous handler so only the new one answers the next dialog.
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        title = dialog->windowTitle();
        dialog->selectFile(FileNameToQString(Path("saved")));
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start(10);
    ASSERT_TRUE(ExportTerms(list));
    EXPECT_EQ(title, "Save As");
    // "saved" is written as "saved.txt".
    EXPECT_EQ(ReadFile(Path("saved.txt")), "first\r\nsecond\r\n") << "the default extension is added";

    // Each dialog opens again in the folder of the file last chosen in it.
    std::filesystem::create_directories(Path("lists"));
    WriteFile(Path("lists/more.txt"), "third\r\n");
    QString opened;
    auto choose = [&](const std::string& file) {
        QObject::disconnect(&poll, nullptr, nullptr, nullptr);
        // file is captured by value because the handler runs after choose has returned.
        QObject::connect(&poll, &QTimer::timeout, [&, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            opened = dialog->directory().absolutePath();
            dialog->selectFile(FileNameToQString(file));
            static_cast<QDialog*>(dialog)->accept();
        });
        poll.start(10);
    };
    choose(Path("lists/more.txt"));
    ASSERT_TRUE(ImportTerms(false, list));
    choose(Path("lists/more.txt"));
    ASSERT_TRUE(ImportTerms(false, list));
    // The second open starts in the folder of the file the first one chose; absolutePath has no
    // trailing slash, hence the added "/".
    EXPECT_EQ(opened.toStdString() + "/", Path("lists/"));
    choose(Path("lists/saved2"));
    ASSERT_TRUE(ExportTerms(list));
    // The save dialog keeps its own folder, so it still opens where "saved" went, the test root.
    EXPECT_EQ(opened.toStdString() + "/", Path(""));
    choose(Path("saved3"));
    ASSERT_TRUE(ExportTerms(list));
    // After saving into lists, the next save opens there.
    EXPECT_EQ(opened.toStdString() + "/", Path("lists/"));
}

}  // namespace
