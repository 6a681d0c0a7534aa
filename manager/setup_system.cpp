// The System Setup screen: the printer and display settings, shown in a
// settings window and changed through an option menu that stays open.
//
// "printer.cfg" is never left empty or half-written: it is read afresh when
// the screen opens, and on QUIT the new values go to a scratch file beside
// it, made under the directory lock, which then replaces it whole.
#include <cerrno>
#include <cstdlib>

#include "common/lock.h"
#include "common/path.h"

#include "manager/state.h"

namespace {

constexpr const char* cannot_open_message = "Can Not Open PRINTER.CFG File.";

// A pop-up list at column 40 that closes after one choice.
int choose_from(wn_menu* list, int row, int width, int height) {
    const manager_attributes& a = mgr.attrs;
    return wn_choose(WN_STYLE_SHADOW, row, 40, width, height, mgr.mouse, list, a.list_attr, a.list_border_attr,
                     a.list_item_attr, a.hotkey_attr, WN_MENU_CLOSE);
}

void refresh_summary(wn_window* w) {
    const printer_settings& s = mgr.settings;
    const char* type = s.printer_epson == 1  ? "EPSON Comp."
                       : s.printer_hp == 1   ? "HP Comp.   "
                       : s.printer_disk == 1 ? "Disk File. "
                                             : "Generic    ";
    wn_puts(w, 2, 10, type);
    wn_printf(w, "\n Columns Per Page: %2d", s.columns_per_page);
    wn_printf(w, "\n Rows Per Page:    %2d", s.rows_per_page);
    wn_printf(w, "\n Lines Per Inch:   %2d", s.lines_per_inch);
    wn_printf(w, "\n Left Margin:      %2d", s.left_margin);
    wn_printf(w, "\n Orientation is %s", s.portrait == 1 ? "Portrait. " : "Landscape.");
    wn_printf(w, "\n Condensed Printing Is %s", s.condensed == 1 ? "ON. " : "OFF.");
    wn_printf(w, "\n Padding Character Is: '%c'", s.pad_char);
    wn_printf(w, "\n Display Type: %s", s.display_color == 1 ? "Color     " : "Monochrome");
}

void hp_only_message() {
    wn_window* w = must_create(WN_STYLE_SHADOW, 14, 40, 20, 3, mgr.attrs.window_attr, mgr.attrs.alert_attr);
    wn_printf(w, "Selection Can\nOnly Be Used With\nHP Compatible Mode.");
    wn_getkey();
    wn_close(w);
}

// Sets the three printer-type values. Only an HP printer prints in
// landscape, so every other type goes back to portrait.
void set_printer_type(std::int16_t hp, std::int16_t epson, std::int16_t disk) {
    printer_settings& s = mgr.settings;
    s.printer_hp = hp;
    s.printer_epson = epson;
    s.printer_disk = disk;
    if (hp == 0) {
        s.portrait = 1;
        s.landscape = 0;
    }
}

void choose_printer_type() {
    switch (choose_from(&printer_type_list, 9, 19, 4)) {
    case 'H':  // the orientation stays as it is
        set_printer_type(1, 0, 0);
        mgr.settings.condensed = 0;
        break;
    case 'E': set_printer_type(0, 1, 0); break;
    case 'G': set_printer_type(0, 0, 0); break;
    case 'D': set_printer_type(0, 0, 1); break;
    default: break;
    }
}

void choose_columns() {
    const int code = choose_from(&columns_list, 10, 5, 3);
    if (code >= '1' && code <= '3') mgr.settings.columns_per_page = static_cast<std::int16_t>(code - '0');
}

void choose_lines_per_inch() {
    const int code = choose_from(&lines_per_inch_list, 12, 5, 3);
    if (code == '4' || code == '6' || code == '8') mgr.settings.lines_per_inch = static_cast<std::int16_t>(code - '0');
}

void choose_orientation() {
    printer_settings& s = mgr.settings;
    if (s.printer_hp != 1) {
        hp_only_message();
        return;
    }
    switch (choose_from(&orientation_list, 14, 13, 2)) {
    case 'L':
        s.landscape = 1;
        s.portrait = 0;
        break;
    case 'P':
        s.portrait = 1;
        s.landscape = 0;
        break;
    default: break;
    }
}

// A setting of 0 or 1 from a list of two entries: the letter `on` sets 1,
// `off` sets 0, and nothing chosen leaves it.
void choose_flag(wn_menu* list, int row, int width, std::int16_t& flag, int on, int off) {
    const int code = choose_from(list, row, width, 2);
    if (code == on) flag = 1;
    if (code == off) flag = 0;
}

void choose_condensed() { choose_flag(&yes_no_list, 15, 5, mgr.settings.condensed, 'Y', 'N'); }

void choose_display_type() {
    choose_flag(&display_type_list, 16, 14, mgr.settings.display_color, 'C', 'M');
    set_hotkey_attr_from_display();
}

// HP in portrait with three columns prints only condensed.
void apply_condensed_rule() {
    printer_settings& s = mgr.settings;
    if (s.printer_hp == 1 && s.columns_per_page == 3 && s.portrait == 1) s.condensed = 1;
}

}  // namespace

void set_hotkey_attr_from_display() {
    mgr.attrs.hotkey_attr = mgr.settings.display_color ? mgr.attrs.hotkey_attr_color : mgr.attrs.hotkey_attr_mono;
}

std::int16_t ask_value(const char* title, int row) {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, row, 40, 18, 3, a.window_attr, a.alert_attr);
    wn_title(w, title);
    // An empty answer, or one that starts with a blank, is asked again with
    // the previous answer shown.
    char answer[3] = "";
    do {
        wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "Enter Value: ", a.field_attr, '_', 2, answer, "", "");
    } while (answer_starts_blank(answer));
    wn_close(w);
    // The number at the start of the answer: an optional sign, then
    // digits; 0 when it does not start with one. Two characters hold no
    // more than -9 to 99.
    return static_cast<std::int16_t>(std::strtol(answer, nullptr, 10));
}

char ask_pad_char(const char* title, int row) {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, row, 40, 25, 3, a.window_attr, a.alert_attr);
    wn_title(w, title);
    wn_puts(w, 1, 1, "Enter Pad Character: _");
    const int key = wn_getkey();
    wn_close(w);
    return static_cast<char>(wn_key_char(key));
}

namespace {

// Why the settings file cannot be replaced, by the check or step that
// refused and its errno.
const char* cannot_replace_message(const failure& f) {
    if (f.error == EMLINK) return "PRINTER.CFG Is Hard-Linked: Nothing Changed.";
    if (f == failed::rename || f.error == EPERM) return "Can Not Replace PRINTER.CFG File.";
    if (f == failed::write) return "Can Not Write PRINTER.CFG File.";
    if (f == failed::create) return "Can Not Create PRINTER.CFG.NEW File.";
    return cannot_open_message;
}

// Shown on the settings window's bottom frame after a QUIT that found the
// directory busy: the settings on the screen are still to be saved.
constexpr const char* not_saved_notice = " NOT SAVED: QUIT TO RETRY ";

// The screen until QUIT; notice, when given, stands on its bottom frame.
void run_setup_screen(const char* notice) {
    const manager_attributes& a = mgr.attrs;
    wn_window* w = must_create(WN_STYLE_SHADOW, 6, 47, 28, 12, a.window_attr, a.border_attr, 2);
    wn_center(w, "System Settings", 0);
    wn_puts(w, 2, 0, " Printer:");
    if (notice) wn_titleposa(w, notice, a.alert_attr, WN_TITLE_BOTTOM);

    for (;;) {
        refresh_summary(w);
        // Hot letters in the attribute in force now: Display Type may have
        // changed it since the last pass.
        const int code = wn_choose(WN_STYLE_SHADOW, 4, 20, 19, 16, mgr.mouse, &setup_menu, a.window_attr,
                                   a.menu_border_attr, a.list_item_attr, mgr.attrs.hotkey_attr, WN_MENU_KEEP_OPEN);
        if (code == 'Q') break;
        switch (code) {
        case 'T': choose_printer_type(); break;
        case 'C': choose_columns(); break;
        case 'R': mgr.settings.rows_per_page = ask_value("ROWS PER PAGE", 11); break;
        case 'L': choose_lines_per_inch(); break;
        case 'M': mgr.settings.left_margin = ask_value("LEFT MARGIN", 13); break;
        case 'O': choose_orientation(); break;
        case 'N': choose_condensed(); break;
        case 'P': mgr.settings.pad_char = ask_pad_char("PAD CHARACTER", 16); break;
        case 'D': choose_display_type(); break;
        case WN_MENU_NONE:
            // The option menu cannot open: the screen cannot work without
            // it, so the manager ends as with any window it must have. The
            // settings file stays as it was.
            end_manager(0);
        default: break;
        }
        apply_condensed_rule();
    }
    wn_close(w);
}

// The settings written under the directory's lock: the failure, said here
// unless it is a busy directory.
failure save_settings() {
    // The new file is made only now, under the directory's lock: the
    // scratch name is shared by every manager. The lock is that of the
    // directory the new file is made in, beside the settings' final target,
    // so that a "printer.cfg" linked into another directory is written
    // under that directory's lock, as its own managers write it.
    std::string settings_target;
    if (!final_target(settings_file_name, settings_target)) settings_target = settings_file_name;
    const std::string guarded = sibling_path(settings_target, base_name(employee_file_name));
    directory_lock lock;
    if (const failure locked = lock.acquire(guarded, lock_mode::exclusive, manager_lock_wait())) {
        if (locked != failed::busy) main_window_message(cannot_lock_message);
        return locked;
    }
    const failure written = save_settings_file(settings_file_name, mgr.settings);
    // Given back before the message waits for its key.
    lock.release();
    if (written) main_window_message(cannot_replace_message(written));
    return written;
}

}  // namespace

void setup_system() {
    // The file as it is now, not as it was at start-up: another manager may
    // have changed it since. One that is there but cannot be read is never
    // replaced (its values would be lost unseen).
    if (const failure read = load_settings_file(settings_file_name, mgr.settings); read && read.error != ENOENT) {
        main_window_message(settings_read_failure_message());
        return;
    }
    if (const failure refused = replacement_refusal(settings_file_name, link_rule::replace_target)) {
        main_window_message(cannot_replace_message(refused));
        return;
    }
    // A QUIT that finds the directory busy saves nothing and says so; the
    // screen then comes back with the settings as the user left them, so
    // that the next QUIT tries again.
    const char* notice = nullptr;
    for (;;) {
        run_setup_screen(notice);
        if (save_settings() != failed::busy) return;
        main_window_message(directory_busy_message);
        notice = not_saved_notice;
    }
}
