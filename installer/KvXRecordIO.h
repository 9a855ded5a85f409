// The readers and writers of record parts (KvXInstObject.h) for the header records of the
// setup data and the uninstall log, which are no install-script objects. The readers raise
// EReadError when the stream ends early.
#pragma once

#include "installer/KvXInstObject.h"

struct TKvXRecordIO : TKvXInstCustomObject {
    using TKvXInstCustomObject::ReadBool;
    using TKvXInstCustomObject::ReadI32;
    using TKvXInstCustomObject::ReadStr;
    using TKvXInstCustomObject::ReadU8;
    using TKvXInstCustomObject::WriteBool;
    using TKvXInstCustomObject::WriteI32;
    using TKvXInstCustomObject::WriteStr;
    using TKvXInstCustomObject::WriteU8;
};
