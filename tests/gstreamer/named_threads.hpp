// SPDX-License-Identifier: MIT
// Threads of this process counted by name, as /proc lists them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// The threads alive in this process named name (a thread that has just ended may linger a moment
// as a zombie: not counted).
inline int namedThreads(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string seen;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(comm, seen) || seen != name || !std::getline(stat, line))
            continue;
        const std::size_t end = line.rfind(')');  // the name in parentheses, then the state
        if (end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z' &&
            line[end + 2] != 'X')
            ++count;
    }
    return count;
}
