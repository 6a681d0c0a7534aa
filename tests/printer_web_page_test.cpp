// The directory as one web page, read back by a strict HTML5 parser
// (python3-html5lib) and by a real browser (chromium-headless-shell): the
// page parses without an error, lists the entries as the printed directory
// sorts and groups them, escapes every stored byte, keeps the private
// fields out, and its search filters, also from the address.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "printer/scrivo.h"
#include "printer/web_page.h"
#include "tests/support/data_files.h"
#include "tests/support/published_directory.h"
#include "tests/support/settings_values.h"
#include "tests/support/spooler_env.h"
#include "tests/support/test_dir.h"

namespace {

const std::string python = "/usr/bin/python3";

web_page_options options_for(const std::string& selection = "ALL") {
    web_page_options o;
    o.selection = selection;
    o.date = "03/05/91";
    return o;
}

std::string current_directory() {
    char path[4096];
    return getcwd(path, sizeof path) ? path : ".";
}

// The browser: RINGWELL_TEST_BROWSER, or Debian's headless shell on PATH.
std::string browser() {
    if (const char* b = std::getenv("RINGWELL_TEST_BROWSER"); b && *b) return b;
    const command_result found = run_command("command -v chromium-headless-shell");
    std::string path = found.out;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// Runs the browser on a page, with a profile of its own in the test's
// directory and nothing fetched from the network. It leads a process group
// of its own, which is killed when it ends or after a minute, so that no
// helper process of it outlives the test, whatever the test's outcome.
command_result run_browser(const std::vector<std::string>& what, const std::string& url) {
    std::vector<std::string> args = {"--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + std::string(current_directory()) + "/profile"};
    if (geteuid() == 0) args.push_back("--no-sandbox");  // the browser refuses root otherwise
    args.insert(args.end(), what.begin(), what.end());
    args.push_back(url);
    const spooler_env::run_result r =
        spooler_env::run_process(browser(), args, spooler_env::environment_with({}), "", 60000, true);
    return {r.exited ? r.exit_code : -1, r.out};
}

std::string page_url(const std::string& file, const std::string& fragment = "") {
    return "file://" + std::string(current_directory()) + "/" + file + fragment;
}

// The rows of the page as the parser reads them, one a line: "group" and
// its letter, or "entry", highlighted or not, name, extension, department
// and whether the row is hidden, separated by tabs.
const char* rows_script = R"(
import html5lib, sys
doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(sys.argv[1], "rb").read())
for a in doc.iter("a"):
    print("link\t" + "".join(a.itertext()) + "\t" + ("hidden" if a.get("hidden") is not None else "shown"))
for tbody in doc.iter("tbody"):
    for tr in tbody.iter("tr"):
        cls = tr.get("class", "").split()
        if "letter" in cls:
            print("group\t" + "".join(tr.itertext()) + "\t" + ("hidden" if tbody.get("hidden") is not None else "shown"))
        else:
            cells = ["".join(td.itertext()) for td in tr.iter("td")]
            print("\t".join(["entry", "bold" if tr.find("td/strong") is not None else "plain"] + cells +
                            ["hidden" if tr.get("hidden") is not None else "shown"]))
)";

std::vector<std::string> page_rows(const std::string& file) {
    write_file_bytes("rows.py", rows_script);
    const command_result r = run_command(python + " rows.py " + quoted(file) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> rows;
    std::size_t from = 0;
    for (std::size_t end; (end = r.out.find('\n', from)) != std::string::npos; from = end + 1)
        rows.push_back(r.out.substr(from, end - from));
    return rows;
}

// The entries as the 1-column disk report lists them ("%-15s%-15s%9s"):
// the printed directory's order.
std::vector<std::string> printed_order(const std::vector<employee_record>& records) {
    std::vector<std::string> names;
    const std::string report = render_report(changed(disk_base, {.columns_per_page = 1}), records, "ALL", "03/05/91");
    for (std::size_t from = 0, end; (end = report.find("\r\n", from)) != std::string::npos; from = end + 2) {
        const std::string line = report.substr(from, end - from);
        auto field = [&](std::size_t at, std::size_t width) {
            std::string f = line.substr(at, width);
            while (!f.empty() && f.back() == ' ') f.pop_back();
            while (!f.empty() && f.front() == ' ') f.erase(0, 1);
            return cp437_to_utf8(f);
        };
        const std::string first = field(15, 15);
        names.push_back(field(0, 15) + (first.empty() ? "" : ", " + first) + "\t" + field(30, 9));
    }
    return names;
}

class WebPage : public ::testing::Test {
protected:
    temp_work_dir work;
};

TEST_F(WebPage, ParsesStrictlyAndListsTheEntriesAsTheyArePrinted) {
    const std::vector<employee_record> records = published_directory();
    write_file_bytes("staff.html", render_web_page(records, options_for()));
    const std::vector<std::string> rows = page_rows("staff.html");
    std::vector<std::string> entries, groups, links;
    for (const std::string& row : rows) {
        const std::vector<std::string> cells = [&] {
            std::vector<std::string> c;
            std::size_t from = 0;
            for (std::size_t end; (end = row.find('\t', from)) != std::string::npos; from = end + 1)
                c.push_back(row.substr(from, end - from));
            c.push_back(row.substr(from));
            return c;
        }();
        EXPECT_EQ(cells.back(), "shown") << row;  // without the script every row shows
        if (cells[0] == "link") {
            links.push_back(cells[1]);
            continue;
        }
        if (cells[0] == "group") {
            groups.push_back(cells[1]);
            continue;
        }
        ASSERT_EQ(cells.size(), 6u) << row;
        entries.push_back(cells[2] + "\t" + cells[3]);
        // Each entry lies in the group of its name's first letter.
        EXPECT_EQ(cells[2].rfind(groups.back(), 0), 0u) << row;
        const bool highlighted = cells[2] == "Baker, Carol" || cells[2] == "Ångströmsdottir, Åsa";
        if (highlighted) {
            EXPECT_EQ(cells[1], "bold") << row;
        }
        if (cells[2] == "Müller, Jürgen") {
            EXPECT_EQ(cells[1] + cells[4], "plainOPS") << row;
        }
    }
    EXPECT_EQ(entries, printed_order(records));
    EXPECT_EQ(links, groups);  // a link to each group, in order
    EXPECT_EQ(groups.front(), "<");
    EXPECT_EQ(groups.back(), "Ü");  // code page 437 order: Å is 0x8F, Ü 0x9A
}

TEST_F(WebPage, EveryStoredByteIsText) {
    const std::vector<std::string> names = {"<script>x", markup_name, "a&amp;b", std::string("C\x01\x1b\x7f") + "d"};
    std::vector<employee_record> records;
    for (const std::string& n : names) records.push_back(employee(n, "</td>", "<i>", "<b>"));
    write_file_bytes("staff.html", render_web_page(records, options_for("<b>")));
    std::vector<std::string> found;
    for (const std::string& row : page_rows("staff.html"))
        if (row.rfind("entry", 0) == 0) found.push_back(row);
    ASSERT_EQ(found.size(), names.size());
    for (const std::string& expected :
         {std::string("<script>x"), markup_name, std::string("a&amp;b"), std::string("C☺←⌂d")}) {
        bool seen = false;
        for (const std::string& row : found)
            seen = seen || row == "entry\tplain\t" + expected + ", </td>\t<i>\t<b>\tshown";
        EXPECT_TRUE(seen) << expected;
    }
    // No byte below a blank but the line ends is written.
    const std::string page = read_file_bytes("staff.html");
    for (char c : page) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
    // The page's only script is its own, and the title says the department.
    EXPECT_EQ(std::regex_search(page, std::regex("<title>Staff directory: &lt;b&gt;</title>")), true);
}

TEST_F(WebPage, PrivateFieldsNeverGoIn) {
    employee_record r = employee("Baker", "Carol", "4104", "SALES");
    set_field(r.ssn, "123-45-6789");
    set_field(r.home_address, "12 Quietlane");
    set_field(r.city, "Hiddenville");
    set_field(r.home_phone, "(555) 867-5309");
    set_field(r.spouse_name, "Secretspouse");
    set_field(r.employee_number, "E99887");
    set_field(r.date_hired, "01/02/03");
    // An entry without a last name, which the printer leaves out, is left
    // out here too.
    const std::string page = render_web_page({r, employee("", "Firstonly", "4999")}, options_for());
    EXPECT_EQ(page.find("Firstonly"), std::string::npos);
    for (const std::string secret :
         {"123-45-6789", "Quietlane", "Hiddenville", "867-5309", "Secretspouse", "E99887", "01/02/03"})
        EXPECT_EQ(page.find(secret), std::string::npos) << secret;
    EXPECT_NE(page.find("Baker"), std::string::npos);
}

TEST_F(WebPage, SelfContainedWithAPrintStyle) {
    const std::string page = render_web_page(published_directory(), options_for());
    // Nothing is fetched from elsewhere: no source, link, import or url.
    for (const std::string outside : {"src=", "<link", "@import", "url(", "http:", "https:", "//"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("@media print{"), std::string::npos);
}

// A real browser runs the page's script: the search given in the address
// hides every row without the word, and the groups left empty; the markup
// in a name is text in the document the browser built.
TEST_F(WebPage, BrowserFiltersFromTheAddressAndShowsMarkupAsText) {
    ASSERT_FALSE(browser().empty()) << "no chromium-headless-shell on PATH (./dev installs it); "
                                       "RINGWELL_TEST_BROWSER names another";
    std::vector<employee_record> records = published_directory();
    records.push_back(employee("<script>x", "Ann", "4199", "OPS"));
    write_file_bytes("staff.html", render_web_page(records, options_for()));

    const command_result all = run_browser({"--dump-dom"}, page_url("staff.html"));
    ASSERT_EQ(all.status, 0);
    write_file_bytes("all.html", all.out);
    long shown = 0;
    for (const std::string& row : page_rows("all.html"))
        shown += row.rfind("entry", 0) == 0 && row.find("\tshown") != std::string::npos;
    EXPECT_EQ(shown, 41);
    // The name's markup is text: the browser made no element of it.
    EXPECT_NE(all.out.find("&lt;script&gt;x, Ann"), std::string::npos);
    EXPECT_NE(all.out.find("&lt;b&gt;&amp;\"', Tést"), std::string::npos);
    EXPECT_EQ(std::regex_search(all.out, std::regex("<b>&")), false);

    // Letter case and accents as typed; two words must both occur.
    const struct {
        std::string fragment;
        std::vector<std::string> names;
    } searches[] = {
        {"#q=baker", {"Baker, Carol"}},
        {"#q=M%C3%BCller", {"Müller, Jürgen"}},
        {"#q=ops+v%C3%A1k", {"Novák, Petr"}},
        {"#q=%3Cb%3E", {markup_name + ", Tést"}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.fragment);
        const command_result r = run_browser({"--dump-dom"}, page_url("staff.html", s.fragment));
        ASSERT_EQ(r.status, 0);
        write_file_bytes("filtered.html", r.out);
        std::vector<std::string> visible;
        long groups_shown = 0, links_shown = 0;
        for (const std::string& row : page_rows("filtered.html")) {
            if (row.find("\tshown") == std::string::npos) continue;
            if (row.rfind("link", 0) == 0) {
                ++links_shown;
                continue;
            }
            if (row.rfind("group", 0) == 0) {
                ++groups_shown;
                continue;
            }
            visible.push_back(
                row.substr(row.find('\t', 6) + 1, row.find('\t', row.find('\t', 6) + 1) - row.find('\t', 6) - 1));
        }
        EXPECT_EQ(visible, s.names);
        EXPECT_EQ(groups_shown, static_cast<long>(s.names.size()));
        EXPECT_EQ(links_shown, groups_shown);  // the letters of the groups left
    }
}

TEST_F(WebPage, BrowserTakesAPictureOfThePage) {
    ASSERT_FALSE(browser().empty()) << "no chromium-headless-shell on PATH (./dev installs it)";
    write_file_bytes("staff.html", render_web_page(published_directory(), options_for()));
    const command_result r = run_browser({"--hide-scrollbars", "--window-size=900,1100",
                                          "--screenshot=" + std::string(current_directory()) + "/page.png"},
                                         page_url("staff.html", "#q=sales"));
    ASSERT_EQ(r.status, 0);
    const std::string png = read_file_bytes("page.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // IHDR: the width and height as four bytes each, big-endian.
    const auto number = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(number(16), 900);
    EXPECT_EQ(number(20), 1100);
    // The README's picture is made by this command.
    if (const char* keep = std::getenv("RINGWELL_KEEP_PICTURES"); keep && *keep) {
        write_file_bytes(std::string(keep) + "/web-page.png", png);
        write_file_bytes(std::string(keep) + "/staff.html", read_file_bytes("staff.html"));
    }
}

}  // namespace
