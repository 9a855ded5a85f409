// Waiting for what a real program's windows show before a test acts on them. The program
// started with QB_WIDGET_STATE=<file> rewrites that file whenever its windows change (see
// foundation/gui/XWidgetState.h); a test that is about to press a key or click waits here,
// with a bound, until the window it means is shown (and active, when the key goes to it) and
// the control the key or click reaches is shown and enabled.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qbtest {

// Where a control lies in its window.
struct ControlPlace {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class WidgetState {
public:
    explicit WidgetState(std::string file) : file_(std::move(file)) {}
    // The variable that makes the program write the file.
    std::string Variable() const { return "QB_WIDGET_STATE=" + file_; }
    const std::string& File() const { return file_; }

    // Waits up to ms for a shown window whose title matches the regular expression title and,
    // with active, is the active window; when control is not empty, for a control of that
    // window whose object name or button text is control to be shown and enabled as well.
    // True when it came; the last report read is kept for the test's message (Last()).
    // The control's place in its window in place, when given.
    bool WaitFor(const std::string& title, const std::string& control, bool active, int ms = 60000,
                 ControlPlace* place = nullptr)
    {
        const std::regex pattern(title);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (Holds(pattern, control, active, place)) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The last report read.
    const std::string& Last() const { return last_; }

private:
    static std::vector<std::string> Fields(const std::string& line)
    {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream in(line);
        while (std::getline(in, field, '\t')) fields.push_back(field);
        return fields;
    }

    bool Holds(const std::regex& title, const std::string& control, bool active, ControlPlace* place)
    {
        std::ifstream in(file_, std::ios::binary);
        last_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::istringstream lines(last_);
        std::string line, window;
        bool windowReady = false;
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = Fields(line);
            if (f.size() >= 3 && f[0] == "window") {
                window = f[1];
                windowReady = std::regex_search(window, title) && (!active || f[2] == "1");
                if (windowReady && control.empty()) return true;
            } else if (windowReady && f.size() >= 11 && f[0] == "control" && f[1] == window &&
                       (f[2] == control || f[4] == control) && f[5] == "1") {
                if (place) *place = {std::stoi(f[7]), std::stoi(f[8]), std::stoi(f[9]), std::stoi(f[10])};
                return true;
            }
        }
        return false;
    }

    std::string file_;
    std::string last_;
};

}  // namespace qbtest
