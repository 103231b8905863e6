// A fetch as the shell makes it: the session's proxy and reports, and what
// the shell makes of the outcome.
#pragma once
#include <string>

#include "net/fetch.h"
#include "shell/session.h"

// FetchResource of a locator, reported as the mode wants. A host not found,
// or a connection that could not start its threads, is told (nothing was
// fetched: NothingFetched); a connection or a tunnel that failed ends the
// program.
FetchResult FetchForStep(Session& session, const std::string& locator, const std::string& query,
                         const FetchTarget& into);
bool NothingFetched(const FetchResult& result);
