// Test support: stand-in programs (xdg-open, xdg-email, a browser, a mail program) in a
// folder of their own that comes first in PATH for the lifetime of the object. Each stub
// appends the argument vector of every call to a log (one argument a line, "<end>" after
// each call) and ends with the status it was made with; a blocking stub first waits until
// the test releases it. Also: a scoped environment variable.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qbtest {

// Sets (or with nullopt removes) an environment variable and restores it at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

using TCall = std::vector<std::string>;

class StubPrograms {
public:
    // Makes folder/bin (folder ends in "/") and puts it first in PATH.
    explicit StubPrograms(const std::string& folder)
        : bin_(folder + "stub-bin/"), path_("PATH", bin_ + ":" + CurrentPath())
    {
        std::filesystem::create_directories(bin_);
    }

    // Writes the stub name; returns its path.
    std::string Add(const std::string& name, int exitCode, bool blocking = false)
    {
        const std::string file = bin_ + name;
        std::ofstream out(file, std::ios::trunc);
        out << "#!/bin/sh\n";
        if (blocking) {
            const std::string fifo = bin_ + name + ".fifo";
            ::unlink(fifo.c_str());
            if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
            out << "read released < '" << fifo << "'\n";
        }
        out << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << Log(name) << "'; done\n"
            << "printf '<end>\\n' >> '" << Log(name) << "'\n"
            << "exit " << exitCode << "\n";
        out.close();
        ::chmod(file.c_str(), 0755);
        return file;
    }

    // Lets a blocking stub go on.
    void Release(const std::string& name)
    {
        const int fd = ::open((bin_ + name + ".fifo").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        const ssize_t n = ::write(fd, "go\n", 3);
        (void)n;
        ::close(fd);
    }

    // The calls logged so far.
    std::vector<TCall> Calls(const std::string& name) const
    {
        std::vector<TCall> calls;
        std::ifstream in(Log(name));
        TCall call;
        for (std::string line; std::getline(in, line);) {
            if (line == "<end>") {
                calls.push_back(call);
                call.clear();
            } else {
                call.push_back(line);
            }
        }
        return calls;
    }

    // Waits (at most 20 s) until the stub has logged count calls; the calls then.
    std::vector<TCall> WaitForCalls(const std::string& name, size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<TCall> calls = Calls(name);
        while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            calls = Calls(name);
        }
        return calls;
    }

    const std::string& Folder() const { return bin_; }

private:
    static std::string CurrentPath()
    {
        const char* p = std::getenv("PATH");
        return p ? p : "/usr/bin:/bin";
    }
    std::string Log(const std::string& name) const { return bin_ + name + ".log"; }

    std::string bin_;
    ScopedEnv path_;
};

}  // namespace qbtest
