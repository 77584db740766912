// server/page — HTML of the score site, in the game's look: a dark arena, translucent panels
// with thin light borders, DejaVu Sans Bold headings with a soft shadow, and the block colours
// (each with its symbol) marking the three difficulties.
#include "server/page.h"

#include <ctime>

namespace {

// This is the link target of the "See the tables" link on refusal pages; it is the same path that
// main.cpp routes to Serve.
constexpr const char* kTablePath = "/HighScores/Zandor.htm";

// How each table is shown: its difficulty, its block colour class and symbol.
struct TableLook {
    const char* heading;
    const char* detail;
    const char* block;    // CSS class of the block swatch
    const char* symbol;
};
// Indexed by table number, in the same order as SCORE_Tables, which gives the section ids and
// labels.
constexpr TableLook kLooks[SCORE_TableCount] = {
    {"Difficulty 1", "groups of 4", "green", "&#9650;"},    // triangle
    {"Difficulty 2", "groups of 5", "blue", "&#9632;"},     // square
    {"Difficulty 3", "groups of 6", "red", "&#9679;"},      // circle
};

constexpr const char* kStyle = R"css(
:root{color-scheme:dark}
*{box-sizing:border-box}
body{margin:0;min-height:100vh;color:#e8ecf2;font:15px/1.45 "DejaVu Sans",Verdana,sans-serif;
 background:#0b0e14 radial-gradient(ellipse at 50% 0%,#26334a 0%,#141a26 45%,#0b0e14 80%) fixed}
header{text-align:center;padding:28px 12px 8px}
h1,h2{font-family:"DejaVu Sans",Verdana,sans-serif;font-weight:bold;margin:0;
 text-shadow:0 2px 3px rgba(0,0,0,.8),0 0 12px rgba(0,0,0,.5)}
h1{font-size:clamp(30px,7vw,52px);letter-spacing:.04em;color:#f4f1e8}
.sub{margin:4px 0 0;color:#aab6c8;font-size:14px;letter-spacing:.2em;text-transform:uppercase}
.blocks{display:flex;justify-content:center;gap:8px;margin:14px 0 4px}
.blk{display:inline-flex;align-items:center;justify-content:center;width:30px;height:30px;
 border-radius:5px;font-size:14px;color:rgba(0,0,0,.45);text-shadow:0 1px 0 rgba(255,255,255,.35);
 box-shadow:inset 2px 2px 0 rgba(255,255,255,.35),inset -2px -2px 0 rgba(0,0,0,.35),0 2px 4px rgba(0,0,0,.6)}
.red{background:#d8322c}.green{background:#3aa83a}.blue{background:#2f62d6}
.purple{background:#8a3fc4}.yellow{background:#e8b820}
main{max-width:1180px;margin:0 auto;padding:8px 12px 28px;display:grid;gap:16px;
 grid-template-columns:repeat(auto-fit,minmax(300px,1fr));align-items:start}
.panel{background:rgba(18,24,36,.82);border:1px solid rgba(200,214,236,.28);border-radius:8px;
 box-shadow:0 6px 18px rgba(0,0,0,.45);padding:14px 14px 10px}
.panel h2{display:flex;align-items:center;gap:10px;font-size:20px;color:#f4f1e8}
.panel h2 small{font-size:12px;font-weight:normal;color:#9fb0c6;letter-spacing:.05em}
.yours{grid-column:1/-1;border-color:rgba(232,184,32,.6)}
.yours ul{margin:8px 0 2px;padding-left:20px}
.yours li{margin:2px 0}
table{width:100%;border-collapse:collapse;margin-top:10px;font-variant-numeric:tabular-nums}
th{font-size:11px;text-transform:uppercase;letter-spacing:.12em;color:#8fa0b8;text-align:left;
 border-bottom:1px solid rgba(200,214,236,.25);padding:4px 6px}
td{padding:4px 6px;border-bottom:1px solid rgba(200,214,236,.07)}
td.r,th.r{text-align:right;white-space:nowrap}
td.n{overflow-wrap:anywhere}
td.d{font-size:12px;color:#9fb0c6}
tbody tr:nth-child(-n+3) td:not(.d){font-weight:bold;color:#f4e6b0}
tr.mine td{background:rgba(232,184,32,.22);color:#fff3c4}
tr.mine td:not(.d){font-weight:bold}
.new{display:inline-block;margin-left:6px;padding:0 5px;border-radius:3px;font-size:10px;
 background:#e8b820;color:#1a1406;vertical-align:middle}
.empty,.total{color:#8fa0b8;font-size:13px;margin:10px 2px 4px}
a{color:#f0c85a}
footer{text-align:center;color:#6f7d92;font-size:12px;padding:0 12px 24px}
.msg{max-width:560px;margin:24px auto;text-align:center}
.msg p{margin:10px 0}
@media (max-width:420px){body{font-size:14px}.panel{padding:10px 8px 6px}td,th{padding:4px 3px}}
)css";

// A green block with its triangle, drawn inline so that no icon file is needed.
constexpr const char* kIcon =
    "<link rel=\"icon\" href=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E"
    "%3Crect x='1' y='1' width='14' height='14' rx='3' fill='%233aa83a'/%3E"
    "%3Cpath d='M8 4 12 11H4z' fill='%23000' fill-opacity='.4'/%3E%3C/svg%3E\">\n";

// Starts every page: the doctype, the shared style sheet and icon, and the header with five
// decorative blocks. Callers then append main and kFoot. title is inserted unescaped, and only
// fixed text is passed to it.
std::string Head(const char* title)
{
    return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n") + kIcon + "<title>" +
           title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n"
           "<header>\n<h1>Zan Dor</h1>\n<p class=\"sub\">Arcade high scores</p>\n"
           "<div class=\"blocks\" aria-hidden=\"true\"><span class=\"blk red\">&#9679;</span>"
           "<span class=\"blk green\">&#9650;</span><span class=\"blk blue\">&#9632;</span>"
           "<span class=\"blk purple\">&#9670;</span><span class=\"blk yellow\">&#9733;</span></div>\n"
           "</header>\n";
}

constexpr const char* kFoot = "<footer>Scores are sent from the game's high-score screen.</footer>\n</body>\n</html>\n";

// A linear search by row id. marks holds one element per submitted entry, so a table costs its row
// count times the entry count.
bool IsMarked(const std::vector<PageMark>& marks, int64_t id)
{
    for (const PageMark& m : marks)
        if (m.place.id == id)
            return true;
    return false;
}

// Writes one panel whose id is the table's name from SCORE_Tables, so a section can be reached by
// its fragment.
void AppendTable(std::string& html, int index, const PageTable& table, const std::vector<PageMark>& marks)
{
    const TableLook& look = kLooks[index];
    html += "<section class=\"panel\" id=\"";
    html += SCORE_Tables[index];
    html += "\">\n<h2><span class=\"blk " + std::string(look.block) + "\" aria-hidden=\"true\">" + look.symbol +
            "</span>" + look.heading + " <small>" + SCORE_Tables[index] + " &middot; " + look.detail +
            "</small></h2>\n";
    // An empty table gets a short message and no table element.
    if (table.rows.empty()) {
        html += "<p class=\"empty\">No scores yet &mdash; be the first.</p>\n</section>\n";
        return;
    }
    html += "<table>\n<thead><tr><th class=\"r\" scope=\"col\">#</th><th scope=\"col\">Name</th>"
            "<th class=\"r\" scope=\"col\">Score</th><th class=\"r\" scope=\"col\">Date</th></tr></thead>\n<tbody>\n";
    // rank follows the order of rows, which Top returns best first, so for the rows shown it
    // matches the rank the store computes.
    int rank = 0;
    for (const StoreRow& row : table.rows) {
        // Rows are marked by id, so an entry that was stored by an earlier submission is still
        // marked as the player's.
        bool mine = IsMarked(marks, row.id);
        html += mine ? "<tr class=\"mine\">" : "<tr>";
        // The name is player text and is escaped; the score and date are formatted from numbers.
        html += "<td class=\"r\">" + std::to_string(++rank) + "</td><td class=\"n\">" + PAGE_Escape(row.name) +
                (mine ? "<span class=\"new\">yours</span>" : "") + "</td><td class=\"r\">" +
                PAGE_Number(row.score) + "</td><td class=\"r d\">" + PAGE_Date(row.time) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
    // The "Top N of M" note appears only when the table holds more rows than are shown, e.g. "Top
    // 100 of 2,345 scores."
    if (table.total > (int64_t)table.rows.size())
        html += "<p class=\"total\">Top " + std::to_string(table.rows.size()) + " of " +
                PAGE_Number(table.total) + " scores.</p>\n";
    html += "</section>\n";
}

// Lists each submitted entry with its rank, including entries ranked below the rows shown. The
// entry's table indexes kLooks for the heading.
void AppendMarks(std::string& html, const std::vector<PageMark>& marks)
{
    html += "<section class=\"panel yours\" id=\"yours\">\n<h2>Your scores</h2>\n<ul>\n";
    for (const PageMark& m : marks) {
        const TableLook& look = kLooks[m.entry.table];
        html += "<li>" + std::string(look.heading) + ": <b>" + PAGE_Number(m.entry.score) + "</b> by " +
                PAGE_Escape(m.entry.name) + " &mdash; rank " + PAGE_Number(m.place.rank) +
                (m.place.stored ? "" : " (already on the table)") + "</li>\n";
    }
    html += "</ul>\n</section>\n";
}

} // namespace

// Replaces the five characters that matter in HTML text and quoted attributes. Every other byte,
// UTF-8 sequences included, passes through unchanged; "a<b" becomes "a&lt;b".
std::string PAGE_Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Formats the time as a UTC date. When gmtime_r fails, the empty initial buffer is returned, so
// the date cell is blank.
std::string PAGE_Date(int64_t time)
{
    time_t t = (time_t)time;
    struct tm tm {};
    // Sixteen bytes hold the ten characters of the date and its terminator.
    char text[16] = "";
    if (gmtime_r(&t, &tm))
        strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// Groups the digits of the magnitude in threes from the right, then puts the minus sign back in
// front.
std::string PAGE_Number(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three.
        // For 1234567 (7 digits) that happens at i=1 and i=4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// The marks panel comes first and spans the whole grid through the yours class; then come
// SCORE_TableCount panels, so tables must hold that many elements.
std::string PAGE_Tables(const PageTable* tables, const std::vector<PageMark>& marks)
{
    std::string html = Head("Zan Dor \xE2\x80\x94 High Scores");
    html += "<main>\n";
    if (!marks.empty())
        AppendMarks(html, marks);
    for (int i = 0; i < SCORE_TableCount; ++i)
        AppendTable(html, i, tables[i], marks);
    html += "</main>\n";
    html += kFoot;
    return html;
}

// Heading and reason are both escaped. Every refusal page says that nothing was stored and links
// back to the tables.
std::string PAGE_Message(std::string_view heading, std::string_view reason)
{
    std::string html = Head("Zan Dor \xE2\x80\x94 High Scores");
    html += "<main><section class=\"panel msg\">\n<h2>" + PAGE_Escape(heading) + "</h2>\n<p>" + PAGE_Escape(reason) +
            "</p>\n<p>Nothing was stored. <a href=\"" + kTablePath + "\">See the tables</a></p>\n</section></main>\n";
    html += kFoot;
    return html;
}
