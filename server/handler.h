// server/handler — what the score server answers, apart from HTTP: the table page, a submission
// (decoded, checked, rate-limited, stored, answered with the page and its entries marked), and
// the refusals. main.cpp only turns HTTP requests into SrvRequest and back.
//
// Depends on: server/store, server/page, server/ratelimit, core/scorecode. Limits: thread-safe;
// the plain table page is rendered once per change of the store and then served from memory.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/ratelimit.h"
#include "server/store.h"

inline constexpr int SRV_TableRows = 100;   // rows shown per table

struct ScoreServer {
    ScoreStore* store = nullptr;
    RateLimiter byAddress;        // perMinute set by --rate-address
    RateLimiter byInstallation;   // perMinute set by --rate-installation
    std::mutex cacheMutex;
    uint64_t cacheGeneration = 0;   // 0: nothing cached
    std::string cachedPage;
};

struct SrvRequest {
    std::vector<std::string> submits;   // every value of the query key "submit", URL-decoded
    size_t queryBytes = 0;              // length of the raw query (after "?")
    std::string address;                // the client's address
    int64_t now = 0;                    // seconds since 1970
};

struct SrvResponse {
    int status = 200;
    std::string body;
    std::string note;   // for the request log line: what was done or why it was refused
};

SrvResponse SRV_HandleTablePage(ScoreServer& server, const SrvRequest& request);
