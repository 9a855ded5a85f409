// The download progress window: its states drawn off screen (running, finished with Open and
// Open folder, a downloaded program offered only its folder), whole runs inside it against
// python's http.server (closing when done, or staying with Close and Open), the save dialog
// asking for the target, and Cancel or Esc while the window is up.
#include "ui/XDownloadDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"
#include "support/Screens.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"
#include "tests/ui/FileDialogAnswer.h"
#include "ui/XDownloadDialog.h"
#include "ui/XProxySettings.h"

namespace {

// Runs check on the progress window once condition holds for it (polled while the window's
// loop runs; gives up after 20 s).
void WhenWindow(TXCustomDownloadDialog& dialog, std::function<bool(TXDownloadDlg&)> condition,
                std::function<void(TXDownloadDlg&)> check)
{
    // The timer lives on the heap and frees itself with deleteLater, because WhenWindow returns
    // before Download opens the window; the timer has to outlive this call and fire inside the
    // window's own event loop.
    auto* timer = new QTimer;
    // Shared so the clock stays alive as long as the copy of the lambda held by the connection.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    // The dialog is captured by reference, so it must outlive the timer; each test calls
    // WhenWindow just before Download on a dialog that lives for the whole test.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, &dialog, condition, check] {
        auto* form = dynamic_cast<TXDownloadDlg*>(dialog.ProgressForm());
        const bool ready = form && form->isVisible() && condition(*form);
        // Polls every 5 ms until the condition holds; after 20000 ms it stops without calling
        // check, so a test that relies on check, such as one setting a seen flag, sees that check
        // never ran.
        if (!ready && clock->elapsed() < 20000) return;
        timer->stop();
        timer->deleteLater();
        // Only a ready result calls check, which also guarantees form is not null here.
        if (ready) check(*form);
    });
    timer->start();
}

class DownloadDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global state is reset before each test (card mode off, proxy settings reloaded, the
        // download window installed, the error cleared), so nothing from an earlier test leaks
        // into this one.
        CardModeActive = false;
        ReloadProxySettings();
        InstallDownloadWindow();
        XError.Clear();
    }
    void TearDown() override
    {
        // Clears the global window factory and save-file hook, so tests outside this fixture start
        // without them.
        DownloadWindowFactory = nullptr;
        DownloadSaveFileProc = nullptr;
    }
    bool StartServer()
    {
        // 300 * 1024 = 307200 bytes, the size the completed run is checked against below.
        server_.AddFile("data.bin", std::string(300 * 1024, 'x'));
        server_.AddFile("notes.txt", "release notes");
        return server_.Start();
    }

    qbtest::TempRoot root_;
    qbtest::THttpTestServer server_;
};

TEST_F(DownloadDlgTest, RunningAndFinishedStates)
{
    TXCustomDownloadDialog dialog;
    // The form is made directly rather than through Download, so each state can be set by hand and
    // drawn off screen.
    std::unique_ptr<TXDownloadDlg> form(TDFR::Create<TXDownloadDlg>(&dialog));
    form->SetCaption("Download");
    // The second argument is the one later set to false to show a finished window with neither
    // Open nor Open Folder.
    form->StartProgress(false, true);
    EXPECT_TRUE(form->CloseBox->isVisibleTo(form.get()));
    EXPECT_EQ(form->CloseBox->text(), "Close this window when done");
    EXPECT_FALSE(form->CloseBox->isChecked());
    EXPECT_FALSE(form->OpenButton->isVisibleTo(form.get()));
    // The bar stays busy only until a position is set; SetProgressPosition ends that state below.
    EXPECT_TRUE(form->ProgressBar->Busy());
    EXPECT_EQ(form->StatusLabel->text(), "Working...");
    EXPECT_EQ(form->CancelButton->text(), "Cancel");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // The first click sets CloseWhenDone and the second unchecks the box again.
    form->CloseBox->click();
    EXPECT_TRUE(form->CloseWhenDone);
    form->CloseBox->click();

    // The long folder name makes the path wider than the label; only the end of the drawn text is
    // checked, so the file name must stay visible however the path is shortened.
    const std::string doc = root_.Path() + "a folder with a rather long name/Quellbox release notes.txt";
    ForceDirs(root_.Path() + "a folder with a rather long name");
    qbtest::WriteFile(doc, "notes");
    form->SetMarquee(false);
    form->SetFileName(doc);
    EXPECT_TRUE(form->FileLabel->DrawnText().endsWith("Quellbox release notes.txt"));
    // StatusText and SpeedText build their strings from these formats and unit words, so they are
    // set before either is called.
    dialog.StatusFormat = "%s left (%s of %s, %s)";
    dialog.SpeedFormat = "Transfer rate: %s KB/s";
    dialog.HourWord = "h";
    dialog.MinuteWord = "min";
    dialog.SecondWord = "sec";
    form->SetStatusText(dialog.StatusText(75, 312 * 1024, 780 * 1024, 40));
    form->SetSpeedText(dialog.SpeedText(41.7));
    // 400 on a bar that reads 1000 when finished, i.e. 40 %.
    form->SetProgressPosition(400);
    EXPECT_FALSE(form->ProgressBar->Busy());
    EXPECT_EQ(form->ProgressBar->value(), 400);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "DownloadDlgTest", "Running"));

    // Finishing fills the bar to 1000, hides the close box and turns Cancel into Close.
    form->FinishProgress(true);
    EXPECT_TRUE(form->Succeeded);
    EXPECT_EQ(form->ProgressBar->value(), 1000);
    EXPECT_FALSE(form->CloseBox->isVisibleTo(form.get()));
    EXPECT_TRUE(form->OpenButton->isVisibleTo(form.get()));
    EXPECT_EQ(form->OpenButton->text(), "Open");
    EXPECT_TRUE(form->FolderButton->isVisibleTo(form.get()));
    EXPECT_EQ(form->FolderButton->text(), "Open Folder");
    EXPECT_EQ(form->CancelButton->text(), "Close");
    EXPECT_EQ(form->StatusLabel->text(), "Download complete.");
    EXPECT_TRUE(qbtest::SaveScreen(*form, "DownloadDlgTest", "Finished"));

    // A downloaded program, or a file that may be run, gets only Open folder.
    for (const char* name : {"setup.exe", "Setup.EXE", "start.desktop", "tool"}) {
        // The upper-case extension checks that case does not matter; "tool" has no extension, so
        // only the 0755 mode set on it makes it count as a program.
        SCOPED_TRACE(name);
        const std::string program = root_.Path() + name;
        qbtest::WriteFile(program, "MZ");
        if (std::string(name) == "tool") ::chmod(program.c_str(), 0755);
        // Each pass restarts the progress, so FinishProgress decides the buttons again for the new
        // file.
        form->StartProgress(false, true);
        form->SetFileName(program);
        form->FinishProgress(true);
        EXPECT_FALSE(form->OpenButton->isVisibleTo(form.get()));
        EXPECT_TRUE(form->FolderButton->isVisibleTo(form.get()));
    }
    EXPECT_TRUE(qbtest::SaveScreen(*form, "DownloadDlgTest", "FinishedProgram"));
    // Without CanOpen neither button appears.
    form->StartProgress(false, false);
    form->SetFileName(doc);
    form->FinishProgress(true);
    EXPECT_FALSE(form->OpenButton->isVisibleTo(form.get()));
    EXPECT_FALSE(form->FolderButton->isVisibleTo(form.get()));
}

TEST_F(DownloadDlgTest, ARunClosesWhenDoneAndCancelOrEscKeepTheOldFile)
{
    // Skips rather than fails when the test server cannot start; the server's error says why.
    if (!StartServer()) GTEST_SKIP() << server_.Error();
    const std::string target = root_.Path() + "data.bin";

    TXCustomDownloadDialog dialog;
    dialog.SilentError = true;
    // With CloseWhenDone the window hides itself after success, which the isVisible check below
    // relies on.
    dialog.CloseWhenDone = true;
    dialog.ShowFileName = true;
    dialog.Download(target, server_.Base() + "/data.bin", "");
    // 0 is success here; a cancelled run below gives 1.
    ASSERT_EQ(dialog.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(qbtest::ReadFile(target).size(), 300u * 1024);
    // The progress form is still reachable after Download returns, and the later runs reuse this
    // same object.
    auto* form = dynamic_cast<TXDownloadDlg*>(dialog.ProgressForm());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Succeeded);
    EXPECT_EQ(form->windowTitle(), "Download");

    // Cancel pressed, or Esc, while the window is up: nothing is written, the result is 1.
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc);
        // "old" is written before each run, so the check afterwards shows a cancelled download
        // left the earlier file untouched.
        qbtest::WriteFile(target, "old");
        // An always-true condition acts at the first poll where the window is visible; reject() is
        // the slot a QDialog runs on Esc.
        WhenWindow(dialog, [](TXDownloadDlg&) { return true; }, [esc](TXDownloadDlg& f) {
            if (esc)
                f.reject();
            else
                f.CancelButton->click();
        });
        // Download blocks in the window's loop, and the timer set up above fires inside it.
        dialog.Download(target, server_.Base() + "/data.bin", "");
        EXPECT_EQ(dialog.DownloadResult, 1);
        EXPECT_EQ(qbtest::ReadFile(target), "old");
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(DownloadDlgTest, AFinishedWindowStaysWithCloseAndOpensTheDocument)
{
    if (!StartServer()) GTEST_SKIP() << server_.Error();
    qbtest::StubPrograms stubs(root_.Path());
    // xdg-open is stubbed to exit with 0; WaitForCalls below checks that it was run once with the
    // target.
    stubs.Add("xdg-open", 0);
    const std::string target = root_.Path() + "downloads/notes.txt";

    TXCustomDownloadDialog dialog;
    dialog.SilentError = true;
    dialog.ShowFileName = true;
    dialog.CanOpen = true;
    // AskFileName makes Download show a save dialog first; the answer queued below handles it.
    dialog.AskFileName = true;
    // The save dialog proposes the target and the user takes it.
    qbtest::AnswerNextFileDialog([&](QFileDialog& files) {
        EXPECT_EQ(files.selectedFiles().value(0).toStdString(), target);
        EXPECT_TRUE(qbtest::SaveScreen(files, "DownloadDlgTest", "SaveDialog"));
        // QFileDialog's accept is protected; calling it through QDialog reaches the same override,
        // so the file dialog's own accept handling still runs.
        static_cast<QDialog&>(files).accept();
    });
    bool seen = false;
    // CloseWhenDone is left off, so after Succeeded the window stays up with Close and Open until
    // the callback clicks them.
    WhenWindow(dialog, [](TXDownloadDlg& f) { return f.Succeeded; }, [&](TXDownloadDlg& f) {
        seen = true;
        EXPECT_EQ(f.CancelButton->text(), "Close");
        EXPECT_TRUE(f.OpenButton->isVisible());
        EXPECT_EQ(f.FileName, target);
        EXPECT_TRUE(qbtest::SaveScreen(f, "DownloadDlgTest", "FinishedRun"));
        // Open comes first because Close ends the window's loop and Download returns.
        f.OpenButton->click();
        f.CancelButton->click();
    });
    dialog.Download(target, server_.Base() + "/notes.txt", "");
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(qbtest::ReadFile(target), "release notes");
    EXPECT_EQ(stubs.WaitForCalls("xdg-open", 1), (std::vector<qbtest::TCall>{{target}}));

    // Cancel in the save dialog cancels the run.
    qbtest::ChooseInNextFileDialog("");
    dialog.Download(target, server_.Base() + "/notes.txt", "");
    // Cancelling the save dialog gives the same result, 1, as Cancel in the progress window.
    EXPECT_EQ(dialog.DownloadResult, 1);
}

}  // namespace
