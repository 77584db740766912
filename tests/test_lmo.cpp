// LMO archives: opening the install folder, lookups, the current entry, keep and untake,
// streams, the type table, the bulk load, and refusing damaged or foreign archives.
//
// The archives are written by a small writer of this file (not lmopack), so the packer and the
// reader are each checked against the layout independently.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/appflags.h"
#include "core/err.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "game/startup.h"
#include "platform/os/os.h"

namespace {

struct TestEntry {
    std::string cid;
    std::string data;
};

const char kIdentity[] = "#GAMEID ZNDR\n";

// Writes v little-endian into four bytes that already exist at s[at..at+3]; it indexes rather than
// appends, so the string must be long enough first. For example, v = 612 (0x264) writes 0x64,
// 0x02, 0x00, 0x00.
void Put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (8 * i));
}

// Header (scrambled with "Tqmw4Hxe"), 296-byte records, then the data in the given order.
std::string MakeArchive(const std::vector<TestEntry>& entries)
{
    // The data begins right after 20 header bytes and one 296-byte record per entry, so two
    // entries give 20 + 2 × 296 = 612. The same value goes into the header's table-size field at
    // byte 8.
    const size_t table = 20 + entries.size() * 296;
    std::string out(table, '\0');
    out[0] = 'L';
    out[1] = 'M';
    out[2] = 'O';
    Put32(out, 4, (uint32_t)entries.size());
    Put32(out, 8, (uint32_t)table);
    const char key[] = "Tqmw4Hxe";
    // Only the 20 header bytes are XORed, byte i with key[i % 8]; records and data stay plain.
    // Because XOR undoes itself, later tests can flip or rewrite a scrambled header byte and
    // predict the plain value the reader will see.
    for (int i = 0; i < 20; i++) out[i] ^= key[i % 8];
    size_t offset = table;
    // Each record's offset is the running total, so entries sit back to back in list order,
    // starting at the table end.
    for (size_t i = 0; i < entries.size(); i++) {
        size_t rec = 20 + i * 296;
        memset(&out[rec], 0xAB, 252);   // the unread bytes: anything at all
        Put32(out, rec + 252, 1);       // a stale taken mark, cleared on open
        // The CID and its terminating zero go into the 32-byte name field at 256..287. Test CIDs
        // stay short enough to fit; the unterminated case below fills all 32 bytes on purpose.
        memcpy(&out[rec + 256], entries[i].cid.c_str(), entries[i].cid.size() + 1);
        // The offset is absolute within the file, not relative to the end of the table.
        Put32(out, rec + 288, (uint32_t)offset);
        Put32(out, rec + 292, (uint32_t)entries[i].data.size());
        offset += entries[i].data.size();
    }
    // Data is appended in the order the offsets were handed out, so each record's offset points at
    // its own bytes.
    for (const TestEntry& e : entries) out += e.data;
    return out;
}

// Takes the list by value and puts the identity entry in front, so it becomes record 0. In bulk
// loads of TXT rows it is therefore the first entry seen.
std::vector<TestEntry> WithIdentity(std::vector<TestEntry> entries)
{
    entries.insert(entries.begin(), {"TXT_GAMEID", kIdentity});
    return entries;
}

// Each test gets a fresh install/data folder under HOME and a reset fake OS, log, archive state
// and error state. Message boxes, log lines and APP_Quit seen by a test therefore come only from
// that test.
class LmoTest : public testing::Test {
protected:
    void SetUp() override
    {
        os::FAKE_Reset();
        LOG_ResetForTests();
        LMO_ResetForTests();
        ERR_ResetForTests();
        APP_Quit = 0;
        // The counter is static across tests, so the folders are lmo1, lmo2 and so on. Archives
        // written by one test can never be listed by a later test's LMO_OpenAll.
        static int n = 0;
        dir_ = std::string(getenv("HOME")) + "/lmo" + std::to_string(++n);
        os::OS_MakeDir(dir_);
        savedInstall_ = APP_InstallDir;
        savedData_ = APP_DataDir;
        APP_InstallDir = dir_;
        APP_DataDir = dir_;
        // s_loaded is static because the loader callbacks are plain functions with no context.
        // Clearing it here leaves each test only its own records.
        s_loaded.clear();
    }
    void TearDown() override
    {
        LMO_ResetForTests();
        ERR_ResetForTests();
        LOG_ResetForTests();
        // One test turns memory logging on; resetting it here keeps later tests from logging every
        // free.
        CFG_LogMem = 0;
        APP_Quit = 0;
        APP_InstallDir = savedInstall_;
        APP_DataDir = savedData_;
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Truncating matters when a test rewrites an archive smaller than before, as the shrinking
        // test does. Without it the old tail would remain.
        std::ofstream f(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), (std::streamsize)bytes.size());
    }
    std::string ReadLog()
    {
        // Callers close the log first, so everything written has reached the file before it is
        // read.
        std::ifstream f(dir_ + "/Log.txt");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static std::string Loaded(const char* cid)
    {
        uint8_t* p = LMO_Load(cid, 0);
        return p ? std::string((const char*)p, (size_t)LMO_Size) : std::string("<none>");
    }
    static std::string ReportBox()
    {
        const auto& boxes = os::FAKE_MessageBoxes();
        // Only the first box is returned, which is the first report raised since the last
        // FAKE_Reset.
        return boxes.empty() ? std::string() : boxes.front();
    }
    static std::string FatalBox(const std::string& message)
    {
        // The expected fatal report: the title and body joined by "|", with the message quoted and
        // the padding spaces matched exactly.
        return "Zan Dor Report|Zan Dor has encountered the following problem :    \n\"" + message + "\"    ";
    }

    // Records each callback as "cid=data". A null cid is recorded as "<step>", which lets the
    // bulk-load test see where a step without an entry runs.
    static void Record(const char* cid, uint8_t* data, int size)
    {
        s_loaded.push_back(std::string(cid ? cid : "<step>") + "=" +
                           (data ? std::string((const char*)data, (size_t)size) : std::string()));
    }
    // Used for rows whose entries are kept. The consumer owns a kept buffer, so it frees it under
    // its CID tag after recording.
    static void RecordKept(const char* cid, uint8_t* data, int size)
    {
        Record(cid, data, size);
        MEM_Free(data, cid);   // kept rows hand the bytes over
    }

    static std::vector<std::string> s_loaded;
    std::string dir_, savedInstall_, savedData_;
};
std::vector<std::string> LmoTest::s_loaded;

TEST_F(LmoTest, FirstListedArchiveWinsAndOnlyTheMainOneIsBulkLoaded)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"TXT_SHARED", "main"}, {"TXT_MAINONLY", "m"}})));
    Write("Extra.lmo", MakeArchive(WithIdentity({{"TXT_SHARED", "extra"}, {"TXT_EXTRAONLY", "x"}})));
    std::vector<std::string> listed = os::OS_ListDir(dir_, nullptr);
    ASSERT_EQ(listed.size(), 2u);
    // Listing order is not assumed to be sorted, so the expectations below branch on whether the
    // main archive came first.
    bool mainFirst = listed[0] == "Zandor.lmo";

    ASSERT_TRUE(LMO_OpenAll());
    ASSERT_EQ(LMO_ArchiveCount(), 2);
    EXPECT_EQ(std::string(LMO_ArchiveName(0)), listed[0]);   // listing order is kept
    EXPECT_EQ(LMO_IsMain(mainFirst ? 0 : 1), true);
    EXPECT_EQ(LMO_IsMain(mainFirst ? 1 : 0), false);
    // A CID present in both archives resolves to whichever archive is listed first, whether or not
    // it is the main one.
    EXPECT_EQ(Loaded("TXT_SHARED"), mainFirst ? "main" : "extra");
    EXPECT_EQ(Loaded("TXT_EXTRAONLY"), "x");   // other archives are still reached by lookups
    int archive = -1;
    ASSERT_TRUE(LMO_Find("TXT_SHARED", &archive, nullptr));
    EXPECT_EQ(archive, 0);
    // LoadFrom names the archive index directly, so it reaches the copy that the first-wins lookup
    // hides.
    EXPECT_EQ(std::string((const char*)LMO_LoadFrom("TXT_SHARED", mainFirst ? 1 : 0, 0)), "extra");

    ASSERT_TRUE(LMO_SetLoader("TXT", Record));
    ASSERT_TRUE(LMO_LoadAll());
    // The bulk load walks the main archive only, in record order with the identity first. Neither
    // TXT_EXTRAONLY nor the other archive's TXT_SHARED appears.
    EXPECT_EQ(s_loaded, (std::vector<std::string>{"TXT_GAMEID=" + std::string(kIdentity), "TXT_SHARED=main",
                                                  "TXT_MAINONLY=m"}));
}

TEST_F(LmoTest, LookupsAreCaseSensitive)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"TEX_Title", "t"}})));
    ASSERT_TRUE(LMO_OpenAll());
    EXPECT_TRUE(LMO_Exists("TEX_Title"));
    EXPECT_FALSE(LMO_Exists("TEX_TITLE"));
    EXPECT_FALSE(LMO_Exists("tex_title"));
    EXPECT_EQ(LMO_Load("TEX_TITLE", 0), nullptr);
    EXPECT_EQ(LMO_OpenCID("TEX_TITLE", "r"), nullptr);
    // The log is opened only around the second miss, so the test checks that a missing CID is
    // logged by name.
    LOG_Open();
    EXPECT_EQ(LMO_OpenCID("TEX_TITLE", "r"), nullptr);
    LOG_Close(false);
    EXPECT_NE(ReadLog().find("LMO_OpenCID : Could Not Find The CID (TEX_TITLE)"), std::string::npos);
}

TEST_F(LmoTest, KeptEntryLoadsAgainOnlyAfterUntake)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"MTL_A", "abc"}})));
    ASSERT_TRUE(LMO_OpenAll());
    // Keep 1 marks the entry taken and gives the buffer to the caller.
    uint8_t* first = LMO_Load("MTL_A", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LMO_Size, 3);
    EXPECT_EQ(first[3], 0);                   // one zero after the data
    EXPECT_STREQ(LMO_CurrentCID, "MTL_A");
    EXPECT_EQ(LMO_Load("MTL_A", 1), nullptr);
    EXPECT_EQ(LMO_Load("MTL_A", 0), nullptr);  // taken is taken, whatever the keep flag now
    LMO_Untake("MTL_A");
    uint8_t* second = LMO_Load("MTL_A", 1);
    ASSERT_NE(second, nullptr);
    // After untaking, the load allocates a fresh buffer. The first one is still owned by the test,
    // so the pointers differ.
    EXPECT_NE(first, second);
    MEM_Free(first, "MTL_A");                 // the consumer owns kept buffers
    LMO_Release();                             // does not free a kept buffer
    // Release resets the current entry to the "CID_NULL" name with no buffer and size 0.
    EXPECT_STREQ(LMO_CurrentCID, "CID_NULL");
    EXPECT_EQ(LMO_Buffer, nullptr);
    EXPECT_EQ(LMO_Size, 0);
    EXPECT_EQ(std::string((const char*)second), "abc");
    MEM_Free(second, "MTL_A");
}

TEST_F(LmoTest, NextLoadFreesOnlyBuffersThatWereNotKept)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"TXT_A", "a"}, {"TXT_K", "k"}, {"TXT_B", "b"}})));
    ASSERT_TRUE(LMO_OpenAll());
    LOG_Open();
    CFG_LogMem = 1;   // the memory manager logs every free with its tag
    // Order of frees: loading TXT_B frees TXT_A, loading kept TXT_K frees the first TXT_B, and the
    // second TXT_B load leaves TXT_K alone. The final release then frees that last TXT_B.
    ASSERT_NE(LMO_Load("TXT_A", 0), nullptr);
    ASSERT_NE(LMO_Load("TXT_B", 0), nullptr);
    uint8_t* kept = LMO_Load("TXT_K", 1);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(LMO_Load("TXT_B", 0), nullptr);
    LMO_Release();
    CFG_LogMem = 0;
    LOG_Close(false);
    std::string log = ReadLog();
    EXPECT_NE(log.find("TXT_A freed"), std::string::npos);
    EXPECT_NE(log.find("TXT_B freed"), std::string::npos);
    EXPECT_EQ(log.find("TXT_K freed"), std::string::npos);
    MEM_Free(kept, "TXT_K");
}

TEST_F(LmoTest, OnlyNamesEndingInDotLmoAreArchivesAndMainIgnoresCase)
{
    // Matched as the main archive despite its upper- and lower-case letters.
    Write("zANDOR.LMO", MakeArchive(WithIdentity({{"TXT_MAIN", "m"}})));
    Write("Old.lmo.bak", MakeArchive(WithIdentity({{"TXT_BAK", "b"}})));
    // A name that is only ".lmo" is not accepted as an archive.
    Write(".lmo", MakeArchive(WithIdentity({{"TXT_DOT", "d"}})));
    Write("notes_lmo", MakeArchive(WithIdentity({{"TXT_NODOT", "n"}})));
    Write("readme.txt", "not an archive");
    // A folder whose name ends in ".lmo" is not opened as an archive either.
    os::OS_MakeDir(dir_ + "/folder.lmo");
    ASSERT_TRUE(LMO_OpenAll());
    ASSERT_EQ(LMO_ArchiveCount(), 1);
    EXPECT_TRUE(LMO_IsMain(0));
    // The two entries are the identity and TXT_MAIN.
    EXPECT_EQ(LMO_EntryCount(0), 2);
    EXPECT_TRUE(LMO_Exists("TXT_MAIN"));
    EXPECT_FALSE(LMO_Exists("TXT_BAK"));
    EXPECT_FALSE(LMO_Exists("TXT_DOT"));
    EXPECT_FALSE(LMO_Exists("TXT_NODOT"));
}

// No archive at all in the install folder: a report that names the folder searched, instead
// of a silent black window (this used to count as success).
TEST_F(LmoTest, NoArchiveAtAllIsTheFatalReportNamingTheFolder)
{
    // A file is present but no archive, so the folder is not empty yet the search finds nothing.
    Write("Zandor.txt", "not an archive");
    EXPECT_FALSE(LMO_OpenAll());
    EXPECT_EQ(LMO_ArchiveCount(), 0);
    EXPECT_FALSE(LMO_Exists("TXT_GAMEID"));
    EXPECT_TRUE(APP_Quit);
    // rfind at position 0 tests for a prefix: the box must start with the report that names dir_.
    EXPECT_EQ(ReportBox().rfind(FatalBox("LMO : No LMO files found in " + dir_), 0), 0u) << ReportBox();
}

TEST_F(LmoTest, BadMagicIsTheFatalReport)
{
    std::string bytes = MakeArchive(WithIdentity({}));
    // Flipping bit 0x20 in the scrambled byte flips the same bit in the plain byte, so 'M' becomes
    // 'm'.
    bytes[1] ^= 0x20;   // "LmO" after descrambling
    Write("Zandor.lmo", bytes);
    EXPECT_FALSE(LMO_OpenAll());
    EXPECT_EQ(ReportBox(), FatalBox("LMO file does not match EXE"));
    EXPECT_TRUE(APP_Quit);
    EXPECT_EQ(LMO_ArchiveCount(), 0);
}

TEST_F(LmoTest, ArchiveOfAnotherGameIsInvalidResources)
{
    // Cases in order: no identity entry, another game's id, an empty id, a tag without '#', and a
    // "#GAME" tag instead of "#GAMEID". Each must be refused.
    const char* const identities[] = {nullptr, "#GAMEID ABCD\n", "#GAMEID\n", "GAMEID ZNDR\n", "#GAME ZNDR"};
    for (const char* identity : identities) {
        SCOPED_TRACE(identity ? identity : "(no TXT_GAMEID)");
        // Archive state, boxes and APP_Quit are reset on every pass, so each identity is judged
        // alone.
        LMO_ResetForTests();
        os::FAKE_Reset();
        APP_Quit = 0;
        std::vector<TestEntry> entries = {{"TXT_OTHER", "o"}};
        if (identity) entries.push_back({"TXT_GAMEID", identity});
        Write("Zandor.lmo", MakeArchive(entries));
        EXPECT_FALSE(LMO_OpenAll());
        EXPECT_EQ(ReportBox(), "Invalid LMO Files Found : LM89|Zan Dor has detected invalid resources in the "
                             "installation path.\nPlease download the latest version from "
                             "https://zandor.example.org/download and reinstall.");
        EXPECT_TRUE(APP_Quit);
        EXPECT_EQ(LMO_ArchiveCount(), 0);
    }
    // The check reads a tag: its case, brackets and place in the text do not matter.
    LMO_ResetForTests();
    os::FAKE_Reset();
    APP_Quit = 0;
    // The identity is the only entry, written in lower case with brackets and after another tag;
    // it is still accepted.
    Write("Zandor.lmo", MakeArchive({{"TXT_GAMEID", "#VERSION(3)\n#gameid(zndr)"}}));
    EXPECT_TRUE(LMO_OpenAll());
    EXPECT_TRUE(os::FAKE_MessageBoxes().empty());
}

TEST_F(LmoTest, TenArchivesOpenAndTheEleventhStopsStartUp)
{
    for (int i = 0; i < 10; i++) Write("A" + std::to_string(i) + ".lmo", MakeArchive(WithIdentity({})));
    EXPECT_TRUE(LMO_OpenAll());
    EXPECT_EQ(LMO_ArchiveCount(), 10);
    Write("A10.lmo", MakeArchive(WithIdentity({})));
    // Ten archives open, but an eleventh makes the whole open fail. The count stays at 10, checked
    // below.
    EXPECT_FALSE(LMO_OpenAll());
    EXPECT_EQ(LMO_ArchiveCount(), 10);
    EXPECT_EQ(ReportBox(), FatalBox("LMO : Too many LMO files found !"));
}

TEST_F(LmoTest, OpenCidRefusesAnythingButReading)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"PAG_TITLE", "page"}})));
    ASSERT_TRUE(LMO_OpenAll());
    // A null mode and every write, append or update mode are refused, including the upper-case
    // "WB".
    const char* const modes[] = {nullptr, "w", "wb", "WB", "a", "r+", "rb+", "w+"};
    for (const char* mode : modes) {
        SCOPED_TRACE(mode ? mode : "(null)");
        ERR_ResetForTests();
        // Reset per mode, so ReportBox shows this mode's report and not an earlier one.
        os::FAKE_Reset();
        EXPECT_EQ(LMO_OpenCID("PAG_TITLE", mode), nullptr);
        EXPECT_EQ(ReportBox(), FatalBox("LMO_OpenCID used with illegal permissions : PAG_TITLE"));
    }
}

TEST_F(LmoTest, StreamShowsTheEntryAlone)
{
    // The page has no end marker and is followed by another entry: a reader that runs to the end
    // of its stream must see the page's bytes only.
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"PAG_TITLE", "0123456789"}, {"PAG_NEXT", "NEXTNEXT"}})));
    ASSERT_TRUE(LMO_OpenAll());
    // Loads PAG_NEXT first so a current buffer exists; the check below shows that OpenCID releases
    // it.
    ASSERT_NE(LMO_Load("PAG_NEXT", 0), nullptr);
    FILE* f = LMO_OpenCID("PAG_TITLE", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LMO_Size, 10);
    EXPECT_EQ(LMO_Buffer, nullptr);   // the current entry was released
    char buf[64];
    size_t got = fread(buf, 1, sizeof buf, f);
    EXPECT_EQ(std::string(buf, got), "0123456789");
    EXPECT_EQ(fgetc(f), EOF);
    ASSERT_EQ(fseek(f, 4, SEEK_SET), 0);
    EXPECT_EQ(fgetc(f), '4');
    ASSERT_EQ(fseek(f, -2, SEEK_END), 0);
    EXPECT_EQ(fgetc(f), '8');
    // Position 11 lies past the 10-byte entry, so the seek fails instead of reaching PAG_NEXT's
    // bytes.
    EXPECT_NE(fseek(f, 11, SEEK_SET), 0);
    EXPECT_EQ(fputc('x', f), EOF);    // nothing can be written through it
    fclose(f);
}

TEST_F(LmoTest, DamagedArchivesAreRefusedWithoutReadingOutOfBounds)
{
    const std::string good = MakeArchive(WithIdentity({{"TEX_A", "aaaa"}, {"TEX_B", "bb"}}));
    // Record 1, because the identity entry is record 0.
    const size_t rec1 = 20 + 296;   // TEX_A's record
    // Record fields are not scrambled, so withField writes them plainly.
    auto withField = [&](size_t at, uint32_t v) {
        std::string s = good;
        Put32(s, at, v);
        return s;
    };
    // Header bytes need the key at position (field + i) % 8 for the reader to descramble them to
    // v.
    auto scrambledHeader = [&](int field, uint32_t v) {   // writes a header field, keeping the scramble
        std::string s = good;
        const char key[] = "Tqmw4Hxe";
        for (int i = 0; i < 4; i++) s[field + i] = (char)((uint8_t)(v >> (8 * i)) ^ (uint8_t)key[(field + i) % 8]);
        return s;
    };
    std::string unterminated = good;
    // Fills the whole name field with 'X', so no zero ends the CID inside its 32 bytes.
    memset(&unterminated[rec1 + 256], 'X', 32);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than a header", good.substr(0, 12)},
        {"truncated inside the table", good.substr(0, 20 + 296 + 100)},
        {"truncated inside the data", good.substr(0, good.size() - 1)},
        {"count larger than the table", scrambledHeader(4, 4)},
        {"count negative", scrambledHeader(4, 0xFFFFFFFFu)},
        {"table size lying", scrambledHeader(8, 20 + 3 * 296 + 8)},
        {"huge table size", scrambledHeader(8, 0x7FFFFFF0u)},
        {"offset past the end", withField(rec1 + 288, (uint32_t)good.size() + 1)},
        {"size past the end", withField(rec1 + 292, 1000)},
        {"offset and size wrap", [&] { std::string s = withField(rec1 + 288, 0xFFFFFFF0u); Put32(s, rec1 + 292, 0x20); return s; }()},
        {"CID without its zero", unterminated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Full reset per case, so one refusal's state cannot mask the next.
        LMO_ResetForTests();
        ERR_ResetForTests();
        os::FAKE_Reset();
        APP_Quit = 0;
        Write("Zandor.lmo", c.bytes);
        EXPECT_FALSE(LMO_OpenAll());
        EXPECT_EQ(ReportBox(), FatalBox("LMO file is damaged : Zandor.lmo"));
        EXPECT_TRUE(APP_Quit);
        EXPECT_EQ(LMO_ArchiveCount(), 0);
        // A refused archive leaves none of its entries reachable.
        EXPECT_FALSE(LMO_Exists("TEX_A"));
    }
}

// An archive held in memory (the fuzzers' way in) goes through the same checks, lookups and
// streams as the file, and no file is involved.
TEST_F(LmoTest, ArchiveInMemoryReadsAsItsFileDoes)
{
    const std::string good = MakeArchive(WithIdentity({{"PAG_TITLE", "0123456789"}, {"TEX_B", "bb"}}));
    // Given the main archive's name, so the memory archive is treated as main (checked below).
    ASSERT_TRUE(LMO_OpenMemory("Zandor.lmo", (const uint8_t*)good.data(), good.size()));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/Zandor.lmo"));
    EXPECT_EQ(LMO_ArchiveCount(), 1);
    EXPECT_TRUE(LMO_IsMain(0));
    EXPECT_EQ(Loaded("TEX_B"), "bb");
    FILE* f = LMO_OpenCID("PAG_TITLE", "rb");
    ASSERT_NE(f, nullptr);
    char buf[64];
    EXPECT_EQ(std::string(buf, fread(buf, 1, sizeof buf, f)), "0123456789");
    fclose(f);
    // CloseAll drops the archive, so the same lookup then fails.
    LMO_CloseAll();
    EXPECT_EQ(Loaded("TEX_B"), "<none>");

    // Cutting one byte truncates the last entry's data, the same fault as the file case.
    const std::string cut = good.substr(0, good.size() - 1);
    EXPECT_FALSE(LMO_OpenMemory("Zandor.lmo", (const uint8_t*)cut.data(), cut.size()));
    EXPECT_EQ(ReportBox(), FatalBox("LMO file is damaged : Zandor.lmo"));
    EXPECT_EQ(LMO_ArchiveCount(), 0);
}

// A header whose table claims 2 GB, in a (sparse) file that really is that large: refused from the
// header alone, before anything of that size is allocated or read.
TEST_F(LmoTest, ATableOfTwoGigabytesIsRefusedUnread)
{
    const uint32_t count = 7254000;   // 20 + count × 296 = 2,147,184,020 bytes
    std::string header(20, '\0');
    const char key[] = "Tqmw4Hxe";
    header[0] = 'L'; header[1] = 'M'; header[2] = 'O';
    for (int i = 0; i < 4; i++) header[4 + i] = (char)(count >> (8 * i));
    // 20 + 7254000 × 296 fits in 32 bits without wrapping and stays below 2^31, so the header
    // states the size honestly.
    for (int i = 0; i < 4; i++) header[8 + i] = (char)((20u + count * 296u) >> (8 * i));
    for (int i = 0; i < 20; i++) header[i] ^= key[i % 8];
    Write("Zandor.lmo", header);
    // The file is made larger than the claimed table, so a file-size check alone would pass. The
    // refusal must come from the count check, as the logged text confirms.
    std::filesystem::resize_file(dir_ + "/Zandor.lmo", 20ull + count * 296ull + 4096);   // sparse: no disk
    LMO_ResetForTests();
    ERR_ResetForTests();
    os::FAKE_Reset();
    LOG_Open();
    EXPECT_FALSE(LMO_OpenAll());
    EXPECT_EQ(ReportBox(), FatalBox("LMO file is damaged : Zandor.lmo"));
    EXPECT_EQ(LMO_ArchiveCount(), 0);
    LOG_Close(false);
    EXPECT_NE(ReadLog().find("Zandor.lmo : entry count out of range"), std::string::npos) << ReadLog();
    // Removes the large sparse file so later tests do not list it.
    std::filesystem::remove(dir_ + "/Zandor.lmo");
}

TEST_F(LmoTest, ArchiveShrinkingAfterOpenGivesNoEntry)
{
    std::string bytes = MakeArchive(WithIdentity({{"SND_A", "sound"}}));
    Write("Zandor.lmo", bytes);
    ASSERT_TRUE(LMO_OpenAll());
    // SND_A's data is last, so losing two bytes puts its range past the new end of the file.
    Write("Zandor.lmo", bytes.substr(0, bytes.size() - 2));
    EXPECT_EQ(LMO_Load("SND_A", 0), nullptr);
    EXPECT_EQ(LMO_Buffer, nullptr);
    EXPECT_STREQ(LMO_CurrentCID, "CID_NULL");
    // After the file is removed, loads and streams of its entries fail as well.
    std::remove((dir_ + "/Zandor.lmo").c_str());
    EXPECT_EQ(LMO_Load("SND_A", 0), nullptr);
    LOG_Open();
    EXPECT_EQ(LMO_OpenCID("SND_A", "rb"), nullptr);
    LOG_Close(false);
    EXPECT_NE(ReadLog().find("LMO_OpenCID : Could Load The Lmo (Zandor.lmo)"), std::string::npos);
}

TEST_F(LmoTest, TypeTableHoldsThirtyNineRows)
{
    // A reset type table starts with 11 rows.
    EXPECT_EQ(LMO_TypeCount(), 11);
    // Fills the table up to LMO_MaxTypes, which this test expects to be 39, with no report.
    for (int i = LMO_TypeCount(); i < LMO_MaxTypes; i++) LMO_AddType("ZZZ", nullptr, 0);
    EXPECT_EQ(LMO_TypeCount(), 39);
    EXPECT_TRUE(os::FAKE_MessageBoxes().empty());
    LMO_AddType("YYY", nullptr, 0);
    EXPECT_EQ(LMO_TypeCount(), 39);
    EXPECT_EQ(ReportBox(), FatalBox("LMO : Added too many file types."));
    // A row that was refused cannot receive a loader.
    EXPECT_FALSE(LMO_SetLoader("YYY", Record));
}

TEST_F(LmoTest, BulkLoadRunsRowsInOrderWithTheMaterialStep)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"MTL_M", "m"}, {"TEX_T", "t"}, {"LED_L", "l"},
                                                  {"PAG_P", "p"}, {"SND_S", "s"}})));
    // The LED row is added with keep set before the archives open; its loader frees what it
    // receives.
    LMO_AddType("LED", RecordKept, 1);
    ASSERT_TRUE(LMO_OpenAll());
    ASSERT_TRUE(LMO_SetLoader("TEX", Record));
    ASSERT_TRUE(LMO_SetLoader("MTL", RecordKept));
    // The "-M-" row takes no entry; it is called with a null cid and recorded as "<step>".
    ASSERT_TRUE(LMO_SetLoader("-M-", Record));
    std::vector<float> shown;
    // A static pointer lets the captureless lambda reach this test's vector.
    static std::vector<float>* s_shown;
    s_shown = &shown;
    LmoHooks hooks;
    hooks.showProgress = [](float f) { s_shown->push_back(f); };
    LMO_SetHooks(hooks);
    ASSERT_TRUE(LMO_LoadAll());
    // Rows run in table order, not archive order: TEX, then MTL, then the step, then LED. PAG_P
    // and SND_S produce no record here.
    EXPECT_EQ(s_loaded, (std::vector<std::string>{"TEX_T=t", "MTL_M=m", "<step>=", "LED_L=l"}));
    // Six entries are counted (the identity among them): 0, 1/6, … 5/6, each shown once it moves.
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); i++) EXPECT_FLOAT_EQ(shown[i], (float)(i + 1) / 6.0f);
    EXPECT_FLOAT_EQ(LMO_Progress(), 5.0f / 6.0f);
    // Kept rows marked their entries taken.
    EXPECT_EQ(LMO_Load("MTL_M", 0), nullptr);
    EXPECT_NE(LMO_Load("TEX_T", 0), nullptr);
}

TEST_F(LmoTest, BulkLoadStopsWhenQuitIsRequested)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"TEX_A", "a"}, {"TEX_B", "b"}, {"TEX_C", "c"}})));
    ASSERT_TRUE(LMO_OpenAll());
    LMO_SetLoader("TEX", [](const char* cid, uint8_t* data, int size) {
        Record(cid, data, size);
        // ERR_Fatal inside the loader makes LoadAll stop and return false, so TEX_C is never
        // loaded.
        if (strcmp(cid, "TEX_B") == 0) ERR_Fatal("Failed to load %s", cid);
    });
    EXPECT_FALSE(LMO_LoadAll());
    EXPECT_EQ(s_loaded, (std::vector<std::string>{"TEX_A=a", "TEX_B=b"}));
}

TEST_F(LmoTest, ArchiveBuiltByTheContentPipelineOpens)
{
    // The packer is checked against this reader: build/Zandor.lmo sits beside build/tests/.
    std::error_code ec;
    std::filesystem::path built =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "Zandor.lmo";
    if (ec || !std::filesystem::exists(built)) GTEST_SKIP() << "no Zandor.lmo in the build folder";
    std::filesystem::copy_file(built, dir_ + "/Zandor.lmo", ec);
    ASSERT_FALSE(ec);
    ASSERT_TRUE(LMO_OpenAll());
    ASSERT_EQ(LMO_ArchiveCount(), 1);
    EXPECT_TRUE(LMO_IsMain(0));
    EXPECT_TRUE(os::FAKE_MessageBoxes().empty());
    std::string previous;
    for (int i = 0; i < LMO_EntryCount(0); i++) {
        std::string cid = LMO_EntryCID(0, i);
        // A strictly increasing order means the entries are sorted and no CID appears twice.
        EXPECT_LT(previous, cid);   // sorted by CID, each once
        previous = cid;
        EXPECT_NE(LMO_Load(cid.c_str(), 0), nullptr) << cid;
    }
    EXPECT_TRUE(LMO_Exists("TXT_GAMEID"));
}

// The game's cursor rule is the first step of the start-up load, so the pointer shows while the
// archives open and load (it used to be installed only after the whole load).
TEST_F(LmoTest, StartupInstallsTheCursorRuleFirst)
{
    INP_Init();
    // Starts from no cursor, so the pointer the start-up installs is observable.
    os::OS_SetCursor(os::CURSOR_NONE);
    // Four bytes cannot hold the 20-byte header, so the archive is refused.
    Write("Zandor.lmo", "LMO?");   // refused: start-up stops at the archives
    EXPECT_FALSE(GAM_StartupContentLoad());
    EXPECT_EQ(os::OS_GetCursor(), os::CURSOR_POINTER);
}

TEST_F(LmoTest, StartupAddsLevelListsBeforeOpeningAndEffectsAfter)
{
    Write("Zandor.lmo", MakeArchive(WithIdentity({{"LED_ARCADE", "l"}, {"PFX_TELE", "p"}})));
    EXPECT_TRUE(GAM_StartupContentLoad());
    // 13 rows is the reset table of 11 plus the level-list row and the effects row.
    EXPECT_EQ(LMO_TypeCount(), 13);
    EXPECT_EQ(LMO_ArchiveCount(), 1);

    LMO_ResetForTests();
    Write("Zandor.lmo", "LMO?");   // refused: start-up stops before the effects row is added
    EXPECT_FALSE(GAM_StartupContentLoad());
    // 12 rows: the level-list row was added before opening, but the effects row was not, because
    // opening failed.
    EXPECT_EQ(LMO_TypeCount(), 12);
    EXPECT_TRUE(APP_Quit);
}

} // namespace
