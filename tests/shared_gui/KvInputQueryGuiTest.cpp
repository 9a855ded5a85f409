/*
 * Tests the input box: the dialog that kv::CreateInputQueryDialog builds, and InputQuery, which
 * shows it modally and writes the edited text back only on OK. AnswerNextBox queues a timer that
 * fires inside InputQuery's modal loop and accepts or rejects the box.
 */
#include "shared/gui/KvInputQueryGui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

#include "foundation/XStreams.h"
#include "shared/KvMessageBox.h"
#include "shared/KvXLang.h"
#include "shared/gui/KvMessageBoxGui.h"
#include "support/Screens.h"

namespace {

class KvInputQueryGuiTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clear before loading, so words left by an earlier test do not come ahead of these.
        TMemoryStream words("CapOK=OK\r\nCapCancel=Cancel\r\n");
        CurrentLanguage.Clear();
        CurrentLanguage.LoadWords(words, true);
    }
    void TearDown() override { CurrentLanguage.Clear(); }
};

// Answers the next modal input box with the text, or cancels it.
void AnswerNextBox(const QString& text, bool accept)
{
    // A zero timer fires only once the event loop turns, which here is inside the modal dialog; an
    // ASSERT failing there ends only the lambda.
    QTimer::singleShot(0, [text, accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (!accept) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit*>()->setText(text);
        dialog->accept();
    });
}

}  // namespace

TEST_F(KvInputQueryGuiTest, ShowsCaptionPromptAndTheNameSelected)
{
    std::unique_ptr<QDialog> dialog(kv::CreateInputQueryDialog("Rename", "Enter a new file name:", "readme.txt"));
    EXPECT_EQ(dialog->windowTitle(), "Rename");
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Enter a new file name:");
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "readme.txt");
    EXPECT_EQ(edit->selectedText(), "readme.txt");
    EXPECT_EQ(kv::InputQueryText(*dialog), "readme.txt");
    EXPECT_TRUE(qbtest::SaveScreen(*dialog, "KvInputQueryGui", "Rename"));
}

TEST_F(KvInputQueryGuiTest, OkGivesTheTextCancelKeepsTheValue)
{
    InitKvMessageBoxGui();
    std::string value = "old.txt";
    AnswerNextBox("new name.txt", true);
    EXPECT_TRUE(InputQuery("Rename", "Name:", value));
    EXPECT_EQ(value, "new name.txt");

    // Cancel returns false and leaves value as the earlier OK set it.
    AnswerNextBox("ignored", false);
    EXPECT_FALSE(InputQuery("Rename", "Name:", value));
    EXPECT_EQ(value, "new name.txt");
}
