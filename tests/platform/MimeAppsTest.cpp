/*
 * Tests the helpers that turn a MIME type into the argument vector of its default handler. They
 * cover the Exec-line tokenizer, the readers for mimeapps.list sections and Desktop Entry keys,
 * and the lookup through the XDG folders that joins them. The tests point the XDG variables into a
 * temporary root, so each lookup sees only the files written here. Files are written in an order
 * where each new list or entry should override the previous result.
 */
#include "platform/MimeApps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/StubPrograms.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

TEST(MimeApps, ExecLineTable)
{
    // Each row gives an Exec value, whether parsing should succeed, and the argv expected; argv is
    // only compared when ok is true. The rows cover dropped field codes (%u, %U, %f, %F, %i, %c,
    // %k, even inside quotes), %% becoming %, quoted words with backslash escapes, an unknown %z
    // kept literally, and failures on an unterminated quote, a line of only a field code, and an
    // empty line.
    const struct {
        const char* exec;
        bool ok;
        std::vector<std::string> argv;
    } cases[] = {
        {"thunderbird %u", true, {"thunderbird"}},
        {"/usr/bin/mail-app -compose %U --x", true, {"/usr/bin/mail-app", "-compose", "--x"}},
        {"\"/opt/My Mail/mail\" --to=%u", true, {"/opt/My Mail/mail", "--to="}},
        {"app \"say \\\"hi\\\" \\$x \\`y\\` \\\\z\"", true, {"app", "say \"hi\" $x `y` \\z"}},
        {"app 100%% %f%F \"%u\" \"\"", true, {"app", "100%", ""}},
        {"app %i %c %k", true, {"app"}},
        {"app %z", true, {"app", "%z"}},  // not a field code
        {"  app\t-a  ", true, {"app", "-a"}},
        {"\"app", false, {}},
        {"%u", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // argv starts non-empty, so a passing case also shows that the parser replaces the old
        // contents rather than appending to them.
        std::vector<std::string> argv{"old"};
        EXPECT_EQ(ParseDesktopExec(c.exec, argv), c.ok) << c.exec;
        if (c.ok) {
            EXPECT_EQ(argv, c.argv) << c.exec;
        }
    }
}

TEST(MimeApps, ListAndEntryReaders)
{
    // Only the Default Applications group counts: the mailto line under Added Associations is
    // ignored, the comment line is skipped, blanks around '=' are trimmed, and the trailing ';'
    // yields no empty id.
    const std::string list =
        "[Added Associations]\nx-scheme-handler/mailto=added.desktop;\n"
        "[Default Applications]\n# comment\ntext/html=web.desktop\n"
        "x-scheme-handler/mailto = one.desktop;two.desktop;\n";
    EXPECT_EQ(DefaultApplicationsIn(list, "x-scheme-handler/mailto"), (std::vector<std::string>{"one.desktop", "two.desktop"}));
    EXPECT_EQ(DefaultApplicationsIn(list, "text/html"), (std::vector<std::string>{"web.desktop"}));
    EXPECT_TRUE(DefaultApplicationsIn(list, "x-scheme-handler/http").empty());

    const std::string entry =
        "[Desktop Entry]\nName=Mail\nExec=mail\\sapp -a\\\\b \\$x\n[Desktop Action New]\nExec=other\n";
    std::string value;
    ASSERT_TRUE(DesktopEntryValue(entry, "Exec", value));
    EXPECT_EQ(value, "mail app -a\\b \\$x");
    // A key absent from the Desktop Entry group makes the reader return false.
    EXPECT_FALSE(DesktopEntryValue(entry, "Hidden", value));
}

TEST(MimeApps, DefaultApplicationFromTheXdgFolders)
{
    qbtest::TempRoot root;
    const std::string config = root.Path() + "config/";
    const std::string data = root.Path() + "data/";
    const std::string system = root.Path() + "system/";
    // XDG_CONFIG_DIRS names a folder that is never created, so only the home config list and the
    // data folders can supply answers.
    qbtest::ScopedEnv e1("XDG_CONFIG_HOME", config);
    qbtest::ScopedEnv e2("XDG_CONFIG_DIRS", root.Path() + "etc-xdg");
    qbtest::ScopedEnv e3("XDG_DATA_HOME", data);
    qbtest::ScopedEnv e4("XDG_DATA_DIRS", system);
    // With "Test:Other" as the desktop, the desktop-specific list searched is test-mimeapps.list,
    // as the step further down shows.
    qbtest::ScopedEnv e5("XDG_CURRENT_DESKTOP", "Test:Other");
    for (const std::string& f : {config, data + "applications/", system + "applications/kde4/"})
        std::filesystem::create_directories(f);

    std::vector<std::string> argv;
    // With every folder still empty, no list names a handler, so the lookup fails.
    EXPECT_FALSE(DefaultApplicationCommand("x-scheme-handler/mailto", argv));

    // The system's list names an entry in a sub-folder; the user's list a hidden entry first.
    std::ofstream(system + "applications/mimeapps.list") << "[Default Applications]\nx-scheme-handler/mailto=kde4-kmail.desktop\n";
    // The id with a "kde4-" prefix resolves to the file in the kde4 sub-folder of applications, so
    // a dash in an id may stand for a folder separator.
    std::ofstream(system + "applications/kde4/kmail.desktop") << "[Desktop Entry]\nExec=kmail %u\n";
    ASSERT_TRUE(DefaultApplicationCommand("x-scheme-handler/mailto", argv));
    EXPECT_EQ(argv, (std::vector<std::string>{"kmail"}));

    // The user's list beats the system's. gone.desktop has no file and hidden.desktop sets
    // Hidden=true, so both are skipped and the third id is used, with its quoted path kept as one
    // argument.
    std::ofstream(config + "mimeapps.list") << "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;hidden.desktop;mine.desktop\n";
    std::ofstream(data + "applications/hidden.desktop") << "[Desktop Entry]\nHidden=true\nExec=hidden\n";
    std::ofstream(data + "applications/mine.desktop") << "[Desktop Entry]\nExec=\"/opt/my mail\" -compose %u\n";
    ASSERT_TRUE(DefaultApplicationCommand("x-scheme-handler/mailto", argv));
    EXPECT_EQ(argv, (std::vector<std::string>{"/opt/my mail", "-compose"}));

    // The desktop's own list comes before the general one.
    std::ofstream(config + "test-mimeapps.list") << "[Default Applications]\nx-scheme-handler/mailto=kde4-kmail.desktop\n";
    ASSERT_TRUE(DefaultApplicationCommand("x-scheme-handler/mailto", argv));
    EXPECT_EQ(argv, (std::vector<std::string>{"kmail"}));

    // An id cannot lead out of the applications folders.
    std::ofstream(config + "test-mimeapps.list") << "[Default Applications]\ntext/x-test=../../x.desktop\n";
    EXPECT_FALSE(DefaultApplicationCommand("text/x-test", argv));
}

}  // namespace
