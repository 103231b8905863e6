// The temporary file of a save under way. Its name is kept where every
// ending of the program can reach it, so that exit and the signals that end
// the program remove it and no cut file is left behind.
#pragma once
#include <string>

// Creates path exclusively for writing (mode 0666 less the umask, as any new
// file) and remembers it; -1 with errno set when it cannot be created.
int CreateUnfinishedFile(const std::string& path);
// The remembered file needs no removing any more: it took its final name.
void ForgetUnfinishedFile();
// Removes the remembered file, if any, and forgets it. Called at exit, and
// by the handlers of the signals that end the program: async-signal-safe.
void RemoveUnfinishedFile();
