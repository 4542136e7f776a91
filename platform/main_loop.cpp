#include "platform/main_loop.h"
#include <cstdio>
int main_run(int, char**) { std::puts("kolvarine"); return 1; }
