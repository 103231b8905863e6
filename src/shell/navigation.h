// The interactive mode: screen set-up and the navigation loop.
#pragma once
#include <string>

// The locator if valid, else what the user types until it is.
std::string PromptUntilValid(std::string locator);
// A step's way on when it had nothing to show: back in History, or the
// address prompt when History is empty.
void RecoverFromSkip();
// Never returns: the program ends in QuitProgram.
[[noreturn]] void RunInteractive();
