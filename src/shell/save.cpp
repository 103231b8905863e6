// A download that streams the bytes of a fetch into a new file as they
// arrive.
#include "shell/save.h"

#include "shell/fetching.h"

SaveResult DownloadToFile(Session& session, const std::string& name, const std::string& locator)
{
    NewFile file;
    if (!file.create(name)) return {SaveOutcome::NotWritten, file.error};
    ByteSink sink = [&](const char* bytes, size_t count) { return file.write(bytes, count); };
    FetchResult fetched = FetchForStep(session, locator, "", {nullptr, nullptr, sink});
    if (NothingFetched(fetched)) return {SaveOutcome::NotFetched, 0};
    if (file.error != 0) return {SaveOutcome::NotWritten, file.error};
    if (fetched.outcome != FetchOutcome::Done) return {SaveOutcome::Interrupted, fetched.error};
    if (!file.commit()) return {SaveOutcome::NotWritten, file.error};
    return {SaveOutcome::Saved, 0};
}
