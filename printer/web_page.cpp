/*
 * Builds the staff directory as a single HTML page, with its style and search script inline, from
 * the entries held in the shared scrivo state. write_page sorts and marks those entries, then
 * walks them twice, once for the letter links and once for the table rows. Text goes through
 * page_writer, which gathers it and passes it to the caller's sink in large pieces. Stored code
 * page 437 bytes are looked up in a table of ready HTML forms, so escaping and conversion happen
 * in one step. The entries must already be selected when write_web_page is called, and the state
 * is reset afterwards; render_web_page does the selecting itself from records in memory.
 */
#include "printer/web_page.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "printer/control_codes.h"
#include "printer/layout.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/sorting.h"
#include "text/cp437.h"

namespace {

// The page is handed on in pieces of about this size.
constexpr std::size_t page_piece = 256 * 1024;

// What each stored byte is written as.
std::array<std::string, 256> make_html_forms() {
    std::array<std::string, 256> forms;
    // Byte 0 is skipped and keeps an empty form, so a NUL adds nothing to the page. Byte 0x8E, for
    // example, becomes the two UTF-8 bytes C3 84.
    for (int b = 1; b < 256; ++b) {
        switch (b) {
        case '&': forms[b] = "&amp;"; break;
        case '<': forms[b] = "&lt;"; break;
        case '>': forms[b] = "&gt;"; break;
        case '"': forms[b] = "&quot;"; break;
        case '\'': forms[b] = "&#39;"; break;
        default: append_utf8(forms[b], cp437_to_unicode(static_cast<unsigned char>(b))); break;
        }
    }
    return forms;
}
const std::array<std::string, 256> html_forms = make_html_forms();

// The width N bounds the search for the NUL, so a field filled to its last byte is not read past
// its end. The view points into the field and must not outlive it.
template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

// The department code without the blanks an imported entry holds.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The class names and ids here must agree with those write_page puts out and the script looks up.
// In print, the search box and links vanish and a letter heading stays with the row after it.
constexpr const char* page_head_style = R"(<style>
body{font-family:"DejaVu Sans",Verdana,Arial,sans-serif;margin:1.5em auto;max-width:46em;padding:0 1em;color:#111}
h1{font-size:1.6em;margin:0 0 .2em}
.date{color:#555;margin:0 0 1em}
#search{margin:0 0 1em}
#q{font-size:1.1em;padding:.3em;width:18em;max-width:100%}
nav{margin:0 0 1em;line-height:1.8}
nav a{display:inline-block;min-width:1.4em;text-align:center;text-decoration:none;border:1px solid #ccc;margin:0 .1em}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:.15em .6em .15em 0;vertical-align:top}
thead th{border-bottom:2px solid #333}
.letter th{font-size:1.2em;padding-top:.6em;border-bottom:1px solid #333;text-decoration:underline}
td.ext,th.ext{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
tr.highlighted td{font-weight:bold}
[hidden]{display:none}
@media print{
body{margin:0;max-width:none;font-size:10pt}
#search,nav,.none{display:none}
.letter{break-after:avoid}
tr{break-inside:avoid}
a{color:inherit;text-decoration:none}
}
</style>
)";

// Filters as one types: a row stays when each word of the search occurs
// in it, letter case ignored; a letter group with no row left goes too,
// with its link.
constexpr const char* page_script = R"(<script>
(function(){
var box=document.getElementById("search"),q=document.getElementById("q"),
groups=document.querySelectorAll("tbody.group"),none=document.getElementById("none"),links={};
document.querySelectorAll("nav a").forEach(function(a){links[a.getAttribute("href").slice(1)]=a;});
function words(s){return s.normalize("NFC").toLowerCase().split(/\s+/).filter(function(w){return w;});}
function filter(){
var w=words(q.value),shown=0;
groups.forEach(function(g){
var any=false;
g.querySelectorAll("tr.entry").forEach(function(r){
var t=r.textContent.normalize("NFC").toLowerCase(),ok=w.every(function(x){return t.indexOf(x)>=0;});
r.hidden=!ok;if(ok){any=true;shown++;}
});
g.hidden=!any;
var th=g.querySelector("th[id]");
if(th&&links[th.id])links[th.id].hidden=!any;
});
none.hidden=shown>0;
}
function fromAddress(){
var m=/^#q=(.*)$/.exec(location.hash);
if(m){try{q.value=decodeURIComponent(m[1].replace(/\+/g," "));}catch(e){q.value=m[1];}filter();}
}
box.hidden=false;
q.addEventListener("input",function(){
filter();
history.replaceState(null,"",q.value?"#q="+encodeURIComponent(q.value):location.pathname+location.search);
});
window.addEventListener("hashchange",fromAddress);
fromAddress();
})();
</script>
)";

class page_writer {
public:
    // The extra 4096 bytes take the row that carries the text past page_piece, so that the string
    // need not grow for it.
    explicit page_writer(const byte_sink& write) : write_(write) { out_.reserve(page_piece + 4096); }

    void add(std::string_view s) { out_ += s; }
    void add_text(std::string_view stored) {
        for (const char c : stored) out_ += html_forms[static_cast<unsigned char>(c)];
    }
    // Called between rows, so the text held grows past page_piece by no more than the row just
    // added.
    void piece_done() {
        if (out_.size() >= page_piece) hand_on();
    }
    bool finish() {
        hand_on();
        return ok_;
    }

private:
    void hand_on() {
        // After one failed write the sink is not called again, but the text is still dropped, so
        // the rest of the page is built without piling up in memory.
        if (ok_ && !out_.empty()) ok_ = write_(out_);
        out_.clear();
    }
    // Held by reference: the sink must live as long as the writer.
    const byte_sink& write_;
    std::string out_;
    bool ok_ = true;
};

// Links and headings both take their id from here, so they match. Hexadecimal keeps the id plain
// ASCII for any letter: B (0x42) gives g42, and byte 0x8E gives g8E.
void add_letter_id(page_writer& page, unsigned char letter) {
    char id[8];
    std::snprintf(id, sizeof id, "g%02X", letter);
    page.add(id);
}

bool write_page(const web_page_options& options, const byte_sink& write) {
    // The order must stand before prepare_entries marks the first entry of each letter group.
    sort_entries();
    // The letter groups as the printer marks them, the extensions as stored.
    scrivo.settings.printer_disk = 1;
    prepare_entries();
    const long count = scrivo.entry_count;
    const bool everyone = options.selection == select_all;
    page_writer page(write);
    page.add(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Staff directory");
    if (!everyone) {
        page.add(": ");
        page.add_text(options.selection);
    }
    page.add("</title>\n");
    page.add(page_head_style);
    page.add("</head>\n<body>\n<h1>Staff directory");
    if (!everyone) {
        page.add(": ");
        page.add_text(options.selection);
    }
    page.add("</h1>\n<p class=\"date\">");
    page.add_text(options.date.empty() ? date_text() : options.date);
    page.add(" &middot; ");
    page.add(std::to_string(count));
    page.add(count == 1 ? " entry" : " entries");
    // The search box starts hidden and the script uncovers it, so a browser without script shows
    // no box that does nothing.
    page.add(
        "</p>\n<p id=\"search\" hidden><label>Search: <input type=\"search\" id=\"q\" autocomplete=\"off\" "
        "placeholder=\"name, extension or department\"></label></p>\n");
    // The letters, each a link to its group.
    page.add("<nav>");
    for (long i = 0; i < count; ++i) {
        const print_entry& e = slot_entry(i);
        if (e.group_mark != '*') continue;
        const auto letter = static_cast<unsigned char>(e.last_name[0]);
        page.add("<a href=\"#");
        add_letter_id(page, letter);
        page.add("\">");
        page.add_text(std::string_view(e.last_name, 1));
        page.add("</a> ");
    }
    page.add("</nav>\n<p id=\"none\" class=\"none\" hidden>No entry matches.</p>\n");
    page.add("<table>\n<thead><tr><th>Name</th><th class=\"ext\">Extension</th><th>Department</th></tr></thead>\n");
    for (long i = 0; i < count; ++i) {
        const print_entry& e = slot_entry(i);
        if (e.group_mark == '*') {
            // A mark closes the group before it, except at slot 0, where none is open. With three
            // A names and two B names, the mark at slot 3 closes A, and the line after the loop
            // closes B.
            if (i > 0) page.add("</tbody>\n");
            page.add("<tbody class=\"group\"><tr class=\"letter\"><th colspan=\"3\" id=\"");
            add_letter_id(page, static_cast<unsigned char>(e.last_name[0]));
            page.add("\">");
            page.add_text(std::string_view(e.last_name, 1));
            page.add("</th></tr>\n");
        }
        const bool highlighted = e.highlight_flag == '*';
        // The strong element opened here is closed after the name under the same flag; the two
        // choices must stay in step.
        page.add(highlighted ? "<tr class=\"entry highlighted\"><td><strong>" : "<tr class=\"entry\"><td>");
        page.add_text(text_of(e.last_name));
        if (e.first_name[0] != '\0') {
            page.add(", ");
            page.add_text(text_of(e.first_name));
        }
        page.add(highlighted ? "</strong></td><td class=\"ext\">" : "</td><td class=\"ext\">");
        page.add_text(text_of(e.phone_ext));
        page.add("</td><td>");
        page.add_text(trimmed(text_of(e.dept_code)));
        page.add("</td></tr>\n");
        page.piece_done();
    }
    if (count > 0) page.add("</tbody>\n");
    page.add("</table>\n");
    if (count == 0) page.add("<p>The directory holds no entries.</p>\n");
    // The script runs as soon as it is read and looks up the box, links and rows at once, so it
    // has to follow them.
    page.add(page_script);
    page.add("</body>\n</html>\n");
    return page.finish();
}

}  // namespace

void append_html_text(std::string& out, std::string_view stored) {
    for (const char c : stored) out += html_forms[static_cast<unsigned char>(c)];
}

// The reset follows a failed write too, so the entries must be selected again before another page
// is written.
bool write_web_page(const web_page_options& options, const byte_sink& write) {
    const bool done = write_page(options, write);
    scrivo.reset();
    return done;
}

std::string render_web_page(const std::vector<employee_record>& records, const web_page_options& options) {
    // Entries left from earlier work would otherwise be printed along with these records.
    scrivo.reset();
    for (const employee_record& rec : records) take_record(rec, options.selection);
    std::string bytes;
    // The piece is copied because the writer clears its buffer after the call. This sink always
    // returns true, so the result needs no check.
    write_web_page(options, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}
