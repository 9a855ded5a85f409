/*
 * Tests TQuellboxIni: its property order is the written key order, and a new object holds zeros
 * until Reset. Reset restores the options but leaves the window layout and the servers alone. A
 * save and load round trip is checked in plain and compressed form, and a partial plain text is
 * read. FillAll gives every key a value unlike its reset value, so both Reset and a round trip
 * show up as differences. Text serializes an object so that two objects can be compared whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qbIni.h"
#include "foundation/XObjectText.h"
#include "foundation/XStreams.h"

namespace {

// Every key set to a value that differs from its reset value.
void FillAll(TQuellboxIni& ini)
{
    ini.DefaultBrowser = "/usr/bin/firefox";
    ini.DefaultBrowserParam = "-new-tab";
    ini.DefaultMail = "/usr/bin/thunderbird";
    ini.DefaultMailParam = "-mail 'x'";
    ini.AutoClean = true;
    ini.StartupCheckMail = true;
    ini.StartHelp = false;
    ini.QuickLearn = true;
    ini.HangUpWhenFinished = false;
    ini.ShowFullLog = false;
    ini.AutoRun = 2;
    ini.AutoCleanMinutes = 1440;
    ini.CheckUpdates = 2;
    ini.MBDeleted = 12.75;
    ini.MsgDeleted = 4711;
    // Date keys are doubles, and fractional values check that the part after the point survives.
    ini.qbAlertDate = 40000.5;
    ini.CheckedDate = 46000;
    ini.MailLastChecked = 46001.25;
    ini.DeleteLog = true;
    ini.DeleteLogDays = 356;
    ini.EnableSound = false;
    ini.DefaultSound = false;
    // The non-ASCII byte in the path checks that a string is stored byte for byte.
    ini.MailSound = "/home/u/sounds/ding \xe9.wav";
    ini.FailedSound = "/home/u/sounds/buzz.mp3";
    ini.lgID = 7;
    ini.ManualAutoConnect = true;
    ini.PopupFailed = false;
    ini.PopupMail = false;
    ini.PopupMailType = 2;
    ini.Form_Maximized = true;
    ini.Form_Width = 800;
    ini.Form_Height = 600;
    // A negative left edge checks that signed values survive.
    ini.Form_Left = -4;
    ini.Form_Top = 20;
    ini.DeletedPanel_Height = 210;
    ini.AccountPanel_Height = 180;
    ini.DeletedPanel_RollUpState = true;
    ini.AccountPanel_RollUpState = true;
    ini.ManualSortAscending = true;
    ini.DeletedSortAscending = true;
    // Enum values must be written by name and read back, as "lscSize" is read in the last test.
    ini.ManualSortColumn = lscFilterTerm;
    ini.DeletedSortColumn = lscReply;
    ini.ManualColumnWidths = "20,90,100,120,200,50,80,70,60,";
    ini.DeletedColumnWidths = "1,2,3,4,5,6,7,8,9,10,";
    ini.AccountColumnWidths = "100,50,50,50,50,50,";
    ini.AccWorkColumnWidths = "150,60,60,200,";
    ini.AdvIni()->CheckedDate = 45999;
    ini.AdvIni()->ads()->ActiveName = "spring";
    // The ad's Name matches ActiveName, and the round trip checks its FirstShow.
    TXAdIniItem* ad = ini.AdvIni()->ads()->Add();
    ad->Name = "spring";
    ad->FirstShow = 45990.5;
    // Two servers, so a round trip shows their order, checked at item 1.
    ini.AdvServers()->Add()->Domain = "example.org";
    ini.AdvServers()->Add()->Domain = "example.net";
}

// The text starts with "object <name>: <class>" and writes each key indented by two spaces.
std::string Text(const TQuellboxIni& ini)
{
    std::string text;
    ComponentToString(ini, text);
    return text;
}

}  // namespace

TEST(QuellboxIni, KeysAreWrittenInTheirOrder)
{
    const std::vector<std::string> keys = {
        "DefaultBrowser", "DefaultBrowserParam", "DefaultMail", "DefaultMailParam", "AutoClean",
        "StartupCheckMail", "StartHelp", "QuickLearn", "HangUpWhenFinished", "ShowFullLog", "AutoRun",
        "AutoCleanMinutes", "CheckUpdates", "MBDeleted", "MsgDeleted", "qbAlertDate", "CheckedDate",
        "MailLastChecked", "DeleteLog", "DeleteLogDays", "EnableSound", "DefaultSound", "MailSound",
        "FailedSound", "lgID", "ManualAutoConnect", "PopupFailed", "PopupMail", "PopupMailType",
        "Form_Maximized", "Form_Width", "Form_Height", "Form_Left", "Form_Top", "DeletedPanel_Height",
        "AccountPanel_Height", "DeletedPanel_RollUpState", "AccountPanel_RollUpState", "ManualSortAscending",
        "DeletedSortAscending", "ManualSortColumn", "DeletedSortColumn", "ManualColumnWidths",
        "DeletedColumnWidths", "AccountColumnWidths", "AccWorkColumnWidths", "AdvIni", "AdvServers"};
    // 48 keys, and the class must have four more properties than that.
    ASSERT_EQ(keys.size(), 48u);
    const auto& props = TQuellboxIni::StaticClass().Properties();
    // The component's Name and Tag, and DocType and DocVer of the settings base, come first.
    ASSERT_EQ(props.size(), 4 + keys.size());
    EXPECT_EQ(props[2]->Name, "DocType");
    EXPECT_EQ(props[3]->Name, "DocVer");
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(props[i + 4]->Name, keys[i]) << i;

    TQuellboxIni ini;
    ini.SetName("qbIni");
    FillAll(ini);
    const std::string text = Text(ini);
    EXPECT_EQ(text.rfind("object qbIni: TQuellboxIni", 0), 0u) << text;
    size_t last = 0;
    for (const std::string& key : keys) {
        // " =" stops "DefaultBrowser" from matching "DefaultBrowserParam". The Adv keys hold
        // sub-objects, so only their name is searched. Each search starts at the last match, so a
        // key written out of order is not found.
        const size_t at = text.find("  " + key + (key.rfind("Adv", 0) == 0 ? "" : " ="), last);
        ASSERT_NE(at, std::string::npos) << key << "\n" << text;
        last = at;
    }
}

// StartHelp is false here but true after Reset, so a load must not rely on construction alone.
TEST(QuellboxIni, ANewObjectHoldsZeroUntilReset)
{
    TQuellboxIni ini;
    EXPECT_FALSE(ini.StartHelp);
    EXPECT_EQ(ini.AutoCleanMinutes, 0);
    EXPECT_EQ(ini.lgID, 0);
    EXPECT_TRUE(ini.MailSound.empty());
    EXPECT_EQ(ini.AdvServers()->Count(), 0);
}

TEST(QuellboxIni, ResetSetsTheOptionsAndKeepsTheLayout)
{
    TQuellboxIni ini;
    // Reset builds the sound paths from ProgramFolder: "/opt/quellbox/" plus "mail.wav".
    ini.ProgramFolder = "/opt/quellbox/";
    FillAll(ini);
    // This global is set so that Reset can be seen clearing it to 0.
    lastLogCleanupDay = 46000;
    ini.Reset();

    EXPECT_EQ(ini.DefaultBrowser, "");
    EXPECT_EQ(ini.DefaultBrowserParam, "");
    EXPECT_EQ(ini.DefaultMail, "");
    EXPECT_EQ(ini.DefaultMailParam, "");
    EXPECT_FALSE(ini.AutoClean);
    EXPECT_FALSE(ini.StartupCheckMail);
    EXPECT_TRUE(ini.StartHelp);
    EXPECT_FALSE(ini.QuickLearn);
    EXPECT_TRUE(ini.HangUpWhenFinished);
    EXPECT_TRUE(ini.ShowFullLog);
    EXPECT_EQ(ini.AutoRun, 0);
    EXPECT_EQ(ini.AutoCleanMinutes, 30);
    EXPECT_EQ(ini.CheckUpdates, 1);
    EXPECT_EQ(ini.MBDeleted, 0);
    EXPECT_EQ(ini.MsgDeleted, 0);
    EXPECT_EQ(ini.qbAlertDate, 0);
    EXPECT_EQ(ini.CheckedDate, 0);
    EXPECT_EQ(ini.MailLastChecked, 0);
    EXPECT_FALSE(ini.DeleteLog);
    EXPECT_EQ(ini.DeleteLogDays, 7);
    EXPECT_TRUE(ini.EnableSound);
    EXPECT_TRUE(ini.DefaultSound);
    EXPECT_EQ(ini.MailSound, "/opt/quellbox/mail.wav");
    EXPECT_EQ(ini.FailedSound, "/opt/quellbox/failed.wav");
    EXPECT_EQ(ini.lgID, 9);
    EXPECT_TRUE(ini.PopupFailed);
    EXPECT_TRUE(ini.PopupMail);
    EXPECT_EQ(ini.PopupMailType, 0);
    EXPECT_EQ(ini.AdvIni()->CheckedDate, 0);
    EXPECT_EQ(ini.AdvIni()->ads()->Count(), 0);
    EXPECT_EQ(ini.AdvIni()->ads()->ActiveName, "");
    EXPECT_EQ(lastLogCleanupDay, 0);

    // Unchanged: ManualAutoConnect, the seventeen layout keys and the servers.
    EXPECT_TRUE(ini.ManualAutoConnect);
    EXPECT_TRUE(ini.Form_Maximized);
    EXPECT_EQ(ini.Form_Width, 800);
    EXPECT_EQ(ini.Form_Height, 600);
    EXPECT_EQ(ini.Form_Left, -4);
    EXPECT_EQ(ini.Form_Top, 20);
    EXPECT_EQ(ini.DeletedPanel_Height, 210);
    EXPECT_EQ(ini.AccountPanel_Height, 180);
    EXPECT_TRUE(ini.DeletedPanel_RollUpState);
    EXPECT_TRUE(ini.AccountPanel_RollUpState);
    EXPECT_TRUE(ini.ManualSortAscending);
    EXPECT_TRUE(ini.DeletedSortAscending);
    EXPECT_EQ(ini.ManualSortColumn, lscFilterTerm);
    EXPECT_EQ(ini.DeletedSortColumn, lscReply);
    EXPECT_EQ(ini.ManualColumnWidths, "20,90,100,120,200,50,80,70,60,");
    EXPECT_EQ(ini.DeletedColumnWidths, "1,2,3,4,5,6,7,8,9,10,");
    EXPECT_EQ(ini.AccountColumnWidths, "100,50,50,50,50,50,");
    EXPECT_EQ(ini.AccWorkColumnWidths, "150,60,60,200,");
    EXPECT_EQ(ini.AdvServers()->Count(), 2);
}

// The parameter is the compression switch passed to SaveToStream. True gives data that does not
// start with "object".
class QuellboxIniStream : public testing::TestWithParam<bool> {};

TEST_P(QuellboxIniStream, EveryKeyRoundTrips)
{
    TQuellboxIni ini;
    ini.SetName("qbIni");
    FillAll(ini);
    TMemoryStream stream;
    ASSERT_TRUE(ini.SaveToStream(stream, GetParam()));
    EXPECT_EQ(stream.DataString().rfind("object", 0) == 0, !GetParam());

    TQuellboxIni back;
    back.SetName("qbIni");
    // The same load reads both the plain and the compressed form.
    ASSERT_TRUE(back.LoadFromStream(stream));
    // Comparing the full text covers every key at once; the checks below pin the nested and typed
    // values.
    EXPECT_EQ(Text(back), Text(ini));
    ASSERT_EQ(back.AdvIni()->ads()->Count(), 1);
    EXPECT_EQ(back.AdvIni()->ads()->GetItem(0)->Name, "spring");
    EXPECT_EQ(back.AdvIni()->ads()->GetItem(0)->FirstShow, 45990.5);
    EXPECT_EQ(back.AdvIni()->CheckedDate, 45999);
    ASSERT_EQ(back.AdvServers()->Count(), 2);
    EXPECT_EQ(back.AdvServers()->GetItem(1)->Domain, "example.net");
    EXPECT_EQ(back.MailSound, ini.MailSound);
    EXPECT_EQ(back.MBDeleted, 12.75);
    EXPECT_EQ(back.DeletedSortColumn, lscReply);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, QuellboxIniStream, testing::Bool());

TEST(QuellboxIni, PlainTextWithKeysMissingAndReorderedIsRead)
{
    TQuellboxIni ini;
    ini.SetName("qbIni");
    // Reset before the load supplies the values that the text leaves out.
    ini.Reset();
    const std::string text =
        "object qbIni: TQuellboxIni\n"
        "  lgID = 3\n"
        "  ManualSortColumn = lscSize\n"
        "  AutoCleanMinutes = 5\n"
        "  UnknownKey = 12\n"
        "  DefaultBrowser = 'firefox'\n"
        "end\n";
    TMemoryStream stream;
    stream.WriteString(text);
    ASSERT_TRUE(ini.LoadFromStream(stream));
    EXPECT_EQ(ini.lgID, 3);
    EXPECT_EQ(ini.ManualSortColumn, lscSize);
    EXPECT_EQ(ini.AutoCleanMinutes, 5);
    EXPECT_EQ(ini.DefaultBrowser, "firefox");
    EXPECT_TRUE(ini.StartHelp);  // missing: the reset value
    // CheckUpdates is another reset value that the text leaves untouched.
    EXPECT_EQ(ini.CheckUpdates, 1);
}
