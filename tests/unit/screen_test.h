// For drawing tests: an in-memory screen made the program's terminal, and a
// check of a run of cells with their colours.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "term/memory_screen.h"
#include "ui/frame.h"
#include "ui/message.h"
#include "view/viewer.h"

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

// Runs view on the page resource, fetched from here, with the frame showing
// here, until the viewer returns or the scripted keys run out (no choice).
using Viewer = ViewerChoice (*)(std::string_view, const std::string&, const QuitQuestion&);
inline ViewerChoice ViewResource(const std::string& resource, const std::string& here, Viewer view)
{
    SetFrameAddress(here);
    try {
        return view(resource, here, UserConfirmsQuit);
    } catch (const MemoryScreen::OutOfKeys&) {
        return {};
    }
}
