// For drawing tests: an in-memory screen made the program's terminal, and a
// check of a run of cells with their colours.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/state.h"
#include "net/fetch.h"
#include "ui/frame.h"
#include "term/memory_screen.h"
#include "shell/navigation.h"
#include "shell/quit.h"

// A cols x rows screen, its size taken, as at start-up.
inline MemoryScreen& UseScreen(int cols, int rows)
{
    static std::unique_ptr<MemoryScreen> screen;
    screen = std::make_unique<MemoryScreen>(cols, rows);
    Term = screen.get();
    UpdateScreenSize();
    return *screen;
}

// The cells from row, col on hold the characters of text, in fg on bg.
inline ::testing::AssertionResult CellsAre(const MemoryScreen& screen, int row, int col,
                                           const std::string& text, int fg, int bg)
{
    int cells = TextWidth(text);
    std::string shown = screen.text(row, col, cells);
    if (shown != text)
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << ": \"" << shown << "\" instead of \""
               << text << "\"";
    for (int k = col; k < col + cells; ++k) {
        const auto& cell = screen.at(row, k);
        if (cell.fg != fg || cell.bg != bg)
            return ::testing::AssertionFailure() << "row " << row << " col " << k << ": colours "
                                                 << cell.fg << "/" << cell.bg << " instead of "
                                                 << fg << "/" << bg;
    }
    return ::testing::AssertionSuccess();
}

// Holds resource in FileBuffer as a fetch leaves it and runs view (a viewer
// of the held page) until it returns or the scripted keys run out; the
// navigation loop then acts on the choice returned, and it is given back.
using Viewer = ViewerChoice (*)(std::string_view, const std::string&, const QuitQuestion&);
inline ViewerChoice ViewResource(const std::string& resource, Viewer view)
{
    FileBuffer.renew(resource.size());
    std::copy(resource.begin(), resource.end(), FileBuffer.data());
    FileSize = resource.size();
    NextURL.clear();
    SetFrameAddress(CurrentURL);
    ViewerChoice choice;
    try {
        choice = view(std::string_view(FileBuffer.data(), FileSize), CurrentURL, UserConfirmsQuit);
    } catch (const MemoryScreen::OutOfKeys&) {
    }
    ActOnChoice(choice);
    return choice;
}
