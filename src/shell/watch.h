// A fetch as the user sees it: the boxes of the window or the lines of
// batch mode, and what the shell makes of the fetch's outcome.
#pragma once
#include <cstdint>
#include <string>

#include "net/fetch.h"

// The window: a box for each step, the progress box, Escape gives up.
class WindowWatch : public FetchWatch {
public:
    void resolving() override;
    void connecting(const std::string& address) override;
    void waiting(const std::string& address) override;
    void proxyLine(const std::string& line) override;
    void progress(int64_t bytes) override;
    bool escapePressed() override;
    std::vector<int> keyboard() override;
};

// Batch mode: a line for each step and for the request; nothing gives up.
class BatchWatch : public FetchWatch {
public:
    void resolving() override;
    void connecting(const std::string& address) override;
    void waiting(const std::string& address) override;
    void requested(const std::string& selector) override;
    void proxyLine(const std::string& line) override;
};

// "Downloading... " and the amount in a field of 13 characters.
void ShowProgress(int64_t bytes);

// FetchResource watched as the mode wants, for a step of the shell. With
// SkipView set it fetches nothing: the page held in FileBuffer is shown
// again. A host not found, or a connection that could not start its
// threads, is told and marks the step as one with nothing to show; a
// connection or a tunnel that failed ends the program.
FetchResult FetchForStep(const std::string& locator, const std::string& query,
                         const ByteSink& sink = {});
