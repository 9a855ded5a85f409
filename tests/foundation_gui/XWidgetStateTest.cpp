/*
 * Tests the widget-state report. WidgetStateText lists shown windows and their controls as
 * tab-separated records, and InstallWidgetStateReport keeps a file, named by WidgetStateVariable,
 * up to date as widgets are shown, hidden, enabled or destroyed. ProbeWindow builds the widgets
 * under test, and WaitForFile spins the Qt event loop while the report is rewritten, so the file
 * test depends on events being processed between changes.
 */
#include "foundation/gui/XWidgetState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdlib.h>

#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

// A window with a named default button, an unnamed disabled button, a hidden named button,
// a named edit holding what a user typed and a named label of two lines (as a message box says
// what happened).
struct ProbeWindow {
    // The window owns the child widgets through Qt parenting, so destroying it frees them all.
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QPushButton* Next = new QPushButton("&Next >", Window.get());
    QPushButton* Cancel = new QPushButton("Can&cel", Window.get());
    QPushButton* Hidden = new QPushButton("Hidden", Window.get());
    // The typed text is checked later to make sure it never appears in the report.
    QLineEdit* Password = new QLineEdit("secret typed", Window.get());
    QLabel* Message = new QLabel("Unable to save a.ini.\nThe system says: File too large.", Window.get());

    ProbeWindow()
    {
        auto* layout = new QVBoxLayout(Window.get());
        for (QWidget* w : {static_cast<QWidget*>(Next), static_cast<QWidget*>(Cancel), static_cast<QWidget*>(Hidden),
                           static_cast<QWidget*>(Password), static_cast<QWidget*>(Message)})
            layout->addWidget(w);
        Window->setWindowTitle("Probe & Co\tTab");
        Next->setObjectName("NextButton");
        Hidden->setObjectName("HiddenButton");
        Password->setObjectName("PasswordEdit");
        Message->setObjectName("MessageLabel");
        Cancel->setEnabled(false);
        Hidden->hide();
        // The window is shown and events are processed so the widgets count as shown before any
        // report is taken.
        Window->show();
        QApplication::processEvents();
    }
};

std::string Read(const std::string& path)
{
    // Reads the whole file in binary; a missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the event loop until the file holds what done wants, at most 10 s.
bool WaitForFile(const std::string& path, const std::function<bool(const std::string&)>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // Each pass handles events for at most 20 ms before rereading the file, which gives the
        // report a chance to be rewritten.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done(Read(path))) return true;
    }
    return false;
}

}  // namespace

TEST(XWidgetStateTest, TheReportNamesShownControlsWithoutWhatTheUserTyped)
{
    ProbeWindow probe;
    const std::string text = WidgetStateText();
    // A tab in a title would split the record.
    EXPECT_NE(text.find("window\tProbe & Co Tab\t"), std::string::npos) << text;
    // Mnemonic ampersands are stripped from the button text while the one in the title is kept;
    // the field after the text is 1 for an enabled control.
    EXPECT_NE(text.find("control\tProbe & Co Tab\tNextButton\tQPushButton\tNext >\t1\t"), std::string::npos) << text;
    // The unnamed Cancel button has an empty name field and, being disabled, 0 in the enabled
    // field.
    EXPECT_NE(text.find("control\tProbe & Co Tab\t\tQPushButton\tCancel\t0\t0\t"), std::string::npos) << text;
    // The edit is listed with its name but an empty text field, which keeps typed input out of the
    // report.
    EXPECT_NE(text.find("\tPasswordEdit\tQLineEdit\t\t1\t"), std::string::npos) << text;
    // The label's line break becomes a space so the record stays on one line.
    EXPECT_NE(text.find("\tMessageLabel\tQLabel\tUnable to save a.ini. The system says: File too large.\t1\t"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("HiddenButton"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    // Every control record has its place in the window.
    size_t controls = 0;
    for (size_t at = text.find("control\t"); at != std::string::npos; at = text.find("control\t", at + 1)) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        // Ten tabs mean eleven fields, the same for every control record.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 10) << line;
        ++controls;
    }
    // Next, Cancel, the edit and the label are counted; the hidden button is not.
    EXPECT_EQ(controls, 4u);
}

TEST(XWidgetStateTest, TheFileFollowsWhatTheWindowsShow)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "widgets.txt";
    ::setenv(WidgetStateVariable, file.c_str(), 1);
    InstallWidgetStateReport();
    ::unsetenv(WidgetStateVariable);

    auto probe = std::make_unique<ProbeWindow>();
    // The first write happens once the probe window is shown.
    ASSERT_TRUE(WaitForFile(file, [](const std::string& t) { return t.find("\tNextButton\t") != std::string::npos; }))
        << Read(file);
    probe->Hidden->show();
    probe->Cancel->setEnabled(true);
    // Both changes must show up: a newly shown control and a newly enabled one.
    ASSERT_TRUE(WaitForFile(file, [](const std::string& t) {
        return t.find("\tHiddenButton\t") != std::string::npos && t.find("\tCancel\t1\t") != std::string::npos;
    })) << Read(file);
    probe->Next->hide();
    ASSERT_TRUE(WaitForFile(file, [](const std::string& t) { return t.find("\tNextButton\t") == std::string::npos; }))
        << Read(file);
    probe.reset();
    // Once the window is destroyed, nothing of it, not even its title, remains in the file.
    ASSERT_TRUE(WaitForFile(file, [](const std::string& t) { return t.find("Probe") == std::string::npos; }))
        << Read(file);
    // Replaced in one step: nothing but the file itself is left in its folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root.Path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"widgets.txt"});
}
