// The real terminal behind StartTerminal: termios for the keyboard, the
// termcap description named by TERM for drawing, plain text when the
// terminal cannot be addressed.
#include "screen/tty.h"

#include <fcntl.h>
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
#include <memory>
#include <string>
#include <vector>

#include "common/unfinished.h"
#include "screen/diff.h"
#include "screen/keys.h"

namespace {

// How long the rest of a key sequence may take after its Escape, and the
// rest of a paste after its start.
constexpr int SequenceWaitMs = 30, PasteWaitMs = 1000;

// What the signal handlers need, all set before they can run.
struct termios SavedSettings, OwnSettings;
volatile sig_atomic_t KeyboardTaken = 0;  // OwnSettings are in force
bool KeyboardOwned = false;               // taken at start, given back only at the end
volatile sig_atomic_t Continued = 0;      // continued after a stop, not yet taken up
volatile sig_atomic_t Resized = 0;        // the window changed size, not yet taken up
// Written by the handlers that set a flag, so that a wait for a key ends.
int WakeFds[2] = {-1, -1};
// Attributes off, cursor shown, paste unbracketed; then, up to
// ResetFullLength, the whole screen for scrolling and the cursor on a fresh
// bottom line, for an ending in the middle of a drawn screen.
char ResetText[256];
volatile size_t ResetLength = 0, ResetFullLength = 0;
volatile sig_atomic_t ScreenAddressed = 0;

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

// Terminals known to bracket a paste when asked to.
bool BracketsPaste(const char* name)
{
    for (std::string_view kind : {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot", "kitty"})
        if (std::string_view(name).substr(0, kind.size()) == kind) return true;
    return false;
}

// Until the first move or clear the terminal is written like a stream
// (the banner, the too-small line); from then on drawing goes into the
// grid, whose difference each flush sends.
class TtyTerminal : public Terminal {
public:
    TtyTerminal();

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
    void pause(int ms) override;
    double now() override;
    void flush() override;
    void restore() override;

private:
    bool lookUpTerminal();
    void learnKeys();
    void takeSize();
    void prepareReset();
    void address();
    void takeUpSignals();
    bool sizeTaken() const { return taken_cols == cols && taken_rows == rows; }
    bool readInput(int ms);
    bool readPaste(size_t at);
    void decodeInput();
    void renderFrame(bool place_cursor);
    void send();

    bool plain = true, addressed = false, restored = false;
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

TtyTerminal::TtyTerminal()
{
    plain = !isatty(1) || !lookUpTerminal();
    if (plain) known = KnownKeySequences({});
    takeSize();
    taken_cols = cols;
    taken_rows = rows;
    if (!plain) prepareReset();
}

bool TtyTerminal::lookUpTerminal()
{
    static char entry[4096];
    const char* name = getenv("TERM");
    if (!name || !*name || tgetent(entry, name) != 1 || !tgetflag("am")) return false;
    caps = ReadTermCaps();
    if (caps.cm.empty()) return false;
    if (BracketsPaste(name)) {
        paste_on = "\x1b[?2004h", paste_off = "\x1b[?2004l";
        frame_on = "\x1b[?2026h", frame_off = "\x1b[?2026l";
    }
    struct termios output;
    caps.newline_returns = tcgetattr(1, &output) == 0 && (output.c_oflag & OPOST) &&
                           (output.c_oflag & ONLCR);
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
        const char* s = tgetstr(ids[i], nullptr);
        own.push_back({s ? s : "", *ours[i]});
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
    } else if (!plain && tgetnum("co") > 0 && tgetnum("li") > 0) {
        window_cols = tgetnum("co");
        window_rows = tgetnum("li");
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
    EmitGoto(text, caps.cs, window_rows - 1, 0);
    EmitGoto(text, caps.cm, 0, window_rows - 1);
    text += "\r\n";
    if (text.size() > sizeof ResetText) return;
    ResetFullLength = ResetLength;
    std::copy(text.begin(), text.end(), ResetText);
    ResetLength = short_length;
    ResetFullLength = text.size();
}

void TtyTerminal::address()
{
    if (addressed) return;
    addressed = true;
    screen = std::make_unique<DiffScreen>(caps, cols, rows, clipped());
    out += paste_on;
    ScreenAddressed = 1;
}

// After a stop the shell has written on the screen: all of it is sent
// again. After a resize the terminal has moved or wrapped what it showed.
void TtyTerminal::takeUpSignals()
{
    if (Continued) {
        Continued = 0;
        if (KeyboardOwned && !KeyboardTaken) {
            tcsetattr(0, TCSADRAIN, &OwnSettings);
            KeyboardTaken = 1;
        }
        if (screen) {
            screen->forget();
            out += paste_on;
        }
    }
    if (Resized && !plain) {  // plain text is never laid out again
        Resized = 0;
        int old_cols = window_cols, old_rows = window_rows;
        takeSize();
        if (window_cols != old_cols || window_rows != old_rows) {
            if (screen) screen->resize(cols, rows, clipped());
            prepareReset();
        }
    }
}

void TtyTerminal::move(int r, int c)
{
    if (plain || (!addressed && (r == 0 || c == 0))) return;
    if (r < 1 || r > rows || c < 1 || c > cols) return;
    address();
    screen->move(r, c);
}

void TtyTerminal::cursor(bool v)
{
    if (plain) return;
    address();
    screen->cursor(v);
}

void TtyTerminal::colors(int f, int b)
{
    if (plain) return;
    address();
    screen->colors(f, b);
}

void TtyTerminal::write(std::string_view text)
{
    if (plain || !addressed) out += text;
    else screen->write(text);
}

void TtyTerminal::newline()
{
    if (plain) out += '\n';
    else if (!addressed) out += "\r\n";
    else screen->newline();
}

void TtyTerminal::clear()
{
    if (plain) return;
    address();
    screen->clear();
}

// False also when a signal handler woke the wait.
bool TtyTerminal::readInput(int ms)
{
    if (input_ended) return false;
    pollfd p[2] = {{0, POLLIN, 0}, {WakeFds[0], POLLIN, 0}};
    if (poll(p, 2, ms) <= 0) return false;
    if (p[1].revents) {
        char drained[64];
        while (::read(WakeFds[0], drained, sizeof drained) > 0) {}
    }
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
        size_t n = DecodeKey(rest, known, true, k);
        if (n == 0) {
            bool pasting = rest.substr(0, PasteStart.size()) == PasteStart;
            if (pasting ? readPaste(at) : readInput(SequenceWaitMs)) continue;
            n = DecodeKey(std::string_view(input).substr(at), known, false, k);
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
    takeUpSignals();
    // Until the program has taken a new size its drawing is for the old one.
    if (!plain && addressed && sizeTaken()) renderFrame(false);
    send();
}

// A frame is one update where the terminal can hold it back until it is
// whole; nothing drawn anew sends nothing.
void TtyTerminal::renderFrame(bool place_cursor)
{
    std::string frame;
    screen->render(frame, place_cursor);
    if (frame.empty()) return;
    out += frame_on + frame + frame_off;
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
        if (!plain && addressed) renderFrame(true);
        if (!plain) out.append(ResetText, ResetLength);
        plain = true;
        ScreenAddressed = 0;
    }
    send();
    if (KeyboardTaken) tcsetattr(0, TCSADRAIN, &SavedSettings);
    KeyboardTaken = 0;
    KeyboardOwned = false;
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
    RemoveUnfinishedFile();
    GiveBackFromSignal();
    raise(sig);  // the handler is reset: this ends the program as the signal would
}

void StopBySignal(int sig);

void Wake()
{
    int saved_errno = errno;
    if (WakeFds[1] >= 0) (void)!::write(WakeFds[1], "", 1);
    errno = saved_errno;
}

void NoteResize(int)
{
    Resized = 1;
    Wake();
}

void NoteContinue(int)
{
    Continued = 1;
    Wake();
}

void Handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction act {};
    act.sa_handler = handler;
    act.sa_flags = flags;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

// Ctrl-Z: the shell gets its settings while the program is stopped; once
// continued, the next wait takes the keyboard again and sends the screen.
void StopBySignal(int sig)
{
    int saved_errno = errno;
    GiveBackFromSignal();
    KeyboardTaken = 0;
    Handle(sig, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(sig);  // stopped here until continued
    Handle(sig, StopBySignal, SA_ONSTACK);
    errno = saved_errno;
}

// The pipe keeps clear of descriptors 0 to 2, even when they are closed.
void OpenWakePipe()
{
    if (pipe2(WakeFds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    for (int& fd : WakeFds) {
        if (fd > 2) continue;
        int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = high;
    }
}

// Every signal that ends the program gives the terminal back first, a
// crash and an abort (an allocation failure, a failed check) included; the
// handlers run on a stack of their own, so an overflow of the stack can too.
void InstallSignalHandlers()
{
    static char own_stack[64 * 1024];
    stack_t alternate{};
    alternate.ss_sp = own_stack;
    alternate.ss_size = sizeof own_stack;
    sigaltstack(&alternate, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit then fails with EFBIG, and the save
    // reports it like a full disk.
    signal(SIGXFSZ, SIG_IGN);
    OpenWakePipe();
    Handle(SIGWINCH, NoteResize, SA_RESTART);
    Handle(SIGCONT, NoteContinue, SA_RESTART);
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGTSTP, SIGABRT,
                                SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGTRAP, SIGSYS,
                                SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                                SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
    for (int sig : signals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // e.g. under nohup
        if (sig == SIGTSTP) Handle(sig, StopBySignal, SA_ONSTACK);
        else Handle(sig, EndBySignal, SA_RESETHAND | SA_ONSTACK);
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
    KeyboardOwned = true;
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
