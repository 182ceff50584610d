#include "shell/tavik_main.h"

int main(int argc, char** argv) { return tavik::tavikMain(argc, argv); }
