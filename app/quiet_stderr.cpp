// SPDX-License-Identifier: MIT
#include "quiet_stderr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int silenceStandardError() {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    if (saved < 0)
        return -1;
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) {
        close(saved);
        return -1;
    }
    dup2(devNull, STDERR_FILENO);
    close(devNull);
    return saved;
}

void restoreStandardError(int savedDescriptor) {
    if (savedDescriptor < 0)
        return;
    std::fflush(stderr);
    dup2(savedDescriptor, STDERR_FILENO);
    close(savedDescriptor);
}

void keepQtWarningsOff() {
    // Read by Qt when the first window starts it; no overwrite keeps the user's own rules.
    setenv("QT_LOGGING_RULES", "default.warning=false", 0);
}
