#include "platform/main_loop.h"

// Passes the arguments to main_run and exits with its status.
int main(int argc, char** argv) { return main_run(argc, argv); }
