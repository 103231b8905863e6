/*
 * Defines the program-wide values with their starting state: no proxy, no batch mode, empty
 * history.
 */
#include "common/state.h"

std::string ProxyHost;
int ProxyPort = 0;
std::string ProxyAuth;

std::string CurrentURL;
std::string NextURL;
std::string QueryText;
bool SkipView = false;
std::string SaveToFile;
bool FirstPrompt = true;

bool BatchMode = false;

std::string History[256];
