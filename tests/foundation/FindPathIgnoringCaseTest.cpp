// Finding the files of older Windows data whatever the case of their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/XSysUtils.h"
#include "support/TempRoot.h"

namespace {

TEST(FindPathIgnoringCase, EachPartInAnyCase)
{
    qbtest::TempRoot root;
    const std::string r = root.Path();
    std::filesystem::create_directories(r + "Ini");
    std::filesystem::create_directories(r + "ACCOUNTS");
    // Both spellings of "same.txt" and of "b.txt" are created so that the choice between existing
    // names can be checked.
    for (const char* file : {"Ini/QuellBox.INI", "ACCOUNTS/Account1.ini", "same.txt", "SAME.TXT", "B.txt", "b.TXT"})
        std::ofstream(r + file) << "x";
    // Each path part is matched on its own. Upper-case bytes sort before lower-case ones, so
    // "SAME.TXT" and "B.txt" come first. A missing part, or a part below a file, gives "". A ".."
    // part stays as written.
    const struct {
        const char* Relative;
        std::string Found;
    } cases[] = {
        {"Ini/quellbox.ini", r + "Ini/QuellBox.INI"},
        {"ini/QUELLBOX.INI", r + "Ini/QuellBox.INI"},
        {"accounts", r + "ACCOUNTS"},
        {"Accounts/account1.INI", r + "ACCOUNTS/Account1.ini"},
        {"same.txt", r + "same.txt"},  // as written, when it exists
        {"SAME.TXT", r + "SAME.TXT"},
        {"Same.Txt", r + "SAME.TXT"},  // else the first in name order
        {"b.txt", r + "B.txt"},
        {"missing.ini", ""},
        {"Ini/missing.ini", ""},
        {"Ini/quellbox.ini/deeper", ""},
        {"Ini/../same.txt", r + "Ini/../same.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(FindPathIgnoringCase(r, c.Relative), c.Found) << c.Relative;
    // An empty base, or a base folder that does not exist, finds nothing.
    EXPECT_EQ(FindPathIgnoringCase("", "same.txt"), "");
    EXPECT_EQ(FindPathIgnoringCase(r + "nowhere/", "same.txt"), "");
}

}  // namespace
