// The printer program through a real CUPS scheduler: a private cupsd in a
// temporary directory, with two queues whose one filter passes the job
// through to a file. The job files must hold exactly the bytes of the
// reports, control bytes (NUL, ESC, FF, DC2) and bytes above 127 included.
//
// Needs cupsd, lpadmin, lpstat and lp (Debian: cups-daemon and cups-client)
// and root, because cupsd runs the filter as user lp and writes the job file
// as root; without them the test is skipped with the reason.
#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "printer/scrivo.h"
#include "tests/support/settings_values.h"
#include "tests/support/spooler_env.h"
#include "tests/support/test_dir.h"

namespace {

using namespace spooler_env;
namespace fs = std::filesystem;

// A program on PATH or in the system directories, "" when there is none.
std::string find_tool(const std::string& name) {
    std::string dirs = getenv("PATH") ? getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::string dir = dirs.substr(from, to - from);
        if (!dir.empty()) {
            const std::string path = dir + "/" + name;
            if (access(path.c_str(), X_OK) == 0) return path;
        }
        from = to + 1;
    }
    return "";
}

// A PPD whose one filter hands the raw job on unchanged. The first filter
// of a job gets the job's file as its sixth argument, later ones read
// standard input.
std::string pass_through_ppd(const std::string& filter) {
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"RINGWELL.PPD\"\n"
           "*Manufacturer: \"Ringwell\"\n"
           "*Product: \"(Ringwell pass-through)\"\n"
           "*ModelName: \"Ringwell pass-through\"\n"
           "*ShortNickName: \"Ringwell pass-through\"\n"
           "*NickName: \"Ringwell pass-through\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n"
           "*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n"
           "*FileSystem: False\n"
           "*Throughput: \"1\"\n"
           "*cupsFilter: \"application/vnd.cups-raw 0 " +
           filter +
           "\"\n"
           "*OpenUI *PageSize/Page Size: PickOne\n"
           "*DefaultPageSize: Letter\n"
           "*PageSize Letter/Letter: \"\"\n"
           "*CloseUI: *PageSize\n"
           "*DefaultImageableArea: Letter\n"
           "*ImageableArea Letter/Letter: \"0 0 612 792\"\n"
           "*DefaultPaperDimension: Letter\n"
           "*PaperDimension Letter/Letter: \"612 792\"\n";
}

// A private scheduler listening on a socket in its own directory. The
// destructor stops it by its process id and removes the directory.
class private_cups {
public:
    std::string dir;
    std::vector<std::string> env;  // what a client of this scheduler runs with
    std::string failure;           // why start() or a step failed

    private_cups() {
        // Short: the socket's path must stay under 108 bytes.
        char templ[] = "/tmp/rwcups-XXXXXX";
        if (!mkdtemp(templ)) return;
        dir = templ;
        chmod(dir.c_str(), 0755);  // the filter runs as user lp
        env = environment_with(
            {"CUPS_SERVER=" + dir + "/cups.sock", "HOME=" + dir + "/home", "CUPS_SERVERROOT=" + dir + "/etc"},
            {"LPDEST", "PRINTER", "CUPS_USER", "IPP_PORT"});
    }

    ~private_cups() {
        stop();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    bool start(const std::string& cupsd) {
        if (dir.empty()) return fail("cannot create the scheduler's directory");
        for (const char* sub : {"etc", "spool", "spool/tmp", "state", "cache", "log", "bin", "out", "home"}) {
            fs::create_directories(dir + "/" + sub);
            chmod((dir + "/" + sub).c_str(), 0755);
        }
        write_file_bytes(dir + "/cups-files.conf", "ServerRoot " + dir +
                                                       "/etc\n"
                                                       "RequestRoot " +
                                                       dir +
                                                       "/spool\n"
                                                       "TempDir " +
                                                       dir +
                                                       "/spool/tmp\n"
                                                       "StateDir " +
                                                       dir +
                                                       "/state\n"
                                                       "CacheDir " +
                                                       dir +
                                                       "/cache\n"
                                                       "AccessLog " +
                                                       dir +
                                                       "/log/access_log\n"
                                                       "ErrorLog " +
                                                       dir +
                                                       "/log/error_log\n"
                                                       "PageLog " +
                                                       dir +
                                                       "/log/page_log\n"
                                                       "FileDevice Yes\n"
                                                       "User lp\n"
                                                       "Group lp\n");
        write_file_bytes(dir + "/cupsd.conf",
                         "Listen " + dir +
                             "/cups.sock\n"
                             "ErrorPolicy abort-job\n"
                             "LogLevel warn\n"
                             "Browsing No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                             "  </Limit>\n</Policy>\n");
        write_executable(dir + "/bin/passthru",
                         "#!/bin/sh\nif [ $# -ge 6 ]; then exec cat \"$6\"; else exec cat; fi\n");

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string log = dir + "/log/cupsd.out";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string conf = dir + "/cupsd.conf", files = dir + "/cups-files.conf";
        std::vector<std::string> args{cupsd, "-f", "-c", conf, "-s", files};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid_, cupsd.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return fail("cannot start cupsd");
        }
        // Wait until it answers.
        for (int i = 0; i < 400; ++i) {
            if (run_tool("lpstat", {"-r"}).out.find("is running") != std::string::npos) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return fail("cupsd ended at start: " + read_file_bytes(log) + read_file_bytes(dir + "/log/error_log"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return fail("cupsd does not answer");
    }

    // A queue that writes each job to out/NAME.prn through the pass-through
    // filter.
    bool add_queue(const std::string& name) {
        const std::string ppd = dir + "/" + name + ".ppd";
        write_file_bytes(ppd, pass_through_ppd(dir + "/bin/passthru"));
        const run_result r =
            run_tool("lpadmin", {"-p", name, "-E", "-v", "file://" + dir + "/out/" + name + ".prn", "-P", ppd});
        if (!r.exited || r.exit_code != 0) return fail("lpadmin -p " + name + ": " + r.out + r.err);
        return true;
    }

    bool make_default(const std::string& name) {
        const run_result r = run_tool("lpadmin", {"-d", name});
        if (!r.exited || r.exit_code != 0) return fail("lpadmin -d " + name + ": " + r.out + r.err);
        return true;
    }

    // Waits until the queue holds no job that has not ended.
    bool wait_until_idle(const std::string& name) {
        for (int i = 0; i < 1200; ++i) {
            const run_result r = run_tool("lpstat", {"-o", name});
            if (r.exited && r.exit_code == 0 && r.out.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return fail("jobs still waiting on " + name);
    }

    // The jobs of a queue that have ended, one line each.
    std::string ended_jobs(const std::string& name) { return run_tool("lpstat", {"-W", "completed", "-o", name}).out; }

    std::string job_file(const std::string& name) const { return read_file_bytes(dir + "/out/" + name + ".prn"); }

    std::string error_log() const { return read_file_bytes(dir + "/log/error_log"); }

    run_result run_tool(const std::string& tool, const std::vector<std::string>& args) {
        return run_process(find_tool(tool), args, env, "", 20000);
    }

private:
    pid_t pid_ = -1;

    bool fail(const std::string& why) {
        failure = why;
        return false;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
};

bool holds_byte(const std::string& s, unsigned char b) { return s.find(static_cast<char>(b)) != std::string::npos; }

bool holds_high_byte(const std::string& s) {
    for (unsigned char c : s)
        if (c > 127) return true;
    return false;
}

// Where RINGWELL_REQUIRE_CUPS is set (the CI run), a machine that cannot run
// the scheduler fails the test instead of skipping it.
bool cups_required() { return std::getenv("RINGWELL_REQUIRE_CUPS") != nullptr; }

TEST(ScrivoThroughCups, ReportsArriveByteForByteOnTheDefaultAndAChosenQueue) {
    const std::string cupsd = find_tool("cupsd");
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "lp"}) {
        if (!find_tool(tool).empty()) continue;
        if (cups_required()) FAIL() << tool << " is not installed";
        GTEST_SKIP() << tool << " is not installed (packages cups-daemon and cups-client)";
    }
    if (geteuid() != 0) {
        if (cups_required()) FAIL() << "the CUPS test needs root";
        GTEST_SKIP() << "needs root: cupsd runs the filter as user lp and writes the job file as root";
    }

    private_cups cups;
    ASSERT_TRUE(cups.start(cupsd)) << cups.failure;
    // rwhp is the default destination; rwepson is chosen through LPDEST.
    ASSERT_TRUE(cups.add_queue("rwhp")) << cups.failure;
    ASSERT_TRUE(cups.add_queue("rwepson")) << cups.failure;
    ASSERT_TRUE(cups.make_default("rwhp")) << cups.failure;

    temp_work_dir work;
    // Names with bytes above 127 (code page 437 letters), a highlighted entry,
    // and a short directory, so that the last row is blank slots with their
    // NUL highlight bytes.
    const std::vector<employee_record> records = {
        employee("M\x81ller", "J\x94rg", "101", "ENG"),
        employee("\x8f"
                 "berg",
                 "\x8e"
                 "sa",
                 "7", "ENG", '*'),
        employee("Anders", "Eva", "22", "ENG"),
        employee("Baker", "Tom", "3", "OPS"),
    };
    write_employees(records);

    struct job {
        const char* queue;
        printer_settings settings;
        std::vector<std::string> env;
        std::vector<unsigned char> bytes;  // each must be in the stream
    };
    const job jobs[] = {
        // HP, 3 columns, landscape: PCL escapes, the final FF.
        {"rwhp",
         changed(hp_base, {.columns_per_page = 3,
                           .rows_per_page = 2,
                           .landscape = 1,
                           .portrait = 0,
                           .left_margin = 4,
                           .pad_char = '.'}),
         {},
         {0x00, 0x1b, 0x0c}},
        // Epson condensed at 4 lines per inch: ESC A 18 and the final DC2 FF.
        {"rwepson",
         changed(epson_base,
                 {.rows_per_page = 3, .condensed = 1, .lines_per_inch = 4, .left_margin = 2, .pad_char = '.'}),
         {"LPDEST=rwepson"},
         {0x00, 0x1b, 0x0c, 0x12}},
    };
    for (const job& j : jobs) {
        SCOPED_TRACE(j.queue);
        write_settings(j.settings);
        std::vector<std::string> env = cups.env;
        for (const auto& e : j.env) env.push_back(e);

        const std::string before = local_date_text();
        const run_result r = run_process(built_program("scrivo"), {"ALL"}, env);
        const std::string after = local_date_text();
        ASSERT_TRUE(r.exited) << r.out << r.err;
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        ASSERT_TRUE(cups.wait_until_idle(j.queue)) << cups.failure;
        EXPECT_NE(cups.ended_jobs(j.queue), "") << cups.error_log();

        const std::string printed = cups.job_file(j.queue);
        EXPECT_TRUE(is_report(printed, j.settings, records, "ALL", before, after)) << cups.error_log();
        for (unsigned char b : j.bytes) EXPECT_TRUE(holds_byte(printed, b)) << "byte " << int(b);
        EXPECT_TRUE(holds_high_byte(printed));
    }
}

}  // namespace
