// Program entry point.
#include "app/uStartup.h"

int main(int argc, char **argv) { return RunApplication(argc, argv); }
