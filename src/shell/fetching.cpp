/*
 * Splits a locator into server, port and selector, fetches it through the session's proxy and
 * reporter, and turns the failures into a message or a call that can end the program.
 */
#include "shell/fetching.h"

#include "common/url.h"
#include "shell/quit.h"

FetchResult FetchForStep(Session& session, const std::string& locator, const std::string& query,
                         const FetchTarget& into)
{
    FetchResult result = FetchResource(GetUrlPart(locator, "server"),
                                       RoundedNumber(GetUrlPart(locator, "port")),
                                       GetUrlPart(locator, "selector"), query, session.Proxy,
                                       session.report(), into);
    // Comes before the messages: in the window it closes the box and waits out a window that is
    // too small.
    session.report().ended();
    if (result.outcome == FetchOutcome::NotResolved)
        session.report().tell("ERROR: Failed to resolve host!", 1000);
    if (result.outcome == FetchOutcome::NoThread)
        session.report().tell("ERROR: Failed to start a thread!", 1000);
    if (result.outcome == FetchOutcome::Refused || result.outcome == FetchOutcome::Failed)
        QuitProgram(session, result.text);
    return result;
}

bool NothingFetched(const FetchResult& result)
{
    return result.outcome == FetchOutcome::NotResolved || result.outcome == FetchOutcome::NoThread;
}
