// Test support: the process in a locale of the user's for the lifetime of the object, as a
// desktop session starts a program in it: the C library then gives its texts (strerror's) in
// that locale's language and character set. The locale is made in a folder of the test's own
// (LOCPATH), nothing is installed: for UTF-8 the machine's C.UTF-8 data under the name asked
// for (the name chooses the language of the C library's texts), for another character set
// made with localedef (about half a second). Active() is false, with the reason in Why(), when
// it cannot be made here or the C library has no texts in that language (Debian's libc-l10n,
// which the locales package brings). The previous locale and LOCPATH come back at the end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qbtest {

class UserLocale {
public:
    // name as a user's LANG says it ("ru_RU.UTF-8"); charset its character set as localedef
    // knows it ("UTF-8", "ISO-8859-1").
    UserLocale(const std::string& name, const std::string& charset)
    {
        savedLocale_ = std::setlocale(LC_ALL, nullptr);
        if (const char* old = std::getenv("LOCPATH")) savedPath_ = old;
        std::string tmpl = (std::filesystem::temp_directory_path() / "qblocale-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            why_ = "no temporary folder";
            return;
        }
        folder_ = tmpl;
        const std::string target = folder_ + "/" + name;
        const char* cUtf8 = "/usr/lib/locale/C.utf8";
        const bool utf8 = charset == "UTF-8";
        if (utf8 && std::filesystem::exists(std::string(cUtf8) + "/LC_CTYPE")) {
            if (::symlink(cUtf8, target.c_str()) != 0) {
                why_ = "no link to the C.UTF-8 locale";
                return;
            }
        } else if (!Run({"localedef", "-i", "C", "-f", charset, target}) ||
                   !std::filesystem::exists(target + "/LC_CTYPE")) {
            why_ = "localedef cannot make a locale of " + charset + " (the locales package)";
            return;
        }
        ::setenv("LOCPATH", folder_.c_str(), 1);
        set_ = true;
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
            why_ = "the locale " + name + " cannot be set";
            return;
        }
        if (std::string(std::strerror(ENOENT)) == "No such file or directory") {
            why_ = "the C library has no texts for " + name + " (libc-l10n)";
            return;
        }
        active_ = true;
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    ~UserLocale()
    {
        if (set_) {
            if (savedPath_)
                ::setenv("LOCPATH", savedPath_->c_str(), 1);
            else
                ::unsetenv("LOCPATH");
        }
        std::setlocale(LC_ALL, savedLocale_.c_str());
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    bool Active() const { return active_; }
    const std::string& Why() const { return why_; }

private:
    // Runs a program found on PATH, its output thrown away; true when it ended with 0.
    static bool Run(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return false;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string savedLocale_;
    std::optional<std::string> savedPath_;
    std::string folder_;
    std::string why_;
    bool set_ = false;
    bool active_ = false;
};

// Runs body in the user's locale name (of character set charset) when it can be made here,
// else says why not on the test's output. True when body ran.
inline bool InUserLocale(const std::string& name, const std::string& charset, const std::function<void()>& body)
{
    const UserLocale locale(name, charset);
    if (!locale.Active()) {
        std::printf("skipped %s: %s\n", name.c_str(), locale.Why().c_str());
        return false;
    }
    body();
    return true;
}

}  // namespace qbtest
