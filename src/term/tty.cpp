// The real terminal behind StartTerminal: termios for the keyboard, the
// termcap description named by TERM for drawing, plain lines when the
// terminal cannot be addressed.
#include "term/tty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "term/diff.h"
#include "term/keys.h"
#include "term/palette.h"
#include "term/signals.h"

namespace {

// How long the rest of a key sequence may take after its Escape, and the
// rest of a paste after its start.
constexpr int SequenceWaitMs = 30, PasteWaitMs = 1000;

int MillisecondsUntil(double end)
{
    return std::max(0, int(std::ceil((end - MonotonicSeconds()) * 1000)));
}

// Whether standard output turns a line feed into CR LF itself.
bool OutputReturns()
{
    struct termios output;
    return tcgetattr(1, &output) == 0 && (output.c_oflag & OPOST) && (output.c_oflag & ONLCR);
}

// A real serial line of 9600 baud or less: the only output slow enough for
// the description's delays to matter.
bool SlowSerialLine()
{
    struct termios output;
    const char* name = ttyname(1);
    if (!name || std::string_view(name).substr(0, 9) == "/dev/pts/" || tcgetattr(1, &output) != 0)
        return false;
    speed_t speed = cfgetospeed(&output);
    return speed != B0 && speed <= B9600;
}

// Terminals known to bracket a paste when asked to.
bool BracketsPaste(const char* name)
{
    for (std::string_view kind : {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot", "kitty"})
        if (std::string_view(name).substr(0, kind.size()) == kind) return true;
    return false;
}

// Until the first move or clear the terminal is written like a stream
// (the banner, the too-small line); from then on drawing goes into the
// grid, whose difference each flush sends, or, where the terminal cannot be
// addressed, the whole grid as plain lines whenever it shows something new.
// Output that is no terminal stays a stream, and so does the terminal once
// given back.
class TtyTerminal : public Terminal {
public:
    explicit TtyTerminal(void (*keyboard_lost)());

    void size(int& c, int& r) override
    {
        c = taken_cols = cols;
        r = taken_rows = rows;
    }
    void move(int row, int col) override;
    void cursor(bool visible) override;
    void colors(int fg, int bg) override;
    void write(std::string_view text) override;
    void newline() override;
    void clear() override;
    std::string key() override;
    bool wait(int ms) override;
    // The keyboard and the signals' wake, until the keyboard is gone.
    std::vector<int> wakers() override
    {
        return input_ended ? std::vector<int>() : std::vector<int>{0, WakeFd()};
    }
    void pause(int ms) override;
    void flush() override;
    void repaint() override;
    void restore() override;

private:
    bool lookUpTerminal();
    void learnKeys();
    void takeSize();
    void prepareReset();
    void address();
    void takeUpSignals();
    void forget();  // the terminal shows something else by now
    bool sizeTaken() const { return taken_cols == cols && taken_rows == rows; }
    bool readInput(int ms);
    bool readPaste(size_t at);
    void decodeInput();
    void renderFrame(bool ending);
    void renderLines(bool ending);
    void send();

    void (*keyboard_lost)();
    bool stream = true;  // what is written goes out as it is, moves and colours ignored
    bool lines = true;   // no description to drive it: frames go out as plain lines
    bool addressed = false, restored = false;
    std::string lines_sent;  // the last frame sent as lines
    std::string paste_on, paste_off;  // "" where the terminal does not bracket a paste
    std::string frame_on, frame_off;  // "" where it cannot hold a frame back until it is whole
    int cols = 80, rows = 25, taken_cols = 0, taken_rows = 0;
    int window_cols = 80, window_rows = 25;  // cols and rows unless the window is larger
    bool clipped() const { return cols < window_cols || rows < window_rows; }
    bool resize_pending = false;
    TermCaps caps;
    std::unique_ptr<DiffScreen> screen;
    std::string out;

    std::vector<KeySequence> known;
    std::string input;
    std::deque<std::string> keys;
    bool input_ended = false;
};

TtyTerminal::TtyTerminal(void (*lost)()) : keyboard_lost(lost)
{
    stream = !isatty(1);
    lines = stream || !lookUpTerminal();
    if (lines) {
        known = KnownKeySequences({});
        caps.newline_returns = OutputReturns();
    }
    takeSize();
    taken_cols = cols;
    taken_rows = rows;
    if (!lines) prepareReset();
}

bool TtyTerminal::lookUpTerminal()
{
    const char* name = getenv("TERM");
    if (!LoadTermCaps(name, caps, SlowSerialLine())) return false;
    if (const char* no_color = getenv("NO_COLOR"); no_color && *no_color) DropColours(caps);
    if (BracketsPaste(name)) {
        paste_on = "\x1b[?2004h", paste_off = "\x1b[?2004l";
        frame_on = "\x1b[?2026h", frame_off = "\x1b[?2026l";
    }
    caps.newline_returns = OutputReturns();
    learnKeys();
    return true;
}

void TtyTerminal::learnKeys()
{
    static const char* const ids[] = {"ku", "kd", "kP", "kN", "kh", "@7", "k1", "k5", "k;"};
    const std::string* ours[] = {&KeyUp,  &KeyDown, &KeyPageUp, &KeyPageDown, &KeyHome,
                                 &KeyEnd, &KeyF1,   &KeyF5,     &KeyF10};
    std::vector<KeySequence> own;
    for (size_t i = 0; i < std::size(ids); ++i) {
        own.push_back({Capability(ids[i]), *ours[i]});
    }
    known = KnownKeySequences(own);
}

// A larger window shows the grids at its top left.
static const int MostCells = 1000;

void TtyTerminal::takeSize()
{
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) ||
        (ioctl(0, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)) {
        window_cols = ws.ws_col;
        window_rows = ws.ws_row;
    } else if (!lines && NumericCapability("co") > 0 && NumericCapability("li") > 0) {
        window_cols = NumericCapability("co");
        window_rows = NumericCapability("li");
    }
    cols = std::min(window_cols, MostCells);
    rows = std::min(window_rows, MostCells);
}

// The shorter text comes first and stays as it is, so a handler never
// sends a text half rewritten.
void TtyTerminal::prepareReset()
{
    std::string text;
    text += frame_off;
    Emit(text, caps.me);
    Emit(text, caps.ve);
    text += paste_off;
    size_t short_length = text.size();
    EmitGoto(text, caps.cs, 0, window_rows - 1);
    EmitGoto(text, caps.cm, window_rows - 1, 0);
    text += "\r\n";
    SetResetText(text, short_length);
}

void TtyTerminal::address()
{
    if (addressed) return;
    addressed = true;
    screen = std::make_unique<DiffScreen>(caps, cols, rows, clipped());
    if (lines) return;
    out += paste_on;
    SetScreenAddressed(true);
}

// After a stop the shell has written on the screen: all of it is sent
// again. After a resize the terminal has moved or wrapped what it showed,
// and a resize to the same size may have changed cells too (a multiplexer
// does): all of it is sent again as well.
void TtyTerminal::takeUpSignals()
{
    if (TakeContinued()) {
        RetakeKeyboard();
        if (screen) {
            forget();
            out += paste_on;
        }
    }
    if (TakeResized()) {
        int old_cols = window_cols, old_rows = window_rows;
        takeSize();
        if (window_cols != old_cols || window_rows != old_rows) {
            if (screen) screen->resize(cols, rows, clipped());
            lines_sent.clear();
            if (!lines) prepareReset();
        } else if (screen) {
            forget();
        }
    }
}

void TtyTerminal::move(int r, int c)
{
    if (stream || (!addressed && (r == 0 || c == 0))) return;
    if (r < 1 || r > rows || c < 1 || c > cols) return;
    address();
    screen->move(r, c);
}

void TtyTerminal::cursor(bool v)
{
    if (stream) return;
    address();
    screen->cursor(v);
}

void TtyTerminal::colors(int f, int b)
{
    if (stream) return;
    address();
    if (!caps.many_colors && !caps.setbg.empty()) FoldToEightColours(f, b);
    screen->colors(f, b);
}

void TtyTerminal::write(std::string_view text)
{
    if (stream || !addressed) out += text;
    else screen->write(text);
}

void TtyTerminal::newline()
{
    if (stream || (lines && !addressed)) out += '\n';
    else if (!addressed) out += "\r\n";
    else screen->newline();
}

void TtyTerminal::clear()
{
    if (stream) return;
    address();
    screen->clear();
}

// False also when a signal handler woke the wait.
bool TtyTerminal::readInput(int ms)
{
    if (input_ended) return false;
    pollfd p[2] = {{0, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    if (poll(p, 2, ms) <= 0) return false;
    if (p[1].revents) DrainWake();
    if (!p[0].revents) return false;
    char buffer[4096];
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n > 0) {
        input.append(buffer, n);
        return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) input_ended = true;
    return false;
}

// The rest of the paste that starts at at: true once its end has arrived,
// false when the keyboard falls quiet first. Each byte is looked at once.
bool TtyTerminal::readPaste(size_t at)
{
    size_t from = at + PasteStart.size();
    while (input.find(PasteEnd, from) == input.npos) {
        from = std::max(from, input.size() - std::min(input.size(), PasteEnd.size() - 1));
        if (!readInput(PasteWaitMs)) return false;
    }
    return true;
}

void TtyTerminal::decodeInput()
{
    for (size_t at = 0; at < input.size();) {
        std::string k;
        std::string_view rest = std::string_view(input).substr(at);
        size_t n = DecodeKey(rest, known, true, k, at == 0);
        if (n == 0) {
            bool pasting = rest.substr(0, PasteStart.size()) == PasteStart;
            if (pasting ? readPaste(at) : readInput(SequenceWaitMs)) continue;
            n = DecodeKey(std::string_view(input).substr(at), known, false, k, at == 0);
        }
        if (!k.empty()) keys.push_back(std::move(k));
        at += n;
    }
    input.clear();
}

std::string TtyTerminal::key()
{
    if (resize_pending) {
        resize_pending = false;
        return KeyResize;
    }
    if (keys.empty() && readInput(0)) decodeInput();
    if (keys.empty()) return "";
    std::string k = std::move(keys.front());
    keys.pop_front();
    return k;
}

bool TtyTerminal::wait(int ms)
{
    double end = MonotonicSeconds() + ms / 1000.0;
    for (int left = ms; keys.empty(); left = ms < 0 ? -1 : MillisecondsUntil(end)) {
        flush();  // after a stop: the keyboard taken again, the screen sent whole
        resize_pending = !sizeTaken();
        if (resize_pending) return true;
        if (input_ended) {
            if (ms < 0) keyboard_lost();  // no keyboard left to wait for
            pause(left);
            return false;
        }
        if (readInput(left)) decodeInput();
        else if (left == 0) return false;
    }
    return true;
}

void TtyTerminal::pause(int ms)
{
    if (ms <= 0) return;
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {}
}

void TtyTerminal::repaint()
{
    if (screen) forget();
}

void TtyTerminal::forget()
{
    screen->forget();
    lines_sent.clear();
}

void TtyTerminal::flush()
{
    takeUpSignals();
    // Until the program has taken a new size its drawing is for the old one.
    if (addressed && !stream && sizeTaken()) renderFrame(false);
    send();
}

// A frame is one update where the terminal can hold it back until it is
// whole; nothing drawn anew sends nothing. At the end the cursor is left
// where drawing ended.
void TtyTerminal::renderFrame(bool ending)
{
    if (lines) return renderLines(ending);
    std::string frame;
    screen->render(frame, ending);
    if (frame.empty()) return;
    if (caps.vi.empty() && !ending) screen->park(frame);  // a cursor that cannot hide
    out += frame_on + frame + frame_off;
}

// Every row, without its trailing blanks, ending in CR LF, so rows never
// run together; at the end the blank rows below the last text are left
// out, so the shell's prompt follows it.
void TtyTerminal::renderLines(bool ending)
{
    std::string frame;
    const char* line_end = caps.newline_returns ? "\n" : "\r\n";
    size_t text_end = 0;
    for (int r = 1; r <= rows; ++r) {
        std::string row = screen->text(r);
        frame += row;
        frame += line_end;
        if (!row.empty()) text_end = frame.size();
    }
    if (frame != lines_sent) out += ending ? frame.substr(0, text_end) : frame;
    lines_sent = std::move(frame);
}

void TtyTerminal::send()
{
    for (size_t done = 0; done < out.size();) {
        ssize_t n = ::write(1, out.data() + done, out.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{1, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) break;
        } else if (!(n < 0 && errno == EINTR)) {
            break;  // nobody reads our output any more
        }
    }
    out.clear();
}

// What was drawn is sent, the cursor left where the drawing ended, so the
// shell's prompt follows the last line written.
void TtyTerminal::restore()
{
    if (!restored) {
        restored = true;
        if (addressed && !stream) renderFrame(true);
        if (!lines) out += ShortResetText();
        stream = true;
        SetScreenAddressed(false);
    }
    send();
    GiveKeyboardBack();
}

TtyTerminal* Tty = nullptr;

void RestoreAtExit() { Tty->restore(); }

}  // namespace

Terminal* StartTerminal(void (*keyboard_lost)())
{
    if (Tty) return Tty;
    Tty = new TtyTerminal(keyboard_lost);
    InstallSignalHandlers();
    TakeKeyboard();
    std::atexit(RestoreAtExit);
    return Tty;
}
