/*
 * Tests settings persistence through TTestIni. It saves the published fields as object text, plain
 * or compressed, and loads them back from a file, a stream or the registry. Bad input must fail
 * while the Reset defaults stay in place, and a failed save must keep the old file. A last test
 * checks that object text with too many values, and compressed settings that inflate too far, are
 * refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "foundation/XErrors.h"
#include "foundation/XIni.h"
#include "support/TempRoot.h"

namespace {

// Reset gives the defaults that the tests expect after failed loads. BeforeSave sets DocType and
// DocVer, which appear in the saved text ahead of the published fields.
class TTestIni : public TXIni {
    QB_DECLARE_CLASS(TTestIni)
public:
    int32_t Minutes = 0;
    std::string Server;
    bool Sound = false;
    void Reset() override
    {
        Minutes = 30;
        Server = "pop.example.com";
        Sound = true;
    }
    void BeforeSave() override
    {
        DocType = "Test";
        DocVer = 5;
    }
    // The saved text lists these fields in this order.
    static void Publish(TPublisher<TTestIni>& p)
    {
        p.Integer("Minutes", &TTestIni::Minutes);
        p.String("Server", &TTestIni::Server);
        p.Boolean("Sound", &TTestIni::Sound);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TTestIni, TXIni)

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& name, const std::string& data)
{
    std::ofstream(name, std::ios::binary) << data;
}

class IniTest : public ::testing::Test {
protected:
    qbtest::TempRoot root;
    std::string file = root.Path() + "quellbox.ini";

    // Names the ini as written on the saved first line and sets values that all differ from the
    // Reset defaults, so a successful load is visible.
    void saved(TTestIni& ini)
    {
        ini.SetName("qbIni");
        ini.Reset();
        ini.Minutes = 12;
        ini.Server = "mail.example.org";
        ini.Sound = false;
    }
};

TEST_F(IniTest, PlainAndCompressedRoundTrip)
{
    for (bool compress : {false, true}) {
        TTestIni ini;
        saved(ini);
        ASSERT_TRUE(ini.SaveToFile(file, compress));
        const std::string bytes = readFile(file);
        if (compress) {
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
        } else {
            EXPECT_EQ(bytes, "object qbIni: TTestIni\r\n  DocType = 'Test'\r\n  DocVer = 5\r\n  Minutes = 12\r\n"
                             "  Server = 'mail.example.org'\r\n  Sound = False\r\nend\r\n");
        }
        TTestIni back;
        back.SetName("other");
        ASSERT_TRUE(back.LoadFromFile(file)) << compress;
        EXPECT_EQ(back.Minutes, 12);
        EXPECT_EQ(back.Server, "mail.example.org");
        EXPECT_FALSE(back.Sound);
        // DocVer 5 was set by BeforeSave at save time.
        EXPECT_EQ(back.DocVer, 5);
    }
}

TEST_F(IniTest, ForeignFirstLineAndUnknownLinesLoad)
{
    // Neither the name nor the class on the first line must match. Gone is no property of TTestIni
    // and is passed over, while Minutes loads.
    writeFile(file, "object Whatever: TSomethingElse\r\n  Gone = 1\r\n  Minutes = 7\r\nend\r\n");
    TTestIni ini;
    ini.SetName("qbIni");
    ASSERT_TRUE(ini.LoadFromFile(file));
    EXPECT_EQ(ini.Minutes, 7);
    // Values missing from the file are the Reset defaults, even though this test never calls
    // Reset.
    EXPECT_EQ(ini.Server, "pop.example.com");
}

// The text is split into lines at CR LF, CR or LF before the first line is replaced.
TEST_F(IniTest, AnyLineBreakLoads)
{
    const std::pair<const char*, std::string> cases[] = {
        {"CR LF", "object X: TOther\r\n  Minutes = 7\r\n  Server = 'a'\r\nend\r\n"},
        {"LF", "object X: TOther\n  Minutes = 7\n  Server = 'a'\nend\n"},
        {"CR", "object X: TOther\r  Minutes = 7\r  Server = 'a'\rend\r"},
        {"mixed, no last break", "object X: TOther\r  Minutes = 7\n  Server = 'a'\r\nend"},
    };
    for (const auto& [what, text] : cases) {
        TMemoryStream stream(text);
        TTestIni ini;
        ini.SetName("qbIni");
        ini.Reset();
        EXPECT_TRUE(ini.LoadFromStream(stream)) << what;
        EXPECT_EQ(ini.Minutes, 7) << what;
        EXPECT_EQ(ini.Server, "a") << what;
    }
}

TEST_F(IniTest, BadFilesFailWithDefaultsKept)
{
    TTestIni good;
    saved(good);
    ASSERT_TRUE(good.SaveToFile(file, true));
    const std::string compressed = readFile(file);

    // The first line must begin with a lower-case "object". Compressed data cut at its end or in
    // half fails rather than loading a part, and text lacking its closing end is refused.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"five bytes", "objec"},
        {"capital Object", "Object qbIni: TTestIni\r\n  Minutes = 7\r\nend\r\n"},
        {"compressed cut short", compressed.substr(0, compressed.size() - 6)},
        {"compressed cut in half", compressed.substr(0, compressed.size() / 2)},
        {"not object text", "object qbIni: TTestIni\r\n  Minutes = 7\r\n"},
    };
    for (const auto& [what, bytes] : cases) {
        writeFile(file, bytes);
        TTestIni ini;
        ini.SetName("qbIni");
        EXPECT_FALSE(ini.LoadFromFile(file)) << what;
        // A failed load keeps the defaults, so nothing read before the failure reaches the fields.
        EXPECT_EQ(ini.Minutes, 30) << what;
        EXPECT_EQ(ini.Server, "pop.example.com") << what;
    }
    TTestIni missing;
    // A missing file also fails with the defaults in place.
    EXPECT_FALSE(missing.LoadFromFile(root.Path() + "none.ini"));
    EXPECT_EQ(missing.Minutes, 30);
}

TEST_F(IniTest, FailedSaveLeavesOldFileAndNoTemporary)
{
    TTestIni ini;
    saved(ini);
    ASSERT_TRUE(ini.SaveToFile(file, false));
    const std::string before = readFile(file);
    // The target is a folder: the temporary is written but cannot replace it.
    const std::string folder = root.Path() + "taken";
    ::mkdir(folder.c_str(), 0700);
    XError.Clear();
    // The temporary is the target name plus .tmp, and the stat below shows it is removed once the
    // replace fails.
    EXPECT_FALSE(ini.SaveToFile(folder, false));
    EXPECT_EQ(XError.GetCode(), xeWrite);
    struct stat st {};
    EXPECT_NE(::stat((folder + ".tmp").c_str(), &st), 0);
    // A path under /proc cannot be written, and this failure too leaves the earlier saved file
    // unchanged.
    EXPECT_FALSE(ini.SaveToFile("/proc/quellbox-cannot-write.ini", false));
    EXPECT_EQ(readFile(file), before);
    XError.Clear();
}

TEST_F(IniTest, RegistryRoundTrip)
{
    TTestIni ini;
    saved(ini);
    ini.DocType = "Reg";
    ASSERT_TRUE(ini.SaveToRegistry("Software\\Korvane\\Quellbox\\Test"));
    TTestIni back;
    back.Reset();
    // A key that was never written fails to load and does not stop a later load of the written key
    // into the same object.
    EXPECT_FALSE(back.LoadFromRegistry("Software\\Korvane\\Quellbox\\Missing"));
    ASSERT_TRUE(back.LoadFromRegistry("Software\\Korvane\\Quellbox\\Test"));
    EXPECT_EQ(back.Minutes, 12);
    EXPECT_EQ(back.Server, "mail.example.org");
    EXPECT_FALSE(back.Sound);
    EXPECT_EQ(back.DocType, "Reg");
}

}  // namespace

#include "foundation/XBlocks.h"
#include "foundation/XObjectText.h"

namespace {

TEST(ObjectTextBoundsTest, TooManyValuesAndOversizedTextsAreRefused)
{
    std::string text = "object X: TXStoredStream\r\n  Version = (";
    // Over two million empty string values in one property list make StringToComponent throw.
    for (int i = 0; i < 2000001; ++i) text += "'' ";
    text += ")\r\nend\r\n";
    TXStoredStream target;
    EXPECT_THROW(StringToComponent(text, &target), EObjectTextError);

    // A compressed settings file that would inflate beyond any real settings text.
    TMemoryStream plain(std::string("object X: TTestIni\r\n  Server = '") + std::string(65 << 20, 'a') + "'\r\nend\r\n");
    TMemoryStream packed;
    int64_t stored = 0;
    ASSERT_TRUE(CopyBlockAll(packed, stored, DefaultRaise, nullptr, 1, plain));
    XError.Clear();
    std::string out;
    // The refusal is reported as xeRead and leaves no partial text in out.
    EXPECT_FALSE(ReadIniObjectText(packed, out));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_TRUE(out.empty());
    // This test has no fixture, so it clears the shared XError itself.
    XError.Clear();
}

}  // namespace
