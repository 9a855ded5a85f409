/*
 * Writes and removes a program's autostart desktop entry in the startup folder. It checks the file
 * name and the exact text produced, and checks that removal deletes only a file whose stored run
 * value matches the name asked for.
 */
#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/SpecialFolders.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

std::string ReadAll(const std::string& file)
{
    std::ifstream in(file);
    // Reads the whole file into one string; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Autostart, EntryStartsTheProgramWithQuotedArguments)
{
    qbtest::TempRoot root;
    std::string error;
    ASSERT_TRUE(WriteAutostartEntry("Korvane Quellbox", "/opt/My Programs/quellbox", {"/a", "100%", "say \"hi\" $x\\"},
                                    error))
        << error;
    const std::string file = AutostartEntryFile("Korvane Quellbox");
    EXPECT_EQ(file, SpecialFolderPath(sfStartup) + "korvane-run-Korvane-Quellbox.desktop");
    EXPECT_EQ(ReadAll(file),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Korvane Quellbox\n"
              "Exec=\"/opt/My Programs/quellbox\" /a 100%% \"say \\\\\"hi\\\\\" \\\\$x\\\\\\\\\"\n"
              "X-Korvane-RunValue=Korvane Quellbox\n");
    // An argument with a line break and an empty name are both refused.
    EXPECT_FALSE(WriteAutostartEntry("Bad", "/opt/q", {"line\nbreak"}, error));
    EXPECT_FALSE(WriteAutostartEntry("", "/opt/q", {}, error));
}

TEST(Autostart, RemovalTouchesOnlyOurOwnEntry)
{
    qbtest::TempRoot root;
    std::string error;
    ASSERT_TRUE(WriteAutostartEntry("A B", "/opt/q", {"/a"}, error));
    const std::string file = AutostartEntryFile("A B");
    // "A-B" maps to the same file but is another value: its removal leaves the entry.
    EXPECT_TRUE(RemoveAutostartEntry("A-B", error));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(RemoveAutostartEntry("A B", error));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(RemoveAutostartEntry("A B", error));  // nothing left: fine

    // A file of another program in the autostart folder is never removed.
    const std::string foreign = SpecialFolderPath(sfStartup) + "other.desktop";
    std::ofstream(foreign) << "[Desktop Entry]\nExec=/usr/bin/other\n";
    EXPECT_TRUE(RemoveAutostartEntry("other", error));
    EXPECT_TRUE(std::filesystem::exists(foreign));
}

}  // namespace
