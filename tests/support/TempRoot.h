// Test support: a fresh temporary folder that QUELLBOX_ROOT points to for the lifetime of
// the object, so special folders, the registry store and lock files of a test live there.
// The folder and everything in it are removed at the end, and QUELLBOX_ROOT is restored.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qbtest {

class TempRoot {
public:
    TempRoot()
    {
        const char* old = std::getenv("QUELLBOX_ROOT");
        if (old) old_ = old;
        std::string tmpl = (std::filesystem::temp_directory_path() / "qbtest-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl + "/";
        ::setenv("QUELLBOX_ROOT", tmpl.c_str(), 1);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    ~TempRoot()
    {
        if (old_)
            ::setenv("QUELLBOX_ROOT", old_->c_str(), 1);
        else
            ::unsetenv("QUELLBOX_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    // The folder, with a trailing "/".
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::optional<std::string> old_;
};

}  // namespace qbtest
