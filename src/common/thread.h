// Threads beside the main one: they take no signal, since the handlers are
// the main thread's and a signal must not cut a thread's call short, and a
// thread that cannot be started is a value, not an exception. Standard
// library only.
#pragma once
#include <signal.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

// Every signal is held on the calling thread while one lives; the mask
// before it comes back after, errno kept.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
    }
    ~SignalsHeld()
    {
        int error = errno;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = error;
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous;
};

// thread runs work with every signal held (a new thread inherits the mask
// it was started under); false, thread left as it was, when none could be
// started.
template <class Work>
bool StartThread(std::thread& thread, Work&& work)
{
    SignalsHeld held;
    try {
        thread = std::thread(std::forward<Work>(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
