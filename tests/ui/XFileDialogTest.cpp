// The file choosers and the file-dialog components: the filter conversion table, the first
// filter for FilterIndex 0 and 1, settings handed to the chooser and the choice read back,
// Cancel, OnCanClose and OnIncludeItem.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/Screens.h"
#include "support/TempRoot.h"
#include "tests/ui/FileDialogAnswer.h"
#include "ui/KvXFileDialogs.h"
#include "ui/XFileDialog.h"

namespace {

// A filter string alternates label|mask fields; ConvertFilter turns each pair into one Qt name
// filter "label (masks)". The cases show that masks split on ';' are trimmed, a repeated mask is
// kept once, "*.*" becomes "*", a missing or empty mask becomes "(*)", an empty label leaves only
// the masks, and a label that already lists masks still gets them appended.
TEST(XFileDialog, FilterConversionTable)
{
    struct Case {
        const char* Filter;
        std::vector<const char*> Expected;
    };
    const Case cases[] = {
        {"", {}},
        {"Rich text files (*.rtf)|*.rtf", {"Rich text files (*.rtf)"}},
        {"Text|*.txt;*.log|All files|*.*", {"Text (*.txt *.log)", "All files (*)"}},
        {"Programs|*", {"Programs (*)"}},
        {"Pictures|*.bmp; *.jpg ;*.bmp", {"Pictures (*.bmp *.jpg)"}},
        {"No masks", {"No masks (*)"}},
        {"Odd|", {"Odd (*)"}},
        {"|*.txt", {"*.txt"}},
        {"Word lists (*.txt;*.csv)|*.txt;*.csv", {"Word lists (*.txt;*.csv) (*.txt *.csv)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        QStringList expected;
        for (const char* e : c.Expected) expected << e;
        EXPECT_EQ(ConvertFilter(c.Filter), expected);
    }
}

class XFileDialogRun : public testing::Test {
protected:
    // The temporary ofstream closes at the end of the statement, so the file exists with its byte
    // before the full path is returned.
    std::string Touch(const std::string& name)
    {
        std::ofstream(root_.Path() + name) << "x";
        return root_.Path() + name;
    }
    qbtest::TempRoot root_;
};

TEST_F(XFileDialogRun, SaveDialogTakesItsSettingsAndHandsBackTheChoice)
{
    TKvXSaveDialog save;
    save.SetCaption("Save the page");
    save.SetFilter("Text|*.txt|Rich text|*.rtf");
    // The index counts from 1, so 2 selects "Rich text"; after the user picks Text, GetFilterIndex
    // reports 1.
    save.SetFilterIndex(2);
    save.SetDefaultExt("rtf");
    save.SetInitialDir(root_.Path());
    save.SetFileName("page");
    save.SetOptions(ofOverwritePrompt | ofEnableSizing);
    // CommonDialog holds the settings as stored before any window opens.
    TOpenDialog* common = save.CommonDialog();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->Title, "Save the page");
    EXPECT_EQ(common->DefaultExt, "rtf");
    EXPECT_EQ(common->Options, ofOverwritePrompt | ofEnableSizing);

    bool checked = false;
    qbtest::AnswerNextFileDialog([&](QFileDialog& dialog) {
        checked = true;
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.windowTitle(), "Save the page");
        EXPECT_EQ(dialog.selectedNameFilter(), "Rich text (*.rtf)");
        EXPECT_EQ(dialog.defaultSuffix(), "rtf");
        // ofOverwritePrompt is set, so the Qt dialog keeps its overwrite confirmation.
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_TRUE(qbtest::SaveScreen(dialog, "XFileDialog", "Save"));
        dialog.selectNameFilter("Text (*.txt)");
        // The name has no extension and the Text filter is selected at accept, yet the result ends
        // in ".rtf", so DefaultExt wins over the chosen filter.
        dialog.selectFile(QString::fromStdString(root_.Path() + "chosen"));
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_TRUE(save.ExecuteSafe());
    EXPECT_TRUE(checked);
    EXPECT_EQ(save.GetFileName(), root_.Path() + "chosen.rtf");  // the default extension added
    EXPECT_EQ(save.GetFilterIndex(), 1);
    EXPECT_EQ(save.Files.ToVector(), std::vector<std::string>{root_.Path() + "chosen.rtf"});
    EXPECT_FALSE(save.Execute());  // no form of its own
}

TEST_F(XFileDialogRun, FilterIndexZeroAndOneChooseTheFirstEntryAndCancelAnswersFalse)
{
    // 0 and 1 both pick the first entry; 7, past the two entries, falls back to it as well.
    for (const int index : {0, 1, 7}) {
        SCOPED_TRACE(index);
        TKvXSaveDialog save;
        save.SetFilter("Text|*.txt|All|*.*");
        save.SetFilterIndex(index);
        std::string shown;
        qbtest::AnswerNextFileDialog([&](QFileDialog& dialog) {
            shown = dialog.selectedNameFilter().toStdString();
            // Rejecting makes ExecuteSafe answer false and leaves Files empty.
            dialog.reject();
        });
        EXPECT_FALSE(save.ExecuteSafe());
        EXPECT_EQ(shown, "Text (*.txt)");
        EXPECT_EQ(save.Files.Count(), 0);
    }
}

TEST_F(XFileDialogRun, OnCanCloseKeepsTheDialogOpenAndIncludeItemHidesFiles)
{
    Touch("shown.txt");
    Touch("hidden.txt");
    TKvXSaveDialog save;
    save.SetInitialDir(root_.Path());
    // The test relies on this option for OnIncludeItem to be asked about each file.
    save.SetOptions(ofEnableIncludeNotify);
    std::vector<std::string> asked;
    save.SetOnIncludeItem([&](TOpenDialog*, const std::string& path, bool& include) {
        asked.push_back(path);
        include = path.find("hidden") == std::string::npos;
    });
    int closeAsks = 0;
    // canClose is false on the first ask and true on the second, so the first accept leaves the
    // dialog open, the second closes it, and closeAsks ends at 2.
    save.SetOnCanClose([&](TOpenDialog*, bool& canClose) { canClose = ++closeAsks > 1; });
    qbtest::AnswerNextFileDialog([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(root_.Path() + "new.txt"));
        static_cast<QDialog&>(dialog).accept();
        EXPECT_TRUE(dialog.isVisible());  // the first answer kept it open
        // The listing is read in the background: wait until both files were offered.
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const auto wasAsked = [&](const char* name) {
            return std::find(asked.begin(), asked.end(), root_.Path() + name) != asked.end();
        };
        QElapsedTimer clock;
        clock.start();
        // QFileSystemModel reads the folder in the background, so events are pumped for up to 20 s
        // until both files have passed through OnIncludeItem.
        while (!(wasAsked("shown.txt") && wasAsked("hidden.txt")) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(wasAsked("hidden.txt"));
        // The folder is mapped through the proxy model so the rows counted are those the dialog
        // shows after filtering.
        const QModelIndex folder = dialog.proxyModel()->mapFromSource(model->index(QString::fromStdString(root_.Path())));
        QStringList listed;
        for (int row = 0; row < dialog.proxyModel()->rowCount(folder); ++row)
            listed << dialog.proxyModel()->index(row, 0, folder).data().toString();
        EXPECT_TRUE(listed.contains("shown.txt")) << listed.join(",").toStdString();
        EXPECT_FALSE(listed.contains("hidden.txt"));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_TRUE(save.ExecuteSafe());
    EXPECT_EQ(closeAsks, 2);
}

}  // namespace
