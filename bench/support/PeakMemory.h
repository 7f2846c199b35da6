#pragma once

// The benchmarks' memory figures: the resident set and its peak, from /proc/self.

#include <fstream>
#include <string>

#include <malloc.h>

namespace benchmem {

// Kilobytes of a field of /proc/self/status ("VmRSS:", "VmHWM:"), -1 when it cannot be read.
inline long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string name(field);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(name.size()));
    return -1;
}

inline long residentKb()
{
    return statusKb("VmRSS:");
}

// The peak resident set since the last resetPeak.
inline long peakKb()
{
    return statusKb("VmHWM:");
}

// Returns freed memory to the system and starts the peak anew from what is resident now.
inline void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchmem
