// A folder of a benchmark's own: made fresh below the temp folder under a name no other run
// takes, and removed with everything in it when the object ends, so a run leaves nothing
// behind. Keep it in a function-local static for files made once per process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qbbench {

class TBenchFolder {
public:
    TBenchFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl + "/";
    }
    ~TBenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;

    // The folder, ending in "/".
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qbbench
