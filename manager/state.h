// The manager's state, all in one place: the record buffer and its scan
// counter, the mode flags, the settings, and the shared screen state.
// reset_manager_state() puts everything back as it is at load.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/employee_file.h"
#include "common/record.h"
#include "common/settings.h"
#include "screen/kit.h"

// The attribute set every manager screen uses, each by its role.
struct manager_attributes {
    int main_window_attr = 0x31;   // the main window behind every screen
    int field_attr = 0x1E;         // input areas of form fields
    int window_attr = 0x1F;        // interiors of pop-up windows and menus
    int border_attr = 0x70;        // frames of ordinary pop-up windows
    int alert_attr = 0x4F;         // frames of warning and question windows
    int section_attr = 0x1B;       // section headings inside the entry forms
    int notice_attr = 0x4E;        // a notice on a window: the deletion mark,
                                   // the record access error
    int menu_border_attr = 0x1E;   // frames of the main menu and the setup menu
    int menu_heading_attr = 0x4E;  // headings of the main menu
    int menu_item_attr = 0x17;     // items of the main menu
    int list_attr = 0x17;          // interiors and headings of option lists
    int list_border_attr = 0x4F;   // frames of option lists
    int list_item_attr = 0x17;     // option-list items
    int hotkey_attr_color = 0x1E;  // hot letters on a colour display
    int hotkey_attr_mono = 0x71;   // hot letters on a monochrome display
    int hotkey_attr = 0x71;        // the hot-letter attribute in force
    int title_screen_attr = 0x17;  // the title screen
    int lit_key_attr = 0x1E;       // a lit key of the title screen's keypad
};

struct manager_state {
    // The one record buffer, and the index of the record last read in a
    // scan (-1 outside scans). The index is wide enough for any file, so an
    // in-place rewrite always lands on the record that was read.
    employee_record current_record{};
    long long record_index = -1;

    // Name lookup (Edit Employee, Mark/Unmark).
    char first_key[16] = {};
    char last_key[20] = {};
    std::int16_t edit_mode = 0;
    std::int16_t mark_mode = 0;
    std::int16_t found_flag = 0;
    char save_answer = 0;

    // Settings, read from "printer.cfg" at start-up.
    printer_settings settings = manager_initial_settings;

    // Shared screen state.
    wn_window* main_window = nullptr;
    wn_mouse* mouse = nullptr;
    char emp_path[13] = {};
    manager_attributes attrs{};

    // How long a function waits for another manager that holds the
    // directory lock, and the pause between two tries: nullptr pauses
    // through the kit (a real sleep on the terminal, none in tests). Tests
    // give their own pause to let a lock go while the manager waits.
    std::chrono::milliseconds lock_wait_limit = ::lock_wait_limit;
    std::function<void(std::chrono::milliseconds)> lock_pause;

    // The printer program to start; empty means the "scrivo" that lies in
    // the same directory as the running manager. Tests point it elsewhere.
    std::string printer_program;
};

extern manager_state mgr;

// Everything back to its load-time values, the menu tables included. The
// kit's windows are not touched: tests reset the kit with wn_clear_screen().
void reset_manager_state();

// Thrown where the manager ends at once with status 0 (a window that cannot
// open). main() catches it, restores the terminal and returns the status.
struct manager_exit {
    int status = 0;
};
[[noreturn]] void end_manager(int status = 0);

// A window that a manager function must have: ends the manager when it
// cannot open.
wn_window* must_create(int style, int row, int col, int width, int height, int attr, int frame_attr,
                       int divider_row = 0);

// A failure message on main_window at row 12, column 30: the text, a key,
// and main_window cleared.
void main_window_message(const char* text);
// The message of every function that cannot open the employee file.
constexpr const char* cannot_open_employee_file = "Can Not Open EMPLIST.DAT File.";

// The message for a "printer.cfg" that is there but cannot be read.
constexpr const char* cannot_read_settings_message = "Can Not Read PRINTER.CFG File.";
// The message of an append that cannot open the employee file. The
// system's own wording, without a "Not", as its users know it: kept so.
constexpr const char* cannot_open_for_append = "Can Open EMPLIST.DAT File.";
// The message of a Delete Marked whose copy cannot be created: the
// system's own wording, without a "Not", kept so.
constexpr const char* cannot_create_scratch_message = "Can Create Temporary Data File.";
// Messages of the shared directory, in the same place.
// Shown on row 12 while another manager holds the lock (no key asked).
constexpr const char* lock_waiting_message = "Another manager is changing the directory; waiting...";
constexpr const char* directory_busy_message = "Directory Busy: Nothing Changed.";
constexpr const char* cannot_lock_message = "Can Not Lock EMPLIST.DAT File.";
// A replacement the directory refuses: a sticky directory where the file
// is a colleague's.
constexpr const char* cannot_replace_employee_file = "Can Not Replace EMPLIST.DAT File.";
constexpr const char* read_failed_message = "Can Not Read EMPLIST.DAT File.";
constexpr const char* write_failed_message = "Can Not Write EMPLIST.DAT File.";
constexpr const char* changed_meanwhile_message = "Entry Changed By Another User: Not Saved.";

// The wait for the directory lock: the waiting message on main_window
// while it lasts, a try every lock_retry_interval up to mgr.lock_wait_limit.
lock_wait manager_lock_wait();
// The message for a file operation that did not succeed, on main_window
// as main_window_message shows it; nothing when nothing failed.
void report_file_failure(const failure& r);
// A data file's name that is a link of another user is not followed
// (common/path.h): said so, not as a file that cannot be opened.
constexpr const char* foreign_employee_link_message = "EMPLIST.DAT Is Another User's Link: Not Followed.";
constexpr const char* foreign_settings_link_message = "PRINTER.CFG Is Another User's Link: Not Followed.";
// The message of a failed open of the employee file: the refused link's,
// or the one given.
const char* open_failure_message(const failure& r, const char* otherwise = cannot_open_employee_file);
// The message of a "printer.cfg" that is there and could not be read: the
// refused link's, or cannot_read_settings_message.
const char* settings_read_failure_message();
// The employee file is not a whole number of records and no employee file
// with a torn tail either: nothing is written to it.
constexpr const char* not_whole_records_message = "EMPLIST.DAT Is Not Whole Records: Nothing Changed.";
// A torn record a killed writer left was cut off the file's end first.
constexpr const char* torn_record_cut_message = "Torn Record Cut Off: Kept In EMPLIST.CUT.";
// Whether the user may write "emplist.dat" (false also when it is missing).
bool employee_file_writable();
// A lock that could not be taken where the file itself may not be written
// (or is missing) is reported as the file's failure, its real cause: what
// failed, with a failed lock taken for a failed open then.
failed real_cause(const failure& r);

// The key's character upper-cased (0 for keys without one).
int upper_key_char(int key);

// Names and codes. Only the letters a to z have a case here: the bytes
// above 127 are code page 437 characters, which the terminal's locale knows
// nothing of.
// Upper-cases the first character of a name (an empty name stays empty).
void upper_first_letter(char* text);
// Whether a one-field answer is to be asked again: it is empty or starts
// with a blank. Fields show their empty places as '_', so a leading
// underscore counts as a blank too.
bool answer_starts_blank(const char* answer);
// Whole strings, equal without regard to letter case.
bool same_ignoring_case(const std::string& a, const char* b);

// ---------------------------------------------------------------------------
// The manager's screens and menu functions, one file each.

int ringwell_main(int argc, char** argv);  // startup.cpp
void open_main_window();                   // state.cpp: the whole screen, no frame
void apply_menu_hotkey_attr();             // main_menu.cpp
int run_main_menu();                       // main_menu.cpp: one pass, the letter
void dispatch_menu_choice(int letter);     // main_menu.cpp
void title_screen();                       // title_screen.cpp
void light_key(int row, int col, const char* label);
void setup_system();  // setup_system.cpp
std::int16_t ask_value(const char* title, int row);
char ask_pad_char(const char* title, int row);
void set_hotkey_attr_from_display();  // setup_system.cpp

// entry_form.cpp; notice, when given, stands on the form's bottom frame in
// the alert attribute in place of " ESCAPE To Exit ".
std::int16_t edit_entry_form(const char* notice = nullptr);
void add_employees();  // add_employee.cpp
void clear_record();
// The empty-name checks of an entry to append, with the EMPTY RECORD
// question: whether it is to be saved.
bool entry_to_be_saved();
// Appends current_record after those checks; true only when its bytes
// reached the file (a failure is said on the screen).
bool save_new_entry();
// The message for an append's result (a failed open has its own text).
void report_append_result(const failure& r);
void ask_employee_name();  // find_and_change.cpp
void find_and_change();
bool save_changes();               // true when the record is to be written
wn_window* show_marking_window();  // left open for the caller
void delete_marked();              // delete_marked.cpp
void clear_highlights();           // highlight.cpp
void highlight_dept();
void ascii_import();     // ascii_import.cpp
void print_directory();  // print_directory.cpp
void print_group();

// The option lists of the setup screen; the Yes/No list is also the one
// Clear Highlights shows (option_lists.cpp).
extern wn_menu main_menu;
// The main menu window's interior width, which its title is centred in.
constexpr int main_menu_width = 55;
extern wn_menu setup_menu;
extern wn_menu printer_type_list;
extern wn_menu columns_list;
extern wn_menu lines_per_inch_list;
extern wn_menu orientation_list;
extern wn_menu yes_no_list;
extern wn_menu display_type_list;
void reset_menu_tables();
