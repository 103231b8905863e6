// The real terminal behind StartTerminal: termios for the keyboard, the
// termcap description named by TERM for drawing, plain text when the
// terminal cannot be addressed.
#include "screen/tty.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termcap.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "screen/keys.h"

namespace {

// How long the rest of a key sequence may take after its Escape.
constexpr int SequenceWaitMs = 30;

// What the signal handlers need, all set before they can run.
struct termios SavedSettings, OwnSettings;
volatile sig_atomic_t KeyboardTaken = 0;  // OwnSettings are in force
volatile sig_atomic_t Continued = 0;      // stopped and continued since the last drawing
// Attributes off and cursor shown; then, up to ResetFullLength, the cursor
// on a fresh bottom line, for an ending in the middle of a drawn screen.
char ResetText[256];
size_t ResetLength = 0, ResetFullLength = 0;
volatile sig_atomic_t ScreenAddressed = 0;

std::string* TputsTarget = nullptr;

int AppendByte(int c)
{
    TputsTarget->push_back(char(c));
    return c;
}

void Emit(std::string& out, const std::string& capability)
{
    TputsTarget = &out;
    tputs(capability.c_str(), 1, AppendByte);
}

void EmitGoto(std::string& out, const std::string& capability, int col, int row)
{
    TputsTarget = &out;
    tputs(tgoto(capability.c_str(), col, row), 1, AppendByte);
}

std::string Capability(const char* id)
{
    const char* s = tgetstr(id, nullptr);
    return s ? s : "";
}

double MonotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int MillisecondsUntil(double end)
{
    return std::max(0, int(std::ceil((end - MonotonicSeconds()) * 1000)));
}

class TtyTerminal : public Terminal {
public:
    TtyTerminal();

    void size(int& c, int& r) override
    {
        c = cols;
        r = rows;
    }
    void move(int row, int col) override;
    void cursor(bool visible) override;
    void colors(int fg, int bg) override;
    void write(std::string_view text) override;
    void newline() override;
    void clear() override;
    std::string key() override;
    bool wait(int ms) override;
    void pause(int ms) override;
    double now() override;
    void flush() override;
    void restore() override;

private:
    bool lookUpTerminal();
    void learnKeys();
    void takeSize();
    void prepareReset();
    void emitColor(const std::string& capability, int color);
    void writeBottomRight(std::string_view glyph);
    void fillScreen();
    void forgetIfContinued();
    bool readInput(int ms);
    void decodeInput();

    bool plain = true;
    int cols = 80, rows = 25;
    std::string out;
    std::string cm, cl, vi, ve, md, me, setfg, setbg, automargins_off, automargins_on;
    bool ansi_colors = true, many_colors = false, pending_wrap = false, erases_in_color = false;
    int row = 0, col = 0;  // 0: not known until the first move or clear
    int fg = -1, bg = -1, visible = -1;  // -1: not known
    bool bold = false, restored = false;

    std::vector<KeySequence> known;
    std::string input;
    std::deque<std::string> keys;
    bool input_ended = false;
};

TtyTerminal::TtyTerminal()
{
    plain = !isatty(1) || !lookUpTerminal();
    if (plain) known = KnownKeySequences({});
    takeSize();
    if (!plain) prepareReset();
}

bool TtyTerminal::lookUpTerminal()
{
    static char entry[4096];
    const char* name = getenv("TERM");
    if (!name || !*name || tgetent(entry, name) != 1 || !tgetflag("am")) return false;
    cm = Capability("cm");
    if (cm.empty()) return false;
    cl = Capability("cl");
    vi = Capability("vi");
    ve = Capability("ve");
    md = Capability("md");
    me = Capability("me");
    setfg = Capability("AF");
    setbg = Capability("AB");
    if (setfg.empty() || setbg.empty()) {
        setfg = Capability("Sf");
        setbg = Capability("Sb");
        ansi_colors = false;
    }
    many_colors = tgetnum("Co") >= 16;
    pending_wrap = tgetflag("xn");
    erases_in_color = tgetflag("ut");
    automargins_off = Capability("RA");
    automargins_on = Capability("SA");
    if (automargins_on.empty()) automargins_off.clear();
    learnKeys();
    return true;
}

void TtyTerminal::learnKeys()
{
    static const char* const ids[] = {"ku", "kd", "kP", "kN", "kh", "@7", "k1", "k5", "k;"};
    const std::string* ours[] = {&KeyUp,  &KeyDown, &KeyPageUp, &KeyPageDown, &KeyHome,
                                 &KeyEnd, &KeyF1,   &KeyF5,     &KeyF10};
    std::vector<KeySequence> own;
    for (size_t i = 0; i < std::size(ids); ++i) own.push_back({Capability(ids[i]), *ours[i]});
    known = KnownKeySequences(own);
}

void TtyTerminal::takeSize()
{
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) ||
        (ioctl(0, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    } else if (!plain && tgetnum("co") > 0 && tgetnum("li") > 0) {
        cols = tgetnum("co");
        rows = tgetnum("li");
    }
}

void TtyTerminal::prepareReset()
{
    std::string text;
    Emit(text, me);
    Emit(text, ve);
    size_t short_length = text.size();
    EmitGoto(text, cm, 0, rows - 1);
    text += "\r\n";
    if (text.size() > sizeof ResetText) return;
    std::copy(text.begin(), text.end(), ResetText);
    ResetLength = short_length;
    ResetFullLength = text.size();
}

void TtyTerminal::move(int r, int c)
{
    if (plain) return;
    forgetIfContinued();
    if (r == 0) r = row;
    if (c == 0) c = col;
    if (r < 1 || r > rows || c < 1 || c > cols || (r == row && c == col)) return;
    EmitGoto(out, cm, c - 1, r - 1);
    row = r;
    col = c;
    ScreenAddressed = 1;
}

void TtyTerminal::cursor(bool v)
{
    if (plain) return;
    forgetIfContinued();
    if (int(v) == visible) return;
    Emit(out, v ? ve : vi);
    visible = v;
}

// Bright foregrounds are bold where the terminal has only eight colours,
// and bold can only be ended by ending every attribute.
void TtyTerminal::colors(int f, int b)
{
    if (plain) return;
    forgetIfContinued();
    if (f == fg && b == bg) return;
    bool want_bold = !many_colors && (f & 8) && !md.empty() && !me.empty();
    if (bold && !want_bold) {
        Emit(out, me);
        bold = false;
        fg = bg = -1;
    }
    if (want_bold && !bold) {
        Emit(out, md);
        bold = true;
    }
    if (f != fg) emitColor(setfg, f);
    if (b != bg) emitColor(setbg, b);
    fg = f;
    bg = b;
}

void TtyTerminal::emitColor(const std::string& capability, int color)
{
    static const int ansi[] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (capability.empty()) return;
    int n = ansi_colors ? ansi[color & 7] : color & 7;
    if (many_colors && (color & 8)) n += 8;
    EmitGoto(out, capability, 0, n);
}

void TtyTerminal::write(std::string_view text)
{
    if (!plain) forgetIfContinued();
    if (plain || row == 0) {
        out += text;
        return;
    }
    for (size_t i = 0, n; i < text.size(); i += n) {
        CellSpan span = NextCell(text, i);
        n = span.bytes;
        if (span.width == 0) {  // joins the character before it
            out += text.substr(i, n);
            continue;
        }
        if (text[i] == '\t') {  // on to the next stop of eight, never past the last column
            if (col <= cols) {
                out += '\t';
                col = std::min(cols, col + 8 - (col - 1) % 8);
            }
            continue;
        }
        if (col + span.width - 1 > cols) {  // a wide character at the last column wraps too
            if (row == rows) return;  // past the last cell: the screen would scroll
            ++row;
            col = 1;
        }
        if (row == rows && col + span.width - 1 == cols && !pending_wrap)
            return writeBottomRight(text.substr(i, n));
        out += text.substr(i, n);
        col += span.width;
    }
}

// Without a pending wrap the last cell scrolls the screen at once, unless
// automatic margins are off while it is written; else it stays blank.
void TtyTerminal::writeBottomRight(std::string_view glyph)
{
    if (automargins_off.empty()) return;
    Emit(out, automargins_off);
    out += glyph;
    Emit(out, automargins_on);
    ++col;
}

void TtyTerminal::newline()
{
    if (!plain) forgetIfContinued();
    if (plain) {
        out += '\n';
    } else if (row == 0 || row == rows) {
        out += "\r\n";
        col = row == 0 ? 0 : 1;
    } else {
        // A wrap that already happened would make a line feed skip a row.
        EmitGoto(out, cm, 0, row);
        ++row;
        col = 1;
    }
}

void TtyTerminal::clear()
{
    if (plain) return;
    forgetIfContinued();
    Emit(out, cl);
    row = col = 1;
    ScreenAddressed = 1;
    if (cl.empty() || (!erases_in_color && bg >= 0)) fillScreen();
}

void TtyTerminal::fillScreen()
{
    std::string blank(cols, ' ');
    for (int r = 1; r <= rows; ++r) {
        move(r, 1);
        write(blank);
    }
    move(1, 1);
}

// After a stop the shell has written on the screen: position, colours and
// cursor are no longer what was sent.
void TtyTerminal::forgetIfContinued()
{
    if (!Continued) return;
    Continued = 0;
    row = col = 0;
    fg = bg = visible = -1;
    bold = false;
}

bool TtyTerminal::readInput(int ms)
{
    if (input_ended) return false;
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n > 0) {
        input.append(buffer, n);
        return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) input_ended = true;
    return false;
}

void TtyTerminal::decodeInput()
{
    for (size_t at = 0; at < input.size();) {
        std::string k;
        size_t n = DecodeKey(std::string_view(input).substr(at), known, true, k);
        if (n == 0) {
            if (readInput(SequenceWaitMs)) continue;
            n = DecodeKey(std::string_view(input).substr(at), known, false, k);
        }
        if (!k.empty()) keys.push_back(std::move(k));
        at += n;
    }
    input.clear();
}

std::string TtyTerminal::key()
{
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
        if (input_ended) {
            if (ms < 0) std::exit(1);  // no keyboard left to wait for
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

double TtyTerminal::now()
{
    timeval t;
    gettimeofday(&t, nullptr);
    return t.tv_sec + t.tv_usec / 1e6;
}

void TtyTerminal::flush()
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

void TtyTerminal::restore()
{
    if (!restored) {
        restored = true;
        if (!plain) out.append(ResetText, ResetLength);
        plain = true;
        ScreenAddressed = 0;
    }
    flush();
    if (KeyboardTaken) tcsetattr(0, TCSADRAIN, &SavedSettings);
    KeyboardTaken = 0;
}

TtyTerminal* Tty = nullptr;

void RestoreAtExit() { Tty->restore(); }

// Gives the shell its settings and a usable screen; async-signal-safe.
void GiveBackFromSignal()
{
    if (KeyboardTaken) tcsetattr(0, TCSANOW, &SavedSettings);
    size_t length = ScreenAddressed ? ResetFullLength : ResetLength;
    for (size_t done = 0; done < length;) {
        ssize_t n = ::write(1, ResetText + done, length - done);
        if (n <= 0) break;
        done += n;
    }
}

void EndBySignal(int sig)
{
    GiveBackFromSignal();
    raise(sig);  // the handler is reset: this ends the program as the signal would
}

void StopBySignal(int sig);

void Handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction act {};
    act.sa_handler = handler;
    act.sa_flags = flags;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

// Ctrl-Z: the shell gets its settings while the program is stopped, and the
// program its own again when continued; what was drawn is forgotten.
void StopBySignal(int sig)
{
    int saved_errno = errno;
    bool taken = KeyboardTaken;
    GiveBackFromSignal();
    Handle(sig, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(sig);  // stopped here until continued
    Handle(sig, StopBySignal, 0);
    if (taken) tcsetattr(0, TCSANOW, &OwnSettings);
    Continued = 1;
    errno = saved_errno;
}

void InstallSignalHandlers()
{
    signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // e.g. under nohup
        if (sig == SIGTSTP) Handle(sig, StopBySignal, 0);
        else Handle(sig, EndBySignal, SA_RESETHAND);
    }
}

// Keys one at a time without echo; Ctrl-C still signals, output processing
// stays, Ctrl-S and Ctrl-Q reach the program, Enter arrives as CR.
void TakeKeyboard()
{
    if (!isatty(0) || tcgetattr(0, &SavedSettings) != 0) return;
    OwnSettings = SavedSettings;
    OwnSettings.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    OwnSettings.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR);
    OwnSettings.c_cc[VMIN] = 1;
    OwnSettings.c_cc[VTIME] = 0;
    KeyboardTaken = 1;
    tcsetattr(0, TCSADRAIN, &OwnSettings);
}

}  // namespace

Terminal* StartTerminal()
{
    if (Tty) return Tty;
    Tty = new TtyTerminal;
    InstallSignalHandlers();
    TakeKeyboard();
    std::atexit(RestoreAtExit);
    return Tty;
}
