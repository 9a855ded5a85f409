#include "tests/foundation_gui/GuiChildRoles.h"

int RunGuiChild(const std::string& role, int argc, char** argv)
{
    (void)role;
    (void)argc;
    (void)argv;
    return 99;
}
