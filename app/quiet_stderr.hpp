// SPDX-License-Identifier: MIT
// Keeps third-party chatter off standard error for a stretch of code.
#pragma once

// Points fd 2 at /dev/null and returns a duplicate of the old fd 2 for restoreStandardError, or -1
// when nothing was changed.
int silenceStandardError();

// Undoes silenceStandardError; -1 does nothing.
void restoreStandardError(int savedDescriptor);

// Turns off Qt's uncategorised warnings, unless the user has set QT_LOGGING_RULES. Qt prints one
// on every start without XDG_RUNTIME_DIR (as under sudo), only to say it falls back to /tmp.
// Warnings with a category (qt.qpa.xcb and the like), critical and fatal messages still show.
void keepQtWarningsOff();
