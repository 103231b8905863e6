// A download that streams the bytes of a fetch into a new file as they
// arrive.
#include "shell/save.h"

#include "common/state.h"
#include "shell/watch.h"

SaveResult DownloadToFile(const std::string& name, const std::string& locator)
{
    // A download always fetches: no page held in FileBuffer is the resource
    // to save (an earlier download went to its own file).
    SkipView = false;
    NewFile file;
    if (!file.create(name)) return {SaveOutcome::NotWritten, file.error};
    FetchResult fetched = FetchForStep(
        locator, "", [&](const char* bytes, size_t count) { return file.write(bytes, count); });
    if (fetched.outcome == FetchOutcome::NotResolved || fetched.outcome == FetchOutcome::NoThread)
        return {SaveOutcome::NotFetched, 0};
    if (file.error != 0) return {SaveOutcome::NotWritten, file.error};
    if (fetched.outcome != FetchOutcome::Done) return {SaveOutcome::Interrupted, fetched.error};
    if (!file.commit()) return {SaveOutcome::NotWritten, file.error};
    return {SaveOutcome::Saved, 0};
}
