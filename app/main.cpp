/*
 * Passes the arguments to `run` and exits with its result.
 */
#include "app/app_run.h"

int main(int argc, char** argv) { return korvel::app::run(argc, argv); }
