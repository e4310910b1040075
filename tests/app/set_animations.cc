// kerrowind_set_animations on|off: switches Windows' "Show animations in Windows" as its settings
// do, telling the programs that run, so the end-to-end tests can ask the viewer for reduced
// motion under wine.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "on") != 0 && std::strcmp(argv[1], "off") != 0)) return 2;
    const BOOL on = std::strcmp(argv[1], "on") == 0;
    void* value = reinterpret_cast<void*>(static_cast<INT_PTR>(on));
    return SystemParametersInfoA(SPI_SETCLIENTAREAANIMATION, 0, value, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) ? 0 : 1;
}
