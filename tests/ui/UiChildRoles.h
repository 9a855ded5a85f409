// The roles a second process of the user-interface tests can play (main.cpp runs them).
#pragma once

#include <string>

// The exit code of the role; 99 for an unknown role.
int RunUiChild(const std::string& role, int argc, char** argv);
