// The manager's entry point: the terminal is started here and restored on
// every way out, whatever the manager's screens do.
#include <cstdio>
#include <exception>

#include "manager/state.h"
#include "screen/terminal.h"

int main(int argc, char** argv) {
    if (!wn_start_terminal("Ringwell")) {
        std::fprintf(stderr, "ringwell: no usable terminal (standard input and output must be a terminal, with TERM set)\n");
        return 1;
    }
    int status = 0;
    try {
        status = ringwell_main(argc, argv);
    } catch (const manager_exit& e) {
        status = e.status;
    } catch (const std::exception& e) {
        wn_stop_terminal();
        std::fprintf(stderr, "ringwell: %s\n", e.what());
        return 1;
    } catch (...) {
        wn_stop_terminal();
        std::fprintf(stderr, "ringwell: stopped by an unexpected error\n");
        return 1;
    }
    wn_stop_terminal();
    return status;
}
