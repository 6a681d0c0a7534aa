#include "printer/scrivo.h"

int main(int argc, char** argv) { return scrivo_main(argc, argv); }
