// The type codes of the install-script objects and the one table that ties each code to its
// class: a container entry's kind is the TypeCode of the object it holds, and the loaders
// create the object of an entry through CreateInstObject. Classes are made through the class
// registry (each row names the class's registry entry).
//
// Adding a class: its code below (when missing), one row in the table of KvXInstTypes.cpp;
// the record fuzz target and the table tests then cover it.
// Nothing here fails except by an empty result; any thread after start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/XRtti.h"

class TKvXInstCustomObject;

enum : int32_t {
    kInstCustomObject = -1000,  // the base, never stored
    kInstTextObject = -1001,
    kInstComponentObject = -1002,
    kInstFolderObject = -1010,
    kInstDelFolderObject = -1011,
    kInstFileObject = -1020,
    kInstTextFileObject = -1021,
    kInstCopyFileObject = -1022,
    kInstDelFileObject = -1023,
    kInstCopyFilesObject = -1024,
    kInstDelFilesObject = -1025,
    kInstRenameFileObject = -1026,
    kInstRenameFilesObject = -1027,
    kInstGroupObject = -1050,
    kInstDelGroupObject = -1051,
    kInstIconObject = -1052,
    kInstDelIconObject = -1053,
    kInstXIniObject = -1060,
    kInstDelXIniObject = -1061,
    kInstRegKeyObject = -1070,
    kInstDelRegKeyObject = -1071,
    kInstRegValObject = -1072,
    kInstDelRegValObject = -1073,
    kInstExecuteObject = -1080,
    kInstSysParametersObject = -1090,
    kInstSysProfilesObject = -1091,
    kInstMessageObject = -1100,
    kInstFolderSearchVersionObject = -1200,
    kInstRegSearchVersionObject = -1210,
};

struct TKvXInstType {
    int32_t TypeCode;
    const TClassInfo& (*Class)();  // the class's StaticClass
};

// Every code that names a class of this program, in code order (from -1000 downwards).
std::span<const TKvXInstType> InstTypes();
// The class of a code; nullptr when no class has that code.
const TClassInfo* FindInstClass(int32_t typeCode);
// A new object of the code's class with the class's defaults; nullptr for an unknown code.
std::unique_ptr<TKvXInstCustomObject> CreateInstObject(int32_t typeCode);
