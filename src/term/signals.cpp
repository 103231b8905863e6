#include "term/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "common/clock.h"

namespace {

// What the handlers need, all set before they can run.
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
std::atomic<void (*)()> FatalHook{nullptr};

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
    if (void (*hook)() = FatalHook.load()) hook();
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
    ClockContinued();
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
// Where the system drops the stop (no shell could continue a process group
// left orphaned), the program takes the keyboard again all the same.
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
    ClockStopping();
    raise(sig);  // stopped here until continued
    Handle(sig, StopBySignal, SA_ONSTACK);
    Continued = 1;
    Wake();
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

}  // namespace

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


void RetakeKeyboard()
{
    if (!KeyboardOwned || KeyboardTaken) return;
    tcsetattr(0, TCSADRAIN, &OwnSettings);
    KeyboardTaken = 1;
}

void GiveKeyboardBack()
{
    if (KeyboardTaken) tcsetattr(0, TCSADRAIN, &SavedSettings);
    KeyboardTaken = 0;
    KeyboardOwned = false;
}

bool TakeResized()
{
    if (!Resized) return false;
    Resized = 0;
    return true;
}

bool TakeContinued()
{
    if (!Continued) return false;
    Continued = 0;
    return true;
}

int WakeFd() { return WakeFds[0]; }

void DrainWake()
{
    char drained[64];
    while (::read(WakeFds[0], drained, sizeof drained) > 0) {}
}

void OnFatalSignal(void (*hook)()) { FatalHook = hook; }

// The full text is made longer only after the short one is in place, so a
// handler never sends a text half rewritten.
void SetResetText(const std::string& text, size_t short_length)
{
    if (text.size() > sizeof ResetText) return;
    ResetFullLength = ResetLength;
    std::copy(text.begin(), text.end(), ResetText);
    ResetLength = short_length;
    ResetFullLength = text.size();
}

std::string ShortResetText() { return std::string(ResetText, ResetLength); }

void SetScreenAddressed(bool addressed) { ScreenAddressed = addressed; }
