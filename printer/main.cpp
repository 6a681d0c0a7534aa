#include <csignal>

#include "printer/scrivo.h"

int main(int argc, char** argv) {
    // Under a file-size limit (ulimit -f) a write past it would end the
    // program by SIGXFSZ without a word. Ignored, such a write fails with
    // EFBIG and is reported as any failed write of "directry.prn" is.
    std::signal(SIGXFSZ, SIG_IGN);
    return scrivo_main(argc, argv);
}
