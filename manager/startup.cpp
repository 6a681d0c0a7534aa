// Start-up and the main loop of the manager.
#include <cstdio>

#include "manager/state.h"

int ringwell_main(int argc, char** argv) {
    (void)argv;  // only the number of arguments matters

    wn_clear_screen();
    if (argc < 2) title_screen();

    mgr.mouse = mo_detect();
    open_main_window();

    // Without a settings file the setup screen runs first and creates it;
    // the manager then goes on with the values the user left there.
    if (!read_settings_file(settings_file_name, mgr.settings)) setup_system();

    std::snprintf(mgr.emp_path, sizeof mgr.emp_path, "%s", "emplist.dat");
    set_hotkey_attr_from_display();
    apply_menu_hotkey_attr();

    for (;;) {
        const int letter = run_main_menu();
        dispatch_menu_choice(letter);
        if (letter == 'Q') break;
    }
    return 0;
}
