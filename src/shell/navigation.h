// The interactive mode: screen set-up and the navigation loop.
#pragma once
#include <string>

std::string PromptUntilValid(std::string locator);
void RecoverFromSkip();
[[noreturn]] void RunInteractive();
