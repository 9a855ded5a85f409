// Loading and saving a data object by filer class: each call makes a filer of the class,
// attaches the data object, runs one operation and frees the filer. The filer class must be
// a registered, creatable descendant of TXFiler.
// Thread: GUI thread. Failure: false; XError holds the first recorded code (13 reading,
// 14 writing, 25 missing file, 3 file not opened or created, 12 wrong container header).
// An exception leaves only when raise is true.
#pragma once

#include <string>

#include "foundation/XFiler.h"

bool LoadObjectFromStream(TStream& stream, const TClassInfo& filerClass, TObject* data, TXProgressItem* progress,
                          bool raise);
// A missing file (or a folder of that name) gives false with code 25 and leaves the data
// object untouched.
bool LoadObjectFromFile(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                        TXProgressItem* progress, bool raise);
// Both write through a temporary file that replaces the old file only once it is complete.
bool SaveObjectToFile(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                      TXProgressItem* progress, bool raise);
bool SaveObjectToFileSafe(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                          TXProgressItem* progress, bool raise);
bool AppendObjectToFile(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                        TXProgressItem* progress, bool raise);
