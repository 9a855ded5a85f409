// The packer and the builder side of the setup data: payloads numbered and stored from
// source files and streams, their sizes, dates and versions, payloads carried over from a
// source package, language files in the language container, the Quellbox package with its
// variants, and the package the build makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "installer/InstallerTestUtil.h"
#include "installer/KvData.h"
#include "installer/KvPackageLanguages.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXPacker.h"
#include "installer/KvlgStream.h"
#include "shared/KvString.h"
#include "shared/KvRStream.h"
#include "shared/KvFXTestUtil.h"

namespace fs = std::filesystem;

using namespace insttest;

namespace {

class PackerTest : public InstallerTest {
protected:
    // Builds a file object at stage 6 and passes it to s.Objects, so it is freed with nothing
    // here. The raw pointer is returned so the test can read the fields that SaveToStream fills
    // in: PayloadIndex, Size, Date and FileVersion.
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
        // Opening the container reads the language part that leads the package. Its total size is
        // where the setup data starts, so BaseOffset must be set before LoadFromStream reads from
        // the same stream.
        if (!languages.OpenStream(kvrRead, 0, &stream)) return false;
        setup.BaseOffset = languages.GetTotalSize();
        return setup.LoadFromStream(stream, true);
    }
    // Writes the description's package and loads its setup data back, as the wizard does.
    void WriteAndLoad(const TKvXPackDescription& d, TKvXInstall& setup)
    {
        // The writer needs the output folder to exist. QuellboxPackageWithLanguageFiles shows the
        // write failing when it does not.
        fs::create_directories(root.Path() + "out");
        const std::string package = root.Path() + "out/setup.pkg";
        // Receives the start of the setup data as the writer reports it. It is compared below with
        // what the loader works out from the container.
        int64_t offset = 0;
        std::string error;
        // An ASSERT in this void helper only leaves the helper. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
        ASSERT_TRUE(WriteQuellboxPackage(package, d, offset, error)) << error;
        TFileStream stream(package, fmOpenRead);
        TKvXResStream languages;
        ASSERT_TRUE(LoadPackage(setup, languages, stream));
        // Writer and reader must agree on where the setup data begins, or every payload entry read
        // through BaseOffset would be misplaced.
        EXPECT_EQ(setup.BaseOffset, offset);
    }
};

}  // namespace

TEST_F(PackerTest, PayloadsFromFilesAndStreams)
{
    WriteVersioned(root.Path() + "src/quellbox", "5.2.1.358");
    WriteFile(root.Path() + "src/mail.wav", "RIFF....WAVE");
    TKvXInstall s;
    TKvXInstFileObject* program = AddFile(s, root.Path() + "src/quellbox", "<install>quellbox");
    // A text object carries no payload. It sits among the file objects to show that only file
    // objects with content take a payload number: five objects yield three payloads.
    auto* text = new TKvXInstTextObject;
    text->Key = "k";
    s.Objects.Add(text);
    // An empty SourceFile means the payload comes from PayloadStream. Its Size becomes 7, the
    // length of "read me".
    TKvXInstFileObject* streamed = AddFile(s, "", "<install>readme.txt");
    streamed->PayloadStream.WriteString("read me");
    TKvXInstFileObject* none = AddFile(s, "", "<install>nothing");  // no payload of its own
    // This object has neither a source nor a stream, so it keeps the 7 it was given and uses no
    // number. The sound file therefore gets 2, not 3.
    none->PayloadIndex = 7;
    TKvXInstFileObject* sound = AddFile(s, root.Path() + "src/mail.wav", "<install>mail.wav");

    TMemoryStream bytes;
    ASSERT_TRUE(s.SaveToStream(bytes));
    // Numbers are handed out during the save in list order over the objects that have content:
    // program 0, streamed 1, sound 2.
    EXPECT_EQ(program->PayloadIndex, 0);
    EXPECT_EQ(streamed->PayloadIndex, 1);
    EXPECT_EQ(none->PayloadIndex, 7);
    EXPECT_EQ(sound->PayloadIndex, 2);
    EXPECT_EQ(program->FileVersion, "5.2.1.358");
    EXPECT_EQ(program->Size, static_cast<int32_t>(ReadFile(root.Path() + "src/quellbox").size()));
    EXPECT_GT(program->Date, 40000.0);
    EXPECT_EQ(streamed->Size, 7);
    EXPECT_EQ(sound->FileVersion, "0.0.0.0");

    // The saved bytes are reopened as a container. The "files" table holds one row per payload, so
    // there are three rows, not five.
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
    // The source file is never written, so SaveToStream must return false rather than store an
    // empty payload.
    AddFile(broken, root.Path() + "src/missing", "<install>x");
    TMemoryStream out;
    EXPECT_FALSE(broken.SaveToStream(out));
}

TEST_F(PackerTest, PayloadsOfASourcePackageComeFirst)
{
    WriteFile(root.Path() + "new.bin", "new payload");
    TKvXInstall first;
    // These two stream payloads take numbers 0 and 1 and become the source package for the second
    // save.
    AddFile(first, "", "<install>a")->PayloadStream.WriteString("old payload a");
    AddFile(first, "", "<install>b")->PayloadStream.WriteString("old payload b");
    TMemoryStream source;
    ASSERT_TRUE(first.SaveToStream(source));

    // Loaded objects keep their indices; a new object's payload is numbered after them.
    TKvXInstall loaded;
    // Loading keeps each object's PayloadIndex, so the two old objects still hold 0 and 1.
    ASSERT_TRUE(loaded.LoadFromStream(source, true));
    TKvXInstFileObject* added = AddFile(loaded, root.Path() + "new.bin", "<install>c");
    TMemoryStream bytes;
    // Passing the source stream lets the save copy the loaded objects' payloads out of it. The new
    // file is numbered after them, as 2.
    ASSERT_TRUE(loaded.SaveToStream(bytes, &source));
    EXPECT_EQ(added->PayloadIndex, 2);
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &bytes));
    // The header and three records come first, so payloads 0, 1 and 2 land at entries 4, 5 and 6.
    // This is the same rule as before: header plus record count, here 1 + 3.
    EXPECT_EQ(kvfxtest::Extract(c, 4), "old payload a");
    EXPECT_EQ(kvfxtest::Extract(c, 5), "old payload b");
    EXPECT_EQ(kvfxtest::Extract(c, 6), "new payload");
}

TEST_F(PackerTest, TextFilesGetTheirTextByLanguage)
{
    TKvXInstall s;
    // Two texts share the key "readme", one for language 0x0407 and one for language 0. Distribute
    // must pick between them by the file object's Language.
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
    // Language is left unset here, and the object is expected to get the language-0 text "Hello",
    // not the other one.
    auto* neutral = new TKvXInstTextFileObject;
    neutral->TextKey = "readme";
    neutral->Stage = 6;
    s.Objects.Add(neutral);
    // Distribute fills each text file object's Content from the text objects with a matching
    // TextKey and language.
    s.Distribute();
    EXPECT_EQ(german->Content, "Hallo");
    EXPECT_EQ(neutral->Content, "Hello");
}

TEST_F(PackerTest, QuellboxPackageWithLanguageFiles)
{
    WriteVersioned(root.Path() + "bin/quellbox", "5.0.0.7");
    WriteFile(root.Path() + "bin/mail.wav", "RIFF");
    WriteFile(root.Path() + "lang/0407.lg", "a German language file");
    // Builds the description from the version, the program path and a list holding one wav file.
    // The expected payload order is program first, then the wav.
    TKvXPackDescription d = QuellboxPackage("5.0.0.7", root.Path() + "bin/quellbox",
                                            {root.Path() + "bin/mail.wav"});
    ASSERT_EQ(d.Payloads.size(), 2u);  // the uninstaller is the setup program itself
    EXPECT_EQ(d.Payloads[1].Target, "<install>mail.wav");
    TKvXInstall setup;
    // Turns the description into setup data in memory; nothing is written until WriteSetupPackage.
    QuellboxSetupData(setup, d);
    int64_t offset = 0;
    std::string error;
    const std::string package = root.Path() + "out/setup.pkg";
    // The "out" folder does not exist yet, so this write must fail. Once the folder is created,
    // the same call with a language file must succeed.
    EXPECT_FALSE(WriteSetupPackage(package, {}, setup, offset, error));  // no folder
    fs::create_directories(root.Path() + "out");
    ASSERT_TRUE(WriteSetupPackage(package, {root.Path() + "lang/0407.lg"}, setup, offset, error)) << error;

    TFileStream stream(package, fmOpenRead);
    TKvXResStream languages;
    TKvXInstall back;
    ASSERT_TRUE(LoadPackage(back, languages, stream));
    EXPECT_EQ(back.BaseOffset, offset);
    // The single language file is entry 0 of the container, with kind 23, and comes back byte for
    // byte.
    EXPECT_EQ(languages.GetEntryKind(0), 23);
    EXPECT_EQ(kvfxtest::Extract(languages, 0, 23), "a German language file");
    EXPECT_EQ(back.Version, 3002);
    EXPECT_TRUE(back.CreateUninstall);
    EXPECT_TRUE(back.OfferDesktopShortcut);
    // Names keep their macros such as <kvui>, <pf> and <install> exactly as stored; the loaded
    // values are compared with the macros still in place.
    EXPECT_EQ(back.LogNames, "<kvui>Quellbox.ui3");
    EXPECT_EQ(back.DisplayNames, "Quellbox");
    EXPECT_EQ(back.UninstallKeys, "Quellbox");
    EXPECT_EQ(back.MutexNames, "Korvane Quellbox");
    EXPECT_EQ(back.UninstallerPath, "<kvui>kvuinst3");
    EXPECT_EQ(back.DefaultFolder, "<pf>Korvane\\Quellbox");
    EXPECT_EQ(back.LaunchFile, "<install>quellbox");
    EXPECT_EQ(back.DisplayVersionList.Get(0), "5.0.0.7");
    // GetTagValue reads one tag out of the "data" text. The app name and install folder are stored
    // there as well as in header fields.
    EXPECT_EQ(GetTagValue("app name", back.GetText(0, "data")), "Quellbox");
    EXPECT_EQ(GetTagValue("inst folder", back.GetText(0, "data")), "<pf>Korvane\\Quellbox");
    ASSERT_EQ(back.Components.Count(), 1);
    EXPECT_EQ(back.Components.Items(0)->Component, 0);

    // Every object that creates something leaves an undo record; the files replace older ones.
    int files = 0;
    // Every install object must ask for an undo record. File objects must also replace older files
    // (OverwriteMode 3) and carry payload indices 0, 1, … in the order they appear.
    for (int i = 0; i < back.InstallObjects.Count(); ++i) {
        TKvXInstCustomObject* o = back.InstallObjects.Items(i);
        EXPECT_TRUE(o->CreateUndo) << o->GetDisplayText();
        if (auto* f = dynamic_cast<TKvXInstFileObject*>(o)) {
            EXPECT_EQ(f->OverwriteMode, 3);
            EXPECT_EQ(f->PayloadIndex, files++);
        }
    }
    // Two file objects are expected: the program and mail.wav. The uninstaller does not count,
    // since it is the setup program itself.
    EXPECT_EQ(files, 2);
    // The program's file object is expected at position 2 of InstallObjects, and its FileVersion
    // must match the version written into the file.
    auto* program = dynamic_cast<TKvXInstFileObject*>(back.InstallObjects.Items(2));
    ASSERT_TRUE(program);
    EXPECT_EQ(program->FileName, "<install>quellbox");
    EXPECT_EQ(program->FileVersion, "5.0.0.7");
}

namespace {

// The objects of one class in a setup data's list.
template <class T>
std::vector<T*> OfClass(const TKvXInstObjectList& list)
{
    // Keeps list order and skips objects of other classes. Indices into the result, such as
    // components[0] or links[2], therefore count only objects of T.
    std::vector<T*> out;
    for (int i = 0; i < list.Count(); ++i)
        if (auto* o = dynamic_cast<T*>(list.Items(i))) out.push_back(o);
    return out;
}

}  // namespace

// What the wizard and the uninstaller read from the Quellbox package: texts, components,
// search, import, clean folders, and the header fields they act on.
TEST_F(PackerTest, QuellboxPackageContents)
{
    WriteVersioned(root.Path() + "bin/quellbox", "5.1.0.2");
    WriteFile(root.Path() + "bin/mail.wav", "RIFF mail");
    WriteFile(root.Path() + "bin/failed.wav", "RIFF failed");
    // The third list is empty and both wav files go in the fourth. The loop below expects exactly
    // the .wav file objects in kSoundsComponent and everything else in component 0.
    TKvXPackDescription d = QuellboxPackage("5.1.0.2", root.Path() + "bin/quellbox", {},
                                            {root.Path() + "bin/mail.wav", root.Path() + "bin/failed.wav"});
    d.Readme = "{\\rtf1 Read me}";
    d.License = "{\\rtf1 Licence}";
    // Only the path goes into the description here. The file itself is written on the next line,
    // before WriteAndLoad reads it.
    d.LanguageFiles = {root.Path() + "english.lg"};
    WriteFile(root.Path() + "english.lg", kvinst::BuiltinEnglishLanguageFile());
    TKvXInstall s;
    // Needed because WriteAndLoad's fatal assertions only return from the helper.
    ASSERT_NO_FATAL_FAILURE(WriteAndLoad(d, s));
    EXPECT_EQ(s.DefaultLanguage, 9);
    EXPECT_EQ(s.GroupName, "Korvane Quellbox");
    EXPECT_EQ(s.WindowTitles, "Quellbox");
    // A readable header: dark caption on a light panel, not black on black.
    EXPECT_EQ(s.Color1, 0x00FFFFFF);
    EXPECT_EQ(s.Color3, 0x00800000);
    EXPECT_EQ(s.Color4, 0x00C0C0C0);
    EXPECT_EQ(s.ProgramName, "Quellbox");
    EXPECT_TRUE(s.OfferCleanFolders);
    EXPECT_EQ(s.GetText(9, "readme"), "{\\rtf1 Read me}");
    EXPECT_EQ(s.GetText(9, "license"), "{\\rtf1 Licence}");
    EXPECT_EQ(s.GetText(9, "copyright"), "Copyright \xA9 Korvane Marketing & Publishing");
    EXPECT_NE(s.GetText(9, "welcome").find("POP3"), std::string::npos);
    EXPECT_EQ(s.GetText(9, "publisher"), "Korvane Marketing & Publishing");
    const std::string data = s.GetText(9, "data");
    EXPECT_EQ(GetTagValue("app name", data), "Quellbox");
    // The clean-folder tag lists its folders separated by CRLF, with their macros left in place.
    EXPECT_EQ(GetTagValue("clean folder", data), "<install>\r\n<appdata>Korvane/Quellbox/");

    // Two components: the program (fixed) and the sounds, whose files belong to it.
    const auto components = OfClass<TKvXInstComponentObject>(s.Components);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0]->Name, "Quellbox");
    EXPECT_TRUE(components[0]->Fixed);
    EXPECT_EQ(components[0]->Index, 0);
    EXPECT_FALSE(components[1]->Fixed);
    EXPECT_EQ(components[1]->Index, kSoundsComponent);
    EXPECT_FALSE(components[1]->Description.empty());
    for (TKvXInstFileObject* f : OfClass<TKvXInstFileObject>(s.InstallObjects)) {
        const bool sound = f->FileName.ends_with(".wav");
        EXPECT_EQ(f->Component, sound ? kSoundsComponent : 0) << f->FileName;
    }

    // The search for an installed copy of an earlier major version in the default folder.
    const auto searches = OfClass<TKvXInstFolderSearchVersionObject>(s.Searches);
    ASSERT_EQ(searches.size(), 1u);
    // The searched path is the default folder joined with the program's file name using a
    // backslash.
    EXPECT_EQ(searches[0]->FileName, "<pf>Korvane\\Quellbox\\quellbox");
    EXPECT_EQ(searches[0]->MinVersion, "0.0.0.0");
    EXPECT_EQ(searches[0]->MaxVersion, "4.99999.99999.99999");
    EXPECT_EQ(searches[0]->SearchKind, kSearchPrevious);
    // The import of the earlier version's prebuilt filters and language files, keeping the new ones.
    const auto imports = OfClass<TKvXInstCopyFilesObject>(s.Imports);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0]->SourceFolder, "<old>");
    EXPECT_EQ(imports[0]->Folder, "<install>");
    EXPECT_EQ(imports[0]->Masks, "*.flt;*qb.xlg");
    EXPECT_EQ(imports[0]->OverwriteMode, 1);
    // The import's upgrade tag repeats the search's bounds, cut to their first two parts: 0.0 up
    // to 4.99999.
    EXPECT_EQ(GetTagValue("upgrade", imports[0]->Text), "0.0;4.99999");
    ASSERT_EQ(s.Imports.Count(), 1);
    ASSERT_EQ(s.Texts.Count(), 6);  // data, readme, license, copyright, welcome, publisher

    // The links: the program's (saying what it does), the uninstall entry's command in the
    // start menu, the desktop's; no second uninstaller in the program folder.
    const auto links = OfClass<TKvXInstIconObject>(s.InstallObjects);
    // Expected order: the program's link in the group, then the uninstall link in the group, then
    // the desktop link with no group macro.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0]->LinkName, "<group>Quellbox.lnk");
    EXPECT_EQ(links[0]->Description, "Keeps spam out of your POP3 mailboxes");
    EXPECT_EQ(links[1]->LinkName, "<group>Uninstall Quellbox.lnk");
    EXPECT_EQ(links[1]->Target, "<logexe>");
    // The log name is wrapped in quotes so that a path with blanks stays a single argument to
    // <logexe>.
    EXPECT_EQ(links[1]->Arguments, "\"<logname>\"");
    // The uninstall link must have a description other than its bare title.
    EXPECT_NE(links[1]->Description, "Uninstall Quellbox");
    EXPECT_EQ(links[2]->LinkName, "Quellbox.lnk");
    EXPECT_TRUE(links[2]->DesktopShortcut);
    EXPECT_EQ(links[2]->Description, links[0]->Description);
    // No file object may place the uninstaller in the install folder; the uninstall link runs
    // <logexe> instead.
    for (TKvXInstFileObject* f : OfClass<TKvXInstFileObject>(s.InstallObjects))
        EXPECT_NE(f->FileName, "<install>kvuinst3");
}

// Only a copy of an earlier major version is the previous installation (upgraded into another
// folder, with the import); a copy of the package's own major version, older, the same or
// newer, is installed over. A package of major version 0 has nothing earlier to look for.
TEST_F(PackerTest, QuellboxPackageTakesOnlyEarlierGenerationsForPrevious)
{
    WriteVersioned(root.Path() + "bin/quellbox", "5.1.0.2");
    struct Case {
        const char* package;
        const char* installed;
        bool previous;
    };
    const Case cases[] = {
        {"5.1.0.2", "4.5.0.0", true},      {"5.1.0.2", "4.99999.0.0", true}, {"5.1.0.2", "0.0.0.0", true},
        {"5.1.0.2", "5.0.0.0", false},     {"5.1.0.2", "5.1.0.2", false},    {"5.1.0.2", "5.7.0.0", false},
        {"5.1.0.2", "6.0.0.0", false},     {"12.3.0.0", "11.8.0.0", true},   {"12.3.0.0", "2.0.0.0", true},
        {"12.3.0.0", "12.0.0.0", false},   {"1.0.0.0", "0.9.0.0", true},     {"1.0.0.0", "1.0.0.0", false},
    };
    // For each case, a package of version c.package is written and reloaded, and its one search is
    // asked whether c.installed matches. Both values of Matches' second argument must give the
    // same answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.package) + " over " + c.installed);
        TKvXPackDescription d =
            QuellboxPackage(c.package, root.Path() + "bin/quellbox", {});
        TKvXInstall s;
        ASSERT_NO_FATAL_FAILURE(WriteAndLoad(d, s));
        const auto searches = OfClass<TKvXInstFolderSearchVersionObject>(s.Searches);
        ASSERT_EQ(searches.size(), 1u);
        const TKvVersion installed = StrToKvVersion(c.installed);
        EXPECT_EQ(searches[0]->Matches(installed, true), c.previous);
        EXPECT_EQ(searches[0]->Matches(installed, false), c.previous);
        // The import takes the files of whatever the search finds.
        const std::string from = root.Path() + "old-" + c.package + "-" + c.installed + "/";
        const std::string to = root.Path() + "new-" + c.package + "-" + c.installed + "/";
        WriteFile(from + "mine.flt", "my filter");
        fs::create_directories(to);
        // Import takes its source folder, target folder and found version from these globals, so
        // they are set for each case before it runs.
        kvinst::MacroOld = from;
        kvinst::MacroInstall = to;
        kvinst::OldVersion = installed;
        s.Import();
        EXPECT_EQ(fs::exists(to + "mine.flt"), c.previous);
    }

    // Major version 0 has no earlier major, so the description is built with no search and no
    // import at all.
    TKvXPackDescription first = QuellboxPackage("0.9.0.0", root.Path() + "bin/quellbox", {});
    EXPECT_TRUE(first.Searches.empty());
    EXPECT_TRUE(first.Imports.empty());
}

// Variants of the description as the wizard's tests need them, each with what the setup data
// then holds.
TEST_F(PackerTest, DescriptionVariants)
{
    WriteVersioned(root.Path() + "bin/quellbox", "5.0.0.0");
    struct Case {
        const char* name;
        std::function<void(TKvXPackDescription&)> change;
        std::function<void(TKvXInstall&)> check;
    };
    // Each case edits a fresh default description, writes and reloads it, and then runs its checks
    // on the loaded setup data.
    const std::vector<Case> cases = {
        {"no page texts",
         [](TKvXPackDescription& d) { d.Readme = d.License = d.Copyright = d.Welcome = ""; },
         [](TKvXInstall& s) {
             for (const char* key : {"readme", "license", "copyright", "welcome"}) EXPECT_EQ(s.GetText(9, key), "") << key;
             // The default holds six texts. With the four page texts emptied only two remain, so
             // empty texts are left out rather than stored as empty.
             EXPECT_EQ(s.Texts.Count(), 2);
         }},
        {"texts by language",
         [](TKvXPackDescription& d) {
             d.Welcome = "";
             // Entries are key, value and language. No text is added for language 12, so GetText
             // for 12 must return "".
             d.Texts.push_back({"welcome", "Willkommen", 7});
             d.Texts.push_back({"welcome", "Welcome", 9});
             // The check below finds this component second, with Index 2 and Language 7.
             d.Components.push_back({"Deutsche Hilfe", "", false, 2, 7});
         },
         [](TKvXInstall& s) {
             EXPECT_EQ(s.GetText(7, "welcome"), "Willkommen");
             EXPECT_EQ(s.GetText(9, "welcome"), "Welcome");
             EXPECT_EQ(s.GetText(12, "welcome"), "");
             const auto c = OfClass<TKvXInstComponentObject>(s.Components);
             ASSERT_EQ(c.size(), 2u);
             EXPECT_EQ(c[1]->Language, 7);
             EXPECT_EQ(c[1]->Index, 2);
         }},
        {"no group: no start-menu group or icon, the desktop icon stays",
         [](TKvXPackDescription& d) { d.GroupName = ""; },
         [](TKvXInstall& s) {
             // With no group name there is no group object and no start-menu link; only the
             // desktop link is left.
             EXPECT_EQ(s.GroupName, "");
             EXPECT_TRUE(OfClass<TKvXInstGroupObject>(s.InstallObjects).empty());
             const auto icons = OfClass<TKvXInstIconObject>(s.InstallObjects);
             ASSERT_EQ(icons.size(), 1u);
             EXPECT_TRUE(icons[0]->DesktopShortcut);
         }},
        {"nothing to clean",
         [](TKvXPackDescription& d) {
             d.OfferCleanFolders = false;
             d.CleanFolders.clear();
         },
         [](TKvXInstall& s) {
             EXPECT_FALSE(s.OfferCleanFolders);
             // Turning cleaning off removes only the clean-folder tag. Other tags such as inst
             // folder stay in the data text.
             EXPECT_EQ(s.GetText(9, "data").find("clean folder"), std::string::npos);
             EXPECT_EQ(GetTagValue("inst folder", s.GetText(9, "data")), "<pf>Korvane\\Quellbox");
         }},
        {"no components, searches or imports",
         [](TKvXPackDescription& d) {
             // Clearing the lists also drops the default folder search and the default import, so
             // all three loaded lists are empty.
             d.Components.clear();
             d.Searches.clear();
             d.Imports.clear();
         },
         [](TKvXInstall& s) {
             EXPECT_EQ(s.Components.Count(), 0);
             EXPECT_EQ(s.Searches.Count(), 0);
             EXPECT_EQ(s.Imports.Count(), 0);
         }},
        {"a registry search of the other kind, a German default, other titles",
         [](TKvXPackDescription& d) {
             TKvXPackSearch r;
             r.Registry = true;
             r.Root = platform::HKEY_LOCAL_MACHINE;
             r.Key = "Software\\Korvane\\Old";
             r.ValueName = "Uninstall";
             r.FileName = "quellbox";
             r.MaxVersion = "4.99.0.0";
             r.SearchKind = kSearchOtherFolder;
             r.CompareMode = 1;
             // The registry search is added after the default folder search, which is why the
             // loaded setup holds two searches.
             d.Searches.push_back(r);
             d.DefaultLanguage = 7;
             d.WindowTitles = "Quellbox\r\nQuellbox Notice";
         },
         [](TKvXInstall& s) {
             EXPECT_EQ(s.DefaultLanguage, 7);
             EXPECT_EQ(s.WindowTitles, "Quellbox\r\nQuellbox Notice");
             const auto r = OfClass<TKvXInstRegSearchVersionObject>(s.Searches);
             ASSERT_EQ(r.size(), 1u);
             EXPECT_EQ(r[0]->Root, platform::HKEY_LOCAL_MACHINE);
             EXPECT_EQ(r[0]->Key, "Software\\Korvane\\Old");
             EXPECT_EQ(r[0]->ValueName, "Uninstall");
             EXPECT_EQ(r[0]->MaxVersion, "4.99.0.0");
             EXPECT_EQ(r[0]->SearchKind, kSearchOtherFolder);
             EXPECT_EQ(r[0]->CompareMode, 1);
             EXPECT_EQ(s.Searches.Count(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKvXPackDescription d = QuellboxPackage("5.0.0.0", root.Path() + "bin/quellbox", {});
        c.change(d);
        TKvXInstall s;
        ASSERT_NO_FATAL_FAILURE(WriteAndLoad(d, s));
        c.check(s);
    }
}

// The package the build makes: the built-in English as its language (proposed), the readme
// and licence of the sources, both components.
TEST_F(PackerTest, TheBuiltPackage)
{
    // Reads the package the build writes into QB_BUILD_DIR. The test fails at once if the build
    // has not made it.
    const std::string package = std::string(QB_BUILD_DIR) + "/package/quellbox-setup.pkg";
    ASSERT_TRUE(fs::exists(package)) << package;
    TKvXLanguageList languages(true);
    int64_t offset = 0;
    // Returns the number of languages read (1) and sets offset to where the setup data starts. The
    // block below checks that offset against the container's total size.
    EXPECT_EQ(kvinst::ReadPackageLanguages(package, offset, languages), 1);
    ASSERT_EQ(languages.Count(), 1);
    EXPECT_EQ(languages.GetItem(0)->Header.LangID, 9);
    EXPECT_EQ(languages.GetItem(0)->GetWord("CapInitializingSetup"), "Initializing Setup");
    {
        TFileStream stream(package, fmOpenRead);
        TKvXResStream container;
        ASSERT_TRUE(container.OpenStream(kvrRead, 0, &stream));
        EXPECT_EQ(kvfxtest::Extract(container, 0, 23), kvinst::BuiltinEnglishLanguageFile());
        EXPECT_EQ(container.GetTotalSize(), offset);
    }
    TFileStream stream(package, fmOpenRead);
    TKvXInstall s;
    // This time BaseOffset comes from ReadPackageLanguages rather than from the container, a
    // second way of finding the setup data.
    s.BaseOffset = offset;
    ASSERT_TRUE(s.LoadFromStream(stream, true));
    EXPECT_EQ(s.DefaultLanguage, 9);
    EXPECT_EQ(s.GetText(9, "readme"), ReadFile(std::string(QB_SOURCE_DIR) + "/installer/packer/texts/readme.rtf"));
    EXPECT_EQ(s.GetText(9, "license"), ReadFile(std::string(QB_SOURCE_DIR) + "/installer/packer/texts/license.rtf"));
    EXPECT_EQ(s.Components.Count(), 2);
    EXPECT_EQ(s.Searches.Count(), 1);
    EXPECT_EQ(s.Imports.Count(), 1);
    int sounds = 0;
    // Counts the file objects in the sounds component; the built package is expected to hold two.
    for (TKvXInstFileObject* f : OfClass<TKvXInstFileObject>(s.InstallObjects)) sounds += f->Component == kSoundsComponent;
    EXPECT_EQ(sounds, 2);
    // Our prebuilt filters go beside the program, with it.
    size_t shipped = 0;
    // Counts the .flt files in the source filters folder. Each must appear as a file object in
    // component 0 under <install>.
    for (const auto& entry : fs::directory_iterator(std::string(QB_SOURCE_DIR) + "/app/filters"))
        shipped += entry.path().extension() == ".flt";
    size_t filters = 0;
    for (TKvXInstFileObject* f : OfClass<TKvXInstFileObject>(s.InstallObjects))
        if (f->FileName.ends_with(".flt")) {
            ++filters;
            EXPECT_EQ(f->Component, 0) << f->FileName;
            EXPECT_TRUE(f->FileName.starts_with("<install>")) << f->FileName;
        }
    // At least three filters must ship, so that an empty folder cannot make the count comparison
    // pass trivially.
    EXPECT_GE(shipped, 3u);
    EXPECT_EQ(filters, shipped);
}
