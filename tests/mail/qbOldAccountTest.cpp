// The version-4 account file: reading it as object text, and the names of its settings.
#include <gtest/gtest.h>

#include "TestServers.h"
#include "foundation/XStringList.h"
#include "mail/qbOldAccount.h"

namespace {

// The password line joins a quoted piece, the character code #39 and another quoted piece into the
// single value pw's checked below.
TEST(OldAccount, ReadsVersion4ObjectText)
{
    qbtest::TTempDir dir;
    const std::string file = dir.Path() + "/Home.ini";
    qbtest::WriteFile(file,
                      "object KvTMailAccountItem1: TKvTMailAccountItem\r\n"
                      "  AccountName = 'Home'\r\n"
                      "  RealName = 'Ann Example'\r\n"
                      "  EMail = 'ann@example.org'\r\n"
                      "  CPassword = 'pw'#39's'\r\n"
                      "  POP3Server = 'pop.example.org'\r\n"
                      "  RememberPassword = True\r\n"
                      "  POP3Port = 110\r\n"
                      "  TimeOut = 30\r\n"
                      "  AutoReplyShangrila = True\r\n"
                      "  SomethingNewer = 5\r\n"
                      "end\r\n");
    TKvTMailAccountItem old;
    // Setting a field the file does not mention shows that LoadFromFile clears earlier values
    // instead of merging into them.
    old.UserName = "left over";
    // The unknown property SomethingNewer does not make the load fail.
    ASSERT_TRUE(old.LoadFromFile(file));
    EXPECT_EQ(old.AccountName, "Home");
    EXPECT_EQ(old.RealName, "Ann Example");
    EXPECT_EQ(old.EMail, "ann@example.org");
    EXPECT_EQ(old.CPassword, "pw's");
    EXPECT_EQ(old.UserName, "");  // reset before the load
    EXPECT_TRUE(old.RememberPassword);
    EXPECT_EQ(old.POP3Port, 110);
    EXPECT_EQ(old.TimeOut, 30);
    EXPECT_TRUE(old.AutoReplyShangrila);
    // AutoReply is absent from the file and therefore stays at its cleared value.
    EXPECT_FALSE(old.AutoReply);

    // Text without the object header is refused, and so is a file that does not exist.
    qbtest::WriteFile(file, "this is not object text\r\n");
    EXPECT_FALSE(old.LoadFromFile(file));
    EXPECT_FALSE(old.LoadFromFile(dir.Path() + "/missing.ini"));
}

TEST(OldAccount, PropertyNamesInOrder)
{
    const TStrings& names = OldAccountProperties();
    ASSERT_EQ(names.Count(), 18);
    EXPECT_EQ(names.Get(0), "RealName");
    EXPECT_EQ(names.Get(3), "CPassword");
    EXPECT_EQ(names.Get(12), "CustomMessage");
    EXPECT_EQ(names.Get(17), "AutoReplyManual");
    // The same list object is returned on every call.
    EXPECT_EQ(&names, &OldAccountProperties());
}

}  // namespace
