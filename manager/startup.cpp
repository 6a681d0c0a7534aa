// Start-up and the main loop of the manager.
#include <cerrno>
#include <cstdio>

#include "manager/state.h"

int ringwell_main(int argc, char** argv) {
    (void)argv;  // only the number of arguments matters

    wn_clear_screen();
    if (argc < 2) title_screen();

    mgr.mouse = mo_detect();
    open_main_window();

    // Without a settings file the setup screen runs first and creates it;
    // the manager then goes on with the values the user left there. One
    // that is there but cannot be read is said and left alone: the manager
    // goes on with its initial values.
    if (const failure read = load_settings_file(settings_file_name, mgr.settings)) {
        if (read.error == ENOENT)
            setup_system();
        else
            main_window_message(settings_read_failure_message());
    }

    std::snprintf(mgr.emp_path, sizeof mgr.emp_path, "%s", employee_file_name);
    set_hotkey_attr_from_display();
    apply_menu_hotkey_attr();

    for (;;) {
        const int letter = run_main_menu();
        dispatch_menu_choice(letter);
        if (letter == 'Q') break;
    }
    return 0;
}
