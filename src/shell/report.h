// How the shell tells the user what a fetch does and what came of it: a
// box for each step in the window, a plain line for each in batch mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "net/outcome.h"
#include "ui/message.h"

class Reporter : public FetchWatch {
public:
    // A message of the shell; wait as for ShowMessage.
    virtual void tell(std::string_view text, int wait) = 0;
    // The fetch has returned.
    virtual void ended() {}
};

// The window: a box for each step and the progress box, which follow a
// resize at once; Escape gives up.
class WindowReport : public Reporter {
public:
    void resolving() override;
    void connecting(const std::string& address) override;
    void waiting(const std::string& address) override;
    void proxyLine(const std::string& line) override;
    void progress(int64_t bytes) override;
    bool escapePressed() override;
    std::vector<int> keyboard() override;
    void tell(std::string_view text, int wait) override;
    void ended() override;

private:
    void show(const std::string& text);
    WorkBox box;
    bool too_small = false;  // the too-small line is shown, not the box
};

// Batch mode: a line for each step, for the request and for each message;
// nothing waits and nothing gives up.
class LineReport : public Reporter {
public:
    void resolving() override;
    void connecting(const std::string& address) override;
    void waiting(const std::string& address) override;
    void requested(const std::string& selector) override;
    void proxyLine(const std::string& line) override;
    void tell(std::string_view text, int wait) override;
};

// "Downloading... " and the amount in a field of 13 characters.
std::string ProgressText(int64_t bytes);
