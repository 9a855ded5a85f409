// The packer and the builder side of the setup data: payloads numbered and stored from
// source files and streams, their sizes, dates and versions, payloads carried over from a
// source package, language files in the language container, and the Quellbox package.
#include <gtest/gtest.h>

#include <string>

#include "installer/InstallerTestUtil.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXPacker.h"
#include "shared/KvRStream.h"
#include "shared/KvFXTestUtil.h"

namespace fs = std::filesystem;

using namespace insttest;

namespace {

class PackerTest : public InstallerTest {
protected:
    TKvXInstFileObject* AddFile(TKvXInstall& s, const std::string& source, const std::string& target)
    {
        auto* f = new TKvXInstFileObject;
        f->Stage = 6;
        f->SourceFile = source;
        f->FileName = target;
        s.Objects.Add(f);
        return f;
    }
    // The setup data of a package: at the offset behind the language container.
    bool LoadPackage(TKvXInstall& setup, TKvXResStream& languages, TFileStream& stream)
    {
        if (!languages.OpenStream(kvrRead, 0, &stream)) return false;
        setup.BaseOffset = languages.GetTotalSize();
        return setup.LoadFromStream(stream, true);
    }
};

}  // namespace

TEST_F(PackerTest, PayloadsFromFilesAndStreams)
{
    WriteVersioned(root.Path() + "src/quellbox", "5.2.1.358");
    WriteFile(root.Path() + "src/mail.wav", "RIFF....WAVE");
    TKvXInstall s;
    TKvXInstFileObject* program = AddFile(s, root.Path() + "src/quellbox", "<install>quellbox");
    auto* text = new TKvXInstTextObject;
    text->Key = "k";
    s.Objects.Add(text);
    TKvXInstFileObject* streamed = AddFile(s, "", "<install>readme.txt");
    streamed->PayloadStream.WriteString("read me");
    TKvXInstFileObject* none = AddFile(s, "", "<install>nothing");  // no payload of its own
    none->PayloadIndex = 7;
    TKvXInstFileObject* sound = AddFile(s, root.Path() + "src/mail.wav", "<install>mail.wav");

    TMemoryStream bytes;
    ASSERT_TRUE(s.SaveToStream(bytes));
    EXPECT_EQ(program->PayloadIndex, 0);
    EXPECT_EQ(streamed->PayloadIndex, 1);
    EXPECT_EQ(none->PayloadIndex, 7);
    EXPECT_EQ(sound->PayloadIndex, 2);
    EXPECT_EQ(program->FileVersion, "5.2.1.358");
    EXPECT_EQ(program->Size, static_cast<int32_t>(ReadFile(root.Path() + "src/quellbox").size()));
    EXPECT_GT(program->Date, 40000.0);
    EXPECT_EQ(streamed->Size, 7);
    EXPECT_EQ(sound->FileVersion, "0.0.0.0");

    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &bytes));
    const TKvXResCustomRDObject* files = c.Tables().FindTable("files");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->Count, 3u);
    // Header and five records, then the payloads.
    EXPECT_EQ(kvfxtest::Extract(c, 6, -4), ReadFile(root.Path() + "src/quellbox"));
    EXPECT_EQ(kvfxtest::Extract(c, 7, -4), "read me");
    EXPECT_EQ(kvfxtest::Extract(c, 8, -4), "RIFF....WAVE");
    EXPECT_EQ(c.GetEntryKind(6), -4);

    // A file object naming a source that is missing fails the save.
    TKvXInstall broken;
    AddFile(broken, root.Path() + "src/missing", "<install>x");
    TMemoryStream out;
    EXPECT_FALSE(broken.SaveToStream(out));
}

TEST_F(PackerTest, PayloadsOfASourcePackageComeFirst)
{
    WriteFile(root.Path() + "new.bin", "new payload");
    TKvXInstall first;
    AddFile(first, "", "<install>a")->PayloadStream.WriteString("old payload a");
    AddFile(first, "", "<install>b")->PayloadStream.WriteString("old payload b");
    TMemoryStream source;
    ASSERT_TRUE(first.SaveToStream(source));

    // Loaded objects keep their indices; a new object's payload is numbered after them.
    TKvXInstall loaded;
    ASSERT_TRUE(loaded.LoadFromStream(source, true));
    TKvXInstFileObject* added = AddFile(loaded, root.Path() + "new.bin", "<install>c");
    TMemoryStream bytes;
    ASSERT_TRUE(loaded.SaveToStream(bytes, &source));
    EXPECT_EQ(added->PayloadIndex, 2);
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &bytes));
    EXPECT_EQ(kvfxtest::Extract(c, 4), "old payload a");
    EXPECT_EQ(kvfxtest::Extract(c, 5), "old payload b");
    EXPECT_EQ(kvfxtest::Extract(c, 6), "new payload");
}

TEST_F(PackerTest, TextFilesGetTheirTextByLanguage)
{
    TKvXInstall s;
    for (auto [lang, value] : {std::pair{0x0407, "Hallo"}, std::pair{0, "Hello"}}) {
        auto* t = new TKvXInstTextObject;
        t->Key = "readme";
        t->Value = value;
        t->Language = lang;
        s.Objects.Add(t);
    }
    auto* german = new TKvXInstTextFileObject;
    german->TextKey = "readme";
    german->Language = 0x0407;
    german->Stage = 6;
    s.Objects.Add(german);
    auto* neutral = new TKvXInstTextFileObject;
    neutral->TextKey = "readme";
    neutral->Stage = 6;
    s.Objects.Add(neutral);
    s.Distribute();
    EXPECT_EQ(german->Content, "Hallo");
    EXPECT_EQ(neutral->Content, "Hello");
}

TEST_F(PackerTest, QuellboxPackageWithLanguageFiles)
{
    WriteVersioned(root.Path() + "bin/quellbox", "5.0.0.7");
    WriteVersioned(root.Path() + "bin/kvuinst3", "5.0.0.7");
    WriteFile(root.Path() + "bin/mail.wav", "RIFF");
    WriteFile(root.Path() + "lang/0407.lg", "a German language file");
    TKvXPackDescription d = QuellboxPackage("5.0.0.7", root.Path() + "bin/quellbox", root.Path() + "bin/kvuinst3",
                                            {root.Path() + "bin/mail.wav"});
    ASSERT_EQ(d.Payloads.size(), 3u);
    EXPECT_EQ(d.Payloads[2].Target, "<install>mail.wav");
    TKvXInstall setup;
    QuellboxSetupData(setup, d);
    int64_t offset = 0;
    std::string error;
    const std::string package = root.Path() + "out/setup.pkg";
    EXPECT_FALSE(WriteSetupPackage(package, {}, setup, offset, error));  // no folder
    fs::create_directories(root.Path() + "out");
    ASSERT_TRUE(WriteSetupPackage(package, {root.Path() + "lang/0407.lg"}, setup, offset, error)) << error;

    TFileStream stream(package, fmOpenRead);
    TKvXResStream languages;
    TKvXInstall back;
    ASSERT_TRUE(LoadPackage(back, languages, stream));
    EXPECT_EQ(back.BaseOffset, offset);
    EXPECT_EQ(languages.GetEntryKind(0), 23);
    EXPECT_EQ(kvfxtest::Extract(languages, 0, 23), "a German language file");
    EXPECT_EQ(back.Version, 3002);
    EXPECT_TRUE(back.CreateUninstall);
    EXPECT_TRUE(back.OfferDesktopShortcut);
    EXPECT_EQ(back.LogNames, "<kvui>Quellbox.ui3");
    EXPECT_EQ(back.DisplayNames, "Quellbox");
    EXPECT_EQ(back.UninstallKeys, "Quellbox");
    EXPECT_EQ(back.MutexNames, "Korvane Quellbox");
    EXPECT_EQ(back.UninstallerPath, "<kvui>kvuinst3");
    EXPECT_EQ(back.DefaultFolder, "<pf>Korvane\\Quellbox");
    EXPECT_EQ(back.LaunchFile, "<install>quellbox");
    EXPECT_EQ(back.DisplayVersionList.Get(0), "5.0.0.7");
    EXPECT_EQ(GetTagValue("app name", back.GetText(0, "data")), "Quellbox");
    EXPECT_EQ(GetTagValue("inst folder", back.GetText(0, "data")), "<pf>Korvane\\Quellbox");
    ASSERT_EQ(back.Components.Count(), 1);
    EXPECT_EQ(back.Components.Items(0)->Component, 0);

    // Every object that creates something leaves an undo record; the files replace older ones.
    int files = 0;
    for (int i = 0; i < back.InstallObjects.Count(); ++i) {
        TKvXInstCustomObject* o = back.InstallObjects.Items(i);
        EXPECT_TRUE(o->CreateUndo) << o->GetDisplayText();
        if (auto* f = dynamic_cast<TKvXInstFileObject*>(o)) {
            EXPECT_EQ(f->OverwriteMode, 3);
            EXPECT_EQ(f->PayloadIndex, files++);
        }
    }
    EXPECT_EQ(files, 3);
    auto* program = dynamic_cast<TKvXInstFileObject*>(back.InstallObjects.Items(2));
    ASSERT_TRUE(program);
    EXPECT_EQ(program->FileName, "<install>quellbox");
    EXPECT_EQ(program->FileVersion, "5.0.0.7");
}
