// Test support for a process that races a walk, removal or mode change in a folder tree.
// ScratchFolder: a fresh folder in memory (/dev/shm) when the system has one, else below a
// given folder, removed with what is in it when the object goes; a tree there fills and empties
// fast. EntryExchanger: a thread that, from its start until the object goes, exchanges each
// entry of a list (a folder or file of the tree) with its partner (a link to something outside
// the tree) through renameat2 RENAME_EXCHANGE, round after round; its constructor returns once
// the first round is done, so the race is under way.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qbtest {

class ScratchFolder {
public:
    // otherwise: the folder to use (with its "/") when there is no memory for one.
    explicit ScratchFolder(const std::string& otherwise)
    {
        std::string place = "/dev/shm/qbtest-XXXXXX";
        inMemory_ = ::mkdtemp(place.data()) != nullptr;
        path_ = inMemory_ ? place + "/" : otherwise;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ec;
        if (inMemory_) std::filesystem::remove_all(path_, ec);
    }
    // The folder, with its "/".
    const std::string& Path() const { return path_; }
    bool InMemory() const { return inMemory_; }

private:
    std::string path_;
    bool inMemory_ = false;
};

class EntryExchanger {
public:
    // Each pair: an entry of the tree and the link it is exchanged with.
    explicit EntryExchanger(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs))
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                for (const auto& [entry, link] : pairs_)
                    (void)::renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
                ++rounds_;
            }
        });
        while (rounds_.load() == 0) std::this_thread::yield();
    }
    EntryExchanger(const EntryExchanger&) = delete;
    EntryExchanger& operator=(const EntryExchanger&) = delete;
    ~EntryExchanger()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

}  // namespace qbtest
