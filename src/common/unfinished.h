// The temporary file of a save under way. Its name is kept where every
// ending of the program can reach it, so that exit and the signals that end
// the program remove it and no cut file is left behind.
#pragma once
#include <string>

// Creates path exclusively for writing (mode 0666 less the umask, as any new
// file) and remembers it; -1 with errno set when it cannot be created.
int CreateUnfinishedFile(const std::string& path);
// Gives the remembered file the name and forgets it, never replacing what
// stands under the name, also where the file system can neither rename
// without replacing nor make hard links; no temporary file is left beside
// the named one. False with errno set when it cannot be done.
bool NameUnfinishedFile(const std::string& name);
// Removes the remembered file, if any, and forgets it. Called at exit, and
// by the handlers of the signals that end the program: async-signal-safe.
void RemoveUnfinishedFile();
