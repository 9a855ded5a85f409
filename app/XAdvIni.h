// The ad state now lives with the ads in the user-interface library.
#pragma once

#include "ui/XAdvIni.h"
