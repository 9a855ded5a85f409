// The most memory a benchmark's runs hold at once beyond what the process held before them:
// Start forgets the process's peak resident size (the system's "high water mark"), Megabytes
// gives the peak since, less the resident size at Start. Linux only; where the mark cannot be
// reset the figure includes the earlier peak. Faults counts the page faults taken since Start
// (each maps in a page: 4 KB, or 2 MB where memory takes large pages), which on a virtual
// machine cost far more than the writing that causes them.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace qbbench {

class TPeakMemory {
public:
    TPeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = StatusKilobytes("VmRSS:");
        faults_ = MinorFaults();
    }

    double Megabytes() const { return double(StatusKilobytes("VmHWM:") - start_) / 1024.0; }
    double Faults() const { return double(MinorFaults() - faults_); }

private:
    static long StatusKilobytes(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
        return 0;
    }

    static long MinorFaults()
    {
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        return use.ru_minflt;
    }

    long start_ = 0;
    long faults_ = 0;
};

}  // namespace qbbench
