#pragma once
int main_run(int argc, char** argv);
