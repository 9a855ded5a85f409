/*
 * Tests the installer unit's start and end. InitKvXInst takes the stage texts from the current
 * language and keeps them in step with later language loads until DoneKvXInst is called. It also
 * refreshes start state such as IsAdministratorAtStart. TearDown ends the unit and clears the
 * language, so no listener or words carry over to the next test.
 */
#include "installer/KvXInst.h"

#include <gtest/gtest.h>

#include "foundation/XStreams.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"

using namespace kvinst;

namespace {

// Replaces all words of the current language with the given lines.
void LoadWords(const std::string& words)
{
    TMemoryStream s(words);
    CurrentLanguage.ClearAndLoadWords(s, true);
}

class KvXInstTest : public testing::Test {
protected:
    void TearDown() override
    {
        DoneKvXInst();
        CurrentLanguage.Clear();
    }
};

}  // namespace

TEST_F(KvXInstTest, StageTextsFollowTheLanguage)
{
    LoadWords("TxtImporting=Importing\r\nTxtInitializing=Starting\r\nTxtRemovingProgramFolders=Removing folders\r\n"
              "TxtUnregisteringFiles=Unregistering\r\nTxtCreatingIcons=Icons\r\n");
    InitKvXInst();
    // Several stages share a text: 7 and 8 both give the icons text, and 9 and 13 give the start
    // text. Stages without an entry give "".
    EXPECT_EQ(InstallStageText(4), "Importing");
    EXPECT_EQ(InstallStageText(7), "Icons");
    EXPECT_EQ(InstallStageText(8), "Icons");
    EXPECT_EQ(InstallStageText(9), "Starting");
    EXPECT_EQ(InstallStageText(13), "Starting");
    EXPECT_EQ(UninstallStageText(5), "Removing folders");
    EXPECT_EQ(UninstallStageText(11), "Unregistering");
    EXPECT_EQ(UninstallStageText(13), "Starting");
    for (int stage : {-1, 0, 3, 14, 255}) EXPECT_EQ(InstallStageText(stage), "") << stage;
    EXPECT_EQ(UninstallStageText(4), "");

    // A new language re-texts the stages; after the unit's end it no longer does.
    LoadWords("TxtImporting=Importiere\r\n");
    EXPECT_EQ(InstallTexts[0], "Importiere");
    // A stage whose word is missing from the new list becomes empty.
    EXPECT_EQ(InstallTexts[5], "");
    DoneKvXInst();
    LoadWords("TxtImporting=Import\r\n");
    // After DoneKvXInst, a new load no longer reaches InstallTexts.
    EXPECT_EQ(InstallTexts[0], "Importiere");
}

TEST_F(KvXInstTest, StartState)
{
    // The opposite value is set first, so the check proves that InitKvXInst overwrites it.
    IsAdministratorAtStart = !IsAdministrator();
    InitKvXInst();
    EXPECT_EQ(IsAdministratorAtStart, IsAdministrator());
    InitKvXInst();  // a second start registers no second listener
    EXPECT_TRUE(IsWinXP);
    EXPECT_EQ(OldVersion.Major, 0u);
    EXPECT_TRUE(SelectedComponents.none());
    // Bit 255 is a valid index.
    SelectedComponents.set(255);
    EXPECT_TRUE(SelectedComponents.test(255));
    SelectedComponents.reset();
}

TEST_F(KvXInstTest, OldVersionComparesMinorAsAWholeNumber)
{
    OldVersion = TKvVersion{5, 10, 0, 0};
    // A minor of 10 ranks above 2, so the parts compare as numbers and not as text.
    EXPECT_GT(CompareVersions(OldVersion, TKvVersion{5, 2, 0, 0}), 0);
    OldVersion = {};
}
