// Keeps third-party chatter off standard error for a stretch of code.
#pragma once

// Points fd 2 at /dev/null and returns a duplicate of the old fd 2 for restoreStandardError, or -1
// when nothing was changed.
int silenceStandardError();

// Undoes silenceStandardError; -1 does nothing.
void restoreStandardError(int savedDescriptor);
