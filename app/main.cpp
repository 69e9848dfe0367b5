/*
 * Runs App_Main on the SDL backend; its result is the exit code.
 */
#include "app/winmain.h"

int main(int argc, char** argv) { return App_Main(argc, argv, PLAT_BACKEND_SDL); }
