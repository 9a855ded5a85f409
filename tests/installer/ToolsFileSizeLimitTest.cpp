// The build's tools under a file-size limit (as "ulimit -f" sets it, SIGXFSZ at its default
// action): each says that the file it was asked to write is too large, naming that file, and
// ends with status 1 instead of being ended by the signal; the old file stays and no temporary
// file is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/FileSystemLimits.h"
#include "support/FolderFiles.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

using qbtest::FileBytes;
using qbtest::NamesIn;
using qbtest::WriteBytes;

TEST(ToolsUnderAFileSizeLimit, TheyNameTheFileAndTheReason)
{
    qbtest::TempRoot root;
    // A stand-in program for the package that does not compress below the limit (the language
    // file is some 3 KiB).
    const std::string program = root.Path() + "quellbox";
    std::string noise(256 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    WriteBytes(program, "#!/bin/sh\n# @(#)quellbox 5.2.0.1\nexit 0\n" + noise);
    const std::string build = QB_BUILD_DIR;
    const struct {
        const char* tool;
        std::string file;  // what the tool is asked to write, in a folder of its own
        std::vector<std::string> args;
        std::string said;
    } runs[] = {
        {"kvlgmake", "out/english.lg",
         {build + "/installer/kvlgmake", "--out", root.Path() + "kvlgmake/out/english.lg", "--words",
          std::string(QB_SOURCE_DIR) + "/installer/lang/english.txt"},
         "kvlgmake: " + root.Path() + "kvlgmake/out/english.lg cannot be written: File too large\n"},
        {"kvpack", "out/x.pkg",
         {build + "/installer/packer/kvpack", root.Path() + "kvpack/out/x.pkg", "5.2.0.1", program},
         "kvpack: " + root.Path() + "kvpack/out/x.pkg: File too large\n"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.tool);
        const std::string file = root.Path() + r.tool + "/" + r.file;
        const std::string folder = fs::path(file).parent_path().string();
        fs::create_directories(folder);
        WriteBytes(file, "old");
        const qbtest::ProgramEnd end = qbtest::RunUnderFileSizeLimit(r.args, 1024);
        EXPECT_EQ(end.Signal, 0) << "ended by a signal";
        EXPECT_EQ(end.Status, 1);
        EXPECT_EQ(end.Output, r.said);
        EXPECT_EQ(FileBytes(file), "old");
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{fs::path(file).filename().string()}) << "no temporary left";
    }
}

}  // namespace
