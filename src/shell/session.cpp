/*
 * Fills in PassDecision by position, so the order of its fields in the header matters here.
 */
#include "shell/session.h"

PassDecision Follow(const std::string& locator) { return {locator, "", true, false}; }

PassDecision Stay(const Session& session, bool held)
{
    return {session.CurrentURL, session.QueryText, false, held};
}

PassDecision Skipped(const Session& session, bool record)
{
    return {"", record ? "" : session.QueryText, record, true};
}
