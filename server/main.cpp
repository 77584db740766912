// zandor-scores — the game's high-score server: serves "/HighScores/Zandor.htm" with the three
// arcade tables and stores the scores the game submits in its query.
//
//   zandor-scores [--db FILE] [--port N] [--bind ADDRESS] [--threads N]
//                 [--rate-address N] [--rate-installation N]
//
// Writes one line per request to standard output; SIGTERM or SIGINT stops it cleanly (requests
// in progress finish, the database is closed).
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "server/handler.h"
#include "server/page.h"

namespace {

struct Options {
    std::string db = "zandor-scores.db";
    std::string bind = "127.0.0.1";
    int port = 8080;
    int threads = 64;
    int rateAddress = 30;
    int rateInstallation = 10;
};

constexpr const char* kUsage =
    "usage: zandor-scores [--db FILE] [--port N] [--bind ADDRESS] [--threads N]\n"
    "                     [--rate-address N] [--rate-installation N]\n"
    "  --db FILE               SQLite file of the scores (default zandor-scores.db, created when missing)\n"
    "  --port N                TCP port (default 8080; 0 picks a free one and prints it)\n"
    "  --bind ADDRESS          address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
    "  --threads N             worker threads, one per open connection (default 64)\n"
    "  --rate-address N        submissions per minute from one address (default 30; 0: no limit)\n"
    "  --rate-installation N   submissions per minute from one installation (default 10; 0: no limit)\n";

bool ParseInt(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    *value = (int)v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            fputs(kUsage, stdout);
            exit(0);
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "zandor-scores: %s needs a value\n%s", flag.c_str(), kUsage);
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (flag == "--db") o->db = value;
        else if (flag == "--bind") o->bind = value;
        else if (flag == "--port") ok = ParseInt(value, 0, 65535, &o->port);
        else if (flag == "--threads") ok = ParseInt(value, 1, 256, &o->threads);
        else if (flag == "--rate-address") ok = ParseInt(value, 0, 1000000, &o->rateAddress);
        else if (flag == "--rate-installation") ok = ParseInt(value, 0, 1000000, &o->rateInstallation);
        else {
            fprintf(stderr, "zandor-scores: unknown option %s\n%s", flag.c_str(), kUsage);
            return false;
        }
        if (!ok) {
            fprintf(stderr, "zandor-scores: %s: not a valid value: %s\n", flag.c_str(), value);
            return false;
        }
    }
    return true;
}

std::mutex g_logMutex;
thread_local std::string t_note;   // what the handler did, for the logger that runs after it

void Log(const char* format, const std::string& a, const std::string& b = "")
{
    time_t now = time(nullptr);
    struct tm tm {};
    gmtime_r(&now, &tm);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::lock_guard<std::mutex> lock(g_logMutex);
    printf("%s ", stamp);
    printf(format, a.c_str(), b.c_str());
    putchar('\n');
    fflush(stdout);
}

void LogRequest(const httplib::Request& req, const httplib::Response& res)
{
    // The path, not the query: a submission is logged by its length and outcome.
    size_t q = req.target.find('?');
    std::string what = (req.method.empty() ? "-" : req.method) + " " + (req.path.empty() ? "-" : req.path) +
                       (q == std::string::npos ? "" : " (query " + std::to_string(req.target.size() - q - 1) + " bytes)");
    Log("%s", (req.remote_addr.empty() ? "-" : req.remote_addr) + " " + what + " " + std::to_string(res.status) + " " +
                  std::to_string(res.body.size()) + (t_note.empty() ? "" : " " + t_note));
    t_note.clear();
}

void Serve(ScoreServer& scores, const httplib::Request& req, httplib::Response& res)
{
    SrvRequest request;
    auto range = req.params.equal_range("submit");
    for (auto it = range.first; it != range.second; ++it)
        request.submits.push_back(it->second);
    size_t q = req.target.find('?');
    request.queryBytes = q == std::string::npos ? 0 : req.target.size() - q - 1;
    request.address = req.remote_addr;
    request.now = (int64_t)time(nullptr);
    SrvResponse answer = SRV_HandleTablePage(scores, request);
    res.status = answer.status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(answer.body, "text/html; charset=utf-8");
    t_note = answer.note;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options))
        return 2;
    std::string error;
    std::unique_ptr<ScoreStore> store = STORE_OpenSqlite(options.db, &error);
    if (!store) {
        fprintf(stderr, "zandor-scores: %s\n", error.c_str());
        return 1;
    }
    ScoreServer scores;
    scores.store = store.get();
    scores.byAddress.perMinute = options.rateAddress;
    scores.byInstallation.perMinute = options.rateInstallation;

    // SIGTERM and SIGINT are taken by one thread with sigwait, so that stopping is ordinary code.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server http;
    int threads = options.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool((size_t)threads); };
    http.set_payload_max_length(64 * 1024);
    http.set_read_timeout(5, 0);
    http.set_keep_alive_max_count(100);
    http.set_tcp_nodelay(true);   // headers and body go out in two writes; no 40 ms wait for an ACK
    http.Get("/HighScores/Zandor.htm", [&](const httplib::Request& req, httplib::Response& res) { Serve(scores, req, res); });
    http.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/HighScores/Zandor.htm"); });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib refuses an address over 8 KB itself (414); to a client it is one more query
        // over the 4 KB limit.
        if (res.status == 414) {
            res.status = 400;
            res.body.clear();
        }
        if (!res.body.empty())
            return;
        const char* heading = res.status == 404 ? "Page not found" : "Request refused";
        const char* reason = res.status == 404   ? "There is no page at this address."
                             : res.status == 400 ? "The request is not one this server understands (a query over 4 KB, or not a GET)."
                                                 : "The server could not answer this request.";
        res.set_content(PAGE_Message(heading, reason), "text/html; charset=utf-8");
    });
    http.set_logger(LogRequest);

    int port = options.port;
    if (port == 0)
        port = http.bind_to_any_port(options.bind);
    else if (!http.bind_to_port(options.bind, port))
        port = -1;
    if (port <= 0) {
        fprintf(stderr, "zandor-scores: cannot listen on %s port %d\n", options.bind.c_str(), options.port);
        return 1;
    }

    std::atomic<bool> listenReturned{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (!listenReturned)
            Log("stopping (%s)", signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // stop() does nothing before the listener runs, so a signal at start-up is repeated.
        while (!listenReturned) {
            http.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Log("%s", "listening on http://" + options.bind + ":" + std::to_string(port) + "/HighScores/Zandor.htm (scores in " +
                  options.db + ")");
    bool ok = http.listen_after_bind();
    listenReturned = true;
    kill(getpid(), SIGTERM);   // wakes the stopper when the listener ended on its own (the signal stays blocked)
    stopper.join();
    store.reset();
    Log("%s", "stopped");
    return ok ? 0 : 1;
}
