/*
 * Keeps one constant table that pairs each install-object type code with a function returning its
 * class's registry entry, and answers lookups from it. InstTypes hands out the whole table,
 * FindInstClass scans it for a code, and CreateInstObject builds a default object of the class it
 * finds through NewInstObject. The table is a static constant, so the span it hands out and the
 * class references stay valid for the whole run.
 */
#include "installer/KvXInstTypes.h"

#include <array>

#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstObject.h"
#include "installer/KvXInstProgramObjects.h"
#include "installer/KvXInstRegObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstTextObjects.h"

namespace {

// Naming each class's StaticClass here also keeps its registration in every program that
// loads records.
constexpr std::array kTypes = {
    TKvXInstType{kInstCustomObject, &TKvXInstCustomObject::StaticClass},
    TKvXInstType{kInstTextObject, &TKvXInstTextObject::StaticClass},
    TKvXInstType{kInstComponentObject, &TKvXInstComponentObject::StaticClass},
    TKvXInstType{kInstFolderObject, &TKvXInstFolderObject::StaticClass},
    TKvXInstType{kInstDelFolderObject, &TKvXInstDelFolderObject::StaticClass},
    TKvXInstType{kInstFileObject, &TKvXInstFileObject::StaticClass},
    TKvXInstType{kInstTextFileObject, &TKvXInstTextFileObject::StaticClass},
    TKvXInstType{kInstCopyFileObject, &TKvXInstCopyFileObject::StaticClass},
    TKvXInstType{kInstDelFileObject, &TKvXInstDelFileObject::StaticClass},
    TKvXInstType{kInstCopyFilesObject, &TKvXInstCopyFilesObject::StaticClass},
    TKvXInstType{kInstDelFilesObject, &TKvXInstDelFilesObject::StaticClass},
    TKvXInstType{kInstRenameFileObject, &TKvXInstRenameFileObject::StaticClass},
    TKvXInstType{kInstRenameFilesObject, &TKvXInstRenameFilesObject::StaticClass},
    TKvXInstType{kInstGroupObject, &TKvXInstGroupObject::StaticClass},
    TKvXInstType{kInstDelGroupObject, &TKvXInstDelGroupObject::StaticClass},
    TKvXInstType{kInstIconObject, &TKvXInstIconObject::StaticClass},
    TKvXInstType{kInstDelIconObject, &TKvXInstDelIconObject::StaticClass},
    TKvXInstType{kInstXIniObject, &TKvXInstXIniObject::StaticClass},
    TKvXInstType{kInstDelXIniObject, &TKvXInstDelXIniObject::StaticClass},
    TKvXInstType{kInstRegKeyObject, &TKvXInstRegKeyObject::StaticClass},
    TKvXInstType{kInstDelRegKeyObject, &TKvXInstDelRegKeyObject::StaticClass},
    TKvXInstType{kInstRegValObject, &TKvXInstRegValObject::StaticClass},
    TKvXInstType{kInstDelRegValObject, &TKvXInstDelRegValObject::StaticClass},
    TKvXInstType{kInstExecuteObject, &TKvXInstExecuteObject::StaticClass},
    TKvXInstType{kInstSysParametersObject, &TKvXInstSysParametersObject::StaticClass},
    TKvXInstType{kInstSysProfilesObject, &TKvXInstSysProfilesObject::StaticClass},
    TKvXInstType{kInstMessageObject, &TKvXInstMessageObject::StaticClass},
    TKvXInstType{kInstFolderSearchVersionObject, &TKvXInstFolderSearchVersionObject::StaticClass},
    TKvXInstType{kInstRegSearchVersionObject, &TKvXInstRegSearchVersionObject::StaticClass},
};

}  // namespace

// The span views the static array itself, in table order, which runs in code order from -1000
// downwards.
std::span<const TKvXInstType> InstTypes() { return kTypes; }

const TClassInfo* FindInstClass(int32_t typeCode)
{
    // This is a linear scan, and the first row with the code wins. Example: -1002 returns
    // TKvXInstComponentObject's class, while -1003 matches no row and gives nullptr.
    for (const TKvXInstType& t : kTypes) {
        // Class is a function pointer, so the call yields the class's registry reference, and its
        // address is returned.
        if (t.TypeCode == typeCode) return &t.Class();
    }
    return nullptr;
}

std::unique_ptr<TKvXInstCustomObject> CreateInstObject(int32_t typeCode)
{
    const TClassInfo* info = FindInstClass(typeCode);
    // An unknown code reaches no constructor and yields an empty pointer, which callers must
    // check. The base code -1000 is in the table, so it too yields an object.
    return info ? NewInstObject(*info) : nullptr;
}
