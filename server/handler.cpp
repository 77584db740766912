// server/handler — the table page and submissions.
#include "server/handler.h"

#include "server/page.h"

namespace {

// The reason text goes into both the page and the log note, so the log line of a refusal says why
// it was refused.
SrvResponse Refuse(int status, const char* heading, const std::string& reason)
{
    return {status, PAGE_Message(heading, reason), reason};
}

// Fills each table's top SRV_TableRows rows and its total from the store. It stops at the first
// table that cannot be read and leaves the later tables unfilled; both callers then answer 500.
bool LoadTables(ScoreServer& server, PageTable* tables)
{
    for (int i = 0; i < SCORE_TableCount; ++i) {
        if (!server.store->Top(i, SRV_TableRows, &tables[i].rows))
            return false;
        tables[i].total = server.store->Count(i);
    }
    return true;
}

// Serves the cached page while the store's generation still equals the one it was rendered at. A
// cacheGeneration of 0 means nothing is cached, so it is never served, even if the store reported
// 0.
SrvResponse PlainPage(ScoreServer& server)
{
    {
        std::lock_guard<std::mutex> lock(server.cacheMutex);
        if (server.cacheGeneration != 0 && server.cacheGeneration == server.store->Generation())
            return {200, server.cachedPage, "tables"};
    }
    // Read the generation first: a submission stored while rendering makes the next request
    // render again instead of keeping a page that misses it.
    uint64_t generation = server.store->Generation();
    PageTable tables[SCORE_TableCount];
    if (!LoadTables(server, tables))
        return Refuse(500, "Server trouble", "The tables cannot be read just now. Please try again later.");
    std::string page = PAGE_Tables(tables, {});
    // The lock is held only to store the page. Two requests may render at once; the later write
    // wins, and each stores the generation it read before rendering.
    std::lock_guard<std::mutex> lock(server.cacheMutex);
    server.cachedPage = page;
    server.cacheGeneration = generation;
    return {200, std::move(page), "tables"};
}

SrvResponse Submit(ScoreServer& server, const SrvRequest& request)
{
    // Exactly one submit value is accepted. Requests with none never get here, because
    // SRV_HandleTablePage sends them to PlainPage.
    if (request.submits.size() != 1)
        return Refuse(400, "Not a valid submission", "The address carries more than one submission.");
    if (request.queryBytes > SCORE_MaxQueryBytes)
        return Refuse(400, "Not a valid submission", SCORE_ErrorText(ScoreError::TooLong));
    ScoreSubmission sub;
    ScoreError error = SCORE_Decode(request.submits[0], &sub);
    if (error != ScoreError::None)
        return Refuse(400, "Not a valid submission", SCORE_ErrorText(error));
    // Because || stops early, an address that is refused does not use up the installation's
    // window. The installation's decimal number is its key.
    if (!RATE_Allow(server.byAddress, request.address, request.now) ||
        !RATE_Allow(server.byInstallation, std::to_string(sub.installation), request.now))
        return Refuse(429, "Too many submissions", "Too many scores were sent from here in the last minute. "
                                                   "Please wait a minute and send them again.");
    // Add fills places with one element per entry, and the loop below indexes it by entry.
    std::vector<StorePlace> places;
    if (!server.store->Add(sub, request.address, request.now, &places))
        return Refuse(500, "Server trouble", "The scores cannot be stored just now. Please try again later.");
    // The tables are read after storing, so the page already shows the new entries that it marks.
    PageTable tables[SCORE_TableCount];
    if (!LoadTables(server, tables))
        return Refuse(500, "Server trouble", "The tables cannot be read just now. Please try again later.");
    std::vector<PageMark> marks;
    // stored counts only entries new to the store; copies of earlier submissions are marked but
    // not counted. For example, 3 entries with one stored before give the note "3 scores, 2 new".
    int stored = 0;
    for (size_t i = 0; i < sub.entries.size(); ++i) {
        marks.push_back({sub.entries[i], places[i]});
        stored += places[i].stored;
    }
    return {200, PAGE_Tables(tables, marks),
            "installation " + std::to_string(sub.installation) + ": " + std::to_string(sub.entries.size()) +
                " scores, " + std::to_string(stored) + " new"};
}

} // namespace

SrvResponse SRV_HandleTablePage(ScoreServer& server, const SrvRequest& request)
{
    // The length check comes first, so an over-long query is refused even without a submit value.
    // When there is no submit value, the plain page is served.
    if (request.queryBytes > SCORE_MaxQueryBytes)
        return Refuse(400, "Not a valid submission", SCORE_ErrorText(ScoreError::TooLong));
    return request.submits.empty() ? PlainPage(server) : Submit(server, request);
}
