/*
 * Passes the command line to run_overlayforge and exits with its result.
 */
#include "tools/overlayforge/overlay_program.h"

int main(int argc, char** argv) { return korvel::overlayforge::run_overlayforge(argc, argv); }
