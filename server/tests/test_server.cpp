// The score server without HTTP: the SQLite store, the handler (decoding, refusals, rate limits,
// marks) and the page it answers with.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server/handler.h"
#include "server/page.h"
#include "server/ratelimit.h"
#include "server/store.h"

namespace {

// Builds the plaintext a client submits: the game name, the installation number, then one entry
// per line, each line ending in a newline. Plain(9, {"Match4 10 a"}) gives "Zandor\n9\nMatch4 10
// a\n".
std::string Plain(int64_t installation, const std::vector<std::string>& lines)
{
    std::string plain = "Zandor\n" + std::to_string(installation) + "\n";
    for (const std::string& line : lines)
        plain += line + "\n";
    return plain;
}

// The encoded form the handler expects in a submission; the bad-submission test alters single
// characters of it to build malformed queries.
std::string Query(int64_t installation, const std::vector<std::string>& lines)
{
    return SCORE_EncodeQuery(Plain(installation, lines));
}

// Sums the rows of every table index from 0 to SCORE_TableCount - 1, so a test can check that
// nothing at all was stored.
int64_t TotalRows(ScoreStore& store)
{
    int64_t n = 0;
    for (int t = 0; t < SCORE_TableCount; ++t)
        n += store.Count(t);
    return n;
}

// Every opened element closed in order (void elements aside); what a browser needs no repair for.
bool IsBalancedHtml(const std::string& html, std::string* why)
{
    // Group 1 is the optional slash of a closing tag, group 2 the element name; attributes are
    // skipped up to '>'. "<!DOCTYPE html>" never matches because '!' is not a letter, so the
    // doctype is checked separately below.
    static const std::regex tag("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*>");
    // Elements that are never closed; they are skipped instead of pushed, or they would stay open
    // forever.
    static const char* voids[] = {"meta", "br", "img", "link", "input", "hr"};
    std::vector<std::string> open;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[2];
        bool isVoid = false;
        for (const char* v : voids)
            isVoid |= name == v;
        if (isVoid)
            continue;
        // An opening tag is pushed; a closing tag must name the innermost open element, else the
        // first mismatch is reported in why.
        if ((*it)[1] == "") {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            *why = "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
            return false;
        } else {
            open.pop_back();
        }
    }
    if (!open.empty())
        *why = "<" + open.back() + "> never closed";
    // The rfind at position 0 is a prefix test: the page must begin with the doctype. An empty
    // page fails here without setting why.
    return open.empty() && html.rfind("<!DOCTYPE html>", 0) == 0;
}

// Gives each test its own database file under the temp folder, named by process id and test name,
// so tests and parallel runs never share one.
class ScoreServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("zandor-scores-" + std::to_string(getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same process id and test name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Open();
    }
    void TearDown() override
    {
        // The store is dropped before its folder is deleted.
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Also reopens the same file in the middle of a test; a new ScoreServer is made each time
    // because it holds only a raw pointer to the current store.
    void Open()
    {
        std::string error;
        store_ = STORE_OpenSqlite(Db(), &error);
        // ASSERT in a void helper ends only Open, not the test that called it.
        ASSERT_TRUE(store_) << error;
        server_ = std::make_unique<ScoreServer>();
        server_->store = store_.get();
    }
    std::string Db() const { return (dir_ / "scores.db").string(); }

    // Calls the handler directly, with no HTTP. queryBytes counts each submission as its length
    // plus 8, so a 100-character submission counts as 108. The address and time default to fixed
    // values, so repeated calls share one rate-limit window.
    SrvResponse Get(std::vector<std::string> submits, const std::string& address = "10.0.0.1", int64_t now = 1'800'000'000)
    {
        SrvRequest r;
        r.queryBytes = 0;
        for (const std::string& s : submits)
            r.queryBytes += 8 + s.size();
        r.submits = std::move(submits);
        r.address = address;
        r.now = now;
        return SRV_HandleTablePage(*server_, r);
    }

    std::filesystem::path dir_;
    std::unique_ptr<ScoreStore> store_;
    std::unique_ptr<ScoreServer> server_;
};

} // namespace

TEST_F(ScoreServerTest, StoresEntriesOnceAndRanksThem)
{
    // Table 0 gets 900 and 500 and table 1 gets 70, so the 500 ranks second and the 900 first.
    ScoreSubmission a{1, {{0, 500, "Anna"}, {0, 900, "Anna"}, {1, 70, "Anna"}}};
    std::vector<StorePlace> places;
    ASSERT_TRUE(store_->Add(a, "10.0.0.1", 100, &places));
    EXPECT_TRUE(places[0].stored && places[1].stored && places[2].stored);
    EXPECT_EQ(places[0].rank, 2);
    EXPECT_EQ(places[1].rank, 1);
    // The same submission again: nothing new, the same rows and ranks.
    uint64_t generation = store_->Generation();
    std::vector<StorePlace> again;
    // The same submission from another address at a later time finds the existing rows: none is
    // stored, the ids and ranks stay the same, and the generation does not move.
    ASSERT_TRUE(store_->Add(a, "10.0.0.2", 200, &again));
    EXPECT_FALSE(again[0].stored || again[1].stored || again[2].stored);
    EXPECT_EQ(again[0].id, places[0].id);
    EXPECT_EQ(again[0].rank, 2);
    EXPECT_EQ(store_->Generation(), generation);
    EXPECT_EQ(TotalRows(*store_), 3);
    // Another installation with an equal score ranks after the earlier one.
    ScoreSubmission b{2, {{0, 900, "Anna"}}};
    ASSERT_TRUE(store_->Add(b, "10.0.0.3", 300, &places));
    EXPECT_TRUE(places[0].stored);
    EXPECT_EQ(places[0].rank, 2);
    std::vector<StoreRow> rows;
    ASSERT_TRUE(store_->Top(0, 100, &rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].time, 100);
    EXPECT_EQ(rows[1].time, 300);
    EXPECT_EQ(rows[2].score, 500);
}

TEST_F(ScoreServerTest, FileKeepsScoresInWalModeAndRefusesANewerSchema)
{
    std::vector<StorePlace> places;
    ASSERT_TRUE(store_->Add({5, {{2, 42, "Kim"}}}, "10.0.0.1", 100, &places));
    // The first store is dropped before Open, so a reopened file must still hold the row.
    store_.reset();
    Open();
    EXPECT_EQ(store_->Count(2), 1);
    // Drops the store again so the raw SQLite connection below is the only one on the file.
    store_.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ((const char*)sqlite3_column_text(s, 0), "wal");
    sqlite3_finalize(s);
    // A user_version above what the store knows must make the open fail with a message that names
    // a newer server.
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string error;
    EXPECT_FALSE(STORE_OpenSqlite(Db(), &error));
    EXPECT_NE(error.find("newer server"), std::string::npos) << error;
}

TEST_F(ScoreServerTest, BadSubmissionsGet400AndStoreNothing)
{
    std::string good = Query(9, {"Match4 10 a"});
    std::string badCheck = good;
    // Changes the character at position 1 to a different digit, whatever it was; the label names
    // what this breaks.
    badCheck[1] = badCheck[1] == '0' ? '1' : '0';
    std::string badFormat = good;
    badFormat[3] = '1';
    // Each case must get 400 and the refusal text. The 4 KB case takes ten maximal entries and
    // pads them with 4000 characters. A valid query sent twice in one request is refused too.
    struct Case { const char* what; std::vector<std::string> submits; } cases[] = {
        {"odd length", {good.substr(1)}},
        {"non-hex digits", {"ZZ" + good.substr(2)}},
        {"wrong check", {badCheck}},
        {"unknown format", {badFormat}},
        {"another game", {SCORE_EncodeQuery("Tetrix\n9\nMatch4 10 a\n")}},
        {"unknown table", {Query(9, {"Match4 10 a", "Match9 10 a"})}},
        {"negative score", {Query(9, {"Match4 -10 a"})}},
        {"absurd score", {Query(9, {"Match4 999999999 a"})}},
        {"name outside the list", {Query(9, {"Match4 10 a<script>"})}},
        {"name over 31 characters", {Query(9, {"Match4 10 " + std::string(32, 'n')})}},
        {"more than 10 entries", {Query(9, std::vector<std::string>(11, "Match4 10 a"))}},
        {"query over 4 KB", {Query(9, std::vector<std::string>(10, "Match4 10 " + std::string(31, 'n'))) +
                             std::string(4000, '0')}},
        {"two submissions", {good, good}},
        {"empty", {""}},
    };
    for (const Case& c : cases) {
        SrvResponse r = Get(c.submits);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_NE(r.body.find("Nothing was stored"), std::string::npos) << c.what;
    }
    // After every refusal the store is still empty, and the unchanged good query then stores its
    // single row.
    EXPECT_EQ(TotalRows(*store_), 0);
    EXPECT_EQ(Get({good}).status, 200);
    EXPECT_EQ(TotalRows(*store_), 1);
}

TEST_F(ScoreServerTest, RateLimitsPerAddressAndPerInstallation)
{
    // Lowered limits: three submissions a minute per address, two per installation.
    server_->byAddress.perMinute = 3;
    server_->byInstallation.perMinute = 2;
    int64_t t = 1'800'000'000;
    // One address, many installations: the fourth within a minute is refused and not stored.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get({Query(100 + i, {"Match5 10 a"})}, "10.0.0.1", t).status, 200);
    SrvResponse refused = Get({Query(200, {"Match5 10 a"})}, "10.0.0.1", t + 30);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(store_->Count(1), 3);
    EXPECT_EQ(Get({Query(200, {"Match5 10 a"})}, "10.0.0.1", t + 61).status, 200);
    // One installation, many addresses.
    EXPECT_EQ(Get({Query(300, {"Match6 1 a"})}, "10.0.1.1", t).status, 200);
    EXPECT_EQ(Get({Query(300, {"Match6 2 a"})}, "10.0.1.2", t).status, 200);
    EXPECT_EQ(Get({Query(300, {"Match6 3 a"})}, "10.0.1.3", t).status, 429);
    EXPECT_EQ(store_->Count(2), 2);
    // Refused garbage does not use up an installation's allowance it never named.
    EXPECT_EQ(Get({"0102"}, "10.0.2.1", t).status, 400);
}

// Fills the limiter to RATE_MaxKeys keys at time 0, each using its one allowance.
TEST(RateLimit, ForgetsStaleKeysInsteadOfGrowing)
{
    RateLimiter limiter;
    limiter.perMinute = 1;
    for (size_t i = 0; i < RATE_MaxKeys; ++i)
        ASSERT_TRUE(RATE_Allow(limiter, std::to_string(i), 0));
    // At 10 s every window is still live, so there is no room for another key.
    EXPECT_FALSE(RATE_Allow(limiter, "new", 10));   // every window is live: a new key waits
    // At 60 s the old windows have expired and are dropped, which leaves room for the new key; at
    // most two windows remain.
    EXPECT_TRUE(RATE_Allow(limiter, "new", 60));    // the old windows have passed and are dropped
    EXPECT_LE(limiter.windows.size(), 2u);
}

TEST_F(ScoreServerTest, EightClientsAtOnceLoseNothing)
{
    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    for (int c = 0; c < 8; ++c) {
        // c is captured by value so each thread keeps its own client number; failures is atomic
        // because all eight threads increment it.
        clients.emplace_back([&, c] {
            for (int s = 0; s < 50; ++s) {   // 50 submissions of 10 scores: 500 per client
                std::vector<std::string> lines;
                for (int e = 0; e < 10; ++e)
                    lines.push_back(std::string(SCORE_Tables[e % 3]) + " " + std::to_string(1 + s * 10 + e) + " client" +
                                    std::to_string(c));
                if (Get({Query(1000 + c, lines)}, "10.0.3." + std::to_string(c)).status != 200)
                    ++failures;
                // Every tenth submission also reads the page with no submission, so reads and
                // writes overlap.
                if (s % 10 == 0 && Get({}).status != 200)   // readers at the same time
                    ++failures;
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Eight clients times 500 entries: no row may be lost.
    EXPECT_EQ(TotalRows(*store_), 4000);
}

TEST_F(ScoreServerTest, PageIsWellFormedEscapedAndMarksTheSubmission)
{
    // '&', quotes and the apostrophe are names a player may type; markup characters are not.
    ASSERT_EQ(Get({Query(1, {"Match4 5000 Tom&Jerry", "Match6 70 \"Q'\""})}).status, 200);
    // Installations 2 to 105 add Match4 scores 100 to 203 as p0 to p103, which with Tom&Jerry's
    // 5000 makes 105 rows.
    for (int i = 0; i < 104; ++i)
        ASSERT_EQ(Get({Query(2 + i, {"Match4 " + std::to_string(100 + i) + " p" + std::to_string(i)})}).status, 200);
    // Tom&Jerry repeats the earlier entry and must be marked as already present; Ёжик is a new
    // Match5 entry and gets the new mark.
    SrvResponse r = Get({Query(1, {"Match4 5000 Tom&Jerry", "Match5 321 Ёжик"})});
    ASSERT_EQ(r.status, 200);
    std::string why;
    EXPECT_TRUE(IsBalancedHtml(r.body, &why)) << why;
    EXPECT_NE(r.body.find("Tom&amp;Jerry"), std::string::npos);
    EXPECT_EQ(r.body.find("Tom&Jerry"), std::string::npos);
    EXPECT_NE(r.body.find("&quot;Q&#39;&quot;"), std::string::npos);
    EXPECT_NE(r.body.find("(already on the table)"), std::string::npos);   // Tom&Jerry came before
    // The submitter's row is marked mine, and 5000 ranks first.
    EXPECT_NE(r.body.find("<tr class=\"mine\"><td class=\"r\">1</td><td class=\"n\">Tom&amp;Jerry"), std::string::npos);
    EXPECT_NE(r.body.find("Ёжик<span class=\"new\">"), std::string::npos);
    EXPECT_NE(r.body.find("Top 100 of 105 scores."), std::string::npos);
    // Match4 shows exactly 100 rows: the lowest (100..104) fall off; Match5 and Match6 one each.
    size_t rows = 0;
    for (size_t at = r.body.find("<tr"); at != std::string::npos; at = r.body.find("<tr", at + 1))
        ++rows;
    // Match4 shows its top 100: 5000 and 105 to 203; p0 to p4 (100 to 104) fall off.
    EXPECT_EQ(rows, 3 + 100 + 1 + 1);   // three header rows
    EXPECT_EQ(r.body.find(">p0<"), std::string::npos);
    // The plain page (served from its cache) shows the latest entry and marks nothing.
    SrvResponse plain = Get({});
    EXPECT_TRUE(IsBalancedHtml(plain.body, &why)) << why;
    EXPECT_NE(plain.body.find("Ёжик"), std::string::npos);
    EXPECT_EQ(plain.body.find("class=\"mine\""), std::string::npos);
    ASSERT_EQ(Get({Query(3000, {"Match6 9999 Late"})}).status, 200);
    // After another store, the next plain page must show Late.
    EXPECT_NE(Get({}).body.find("Late"), std::string::npos);
}

TEST(ScorePage, EscapesNumbersAndDates)
{
    // Every markup character and both quote characters are escaped, the apostrophe as &#39;.
    EXPECT_EQ(PAGE_Escape("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(PAGE_Number(0), "0");
    EXPECT_EQ(PAGE_Number(999), "999");
    // Thousands are separated by commas: 1234567 gives "1,234,567".
    EXPECT_EQ(PAGE_Number(1234567), "1,234,567");
    // Dates come from seconds since 1970 as year-month-day.
    EXPECT_EQ(PAGE_Date(0), "1970-01-01");
    EXPECT_EQ(PAGE_Date(1'800'000'000), "2027-01-15");
    std::string why;
    // The message page escapes its title and reason and is still balanced.
    EXPECT_TRUE(IsBalancedHtml(PAGE_Message("Bad <x>", "Reason & more"), &why)) << why;
    EXPECT_NE(PAGE_Message("Bad <x>", "r").find("Bad &lt;x&gt;"), std::string::npos);
}
