// The record constructors of the runs: new install-script objects of the classes the install
// run and the uninstall entry make (the uninstaller copy, the entry's registry key and values,
// deletions), each with its ErrorMode, a preset Stage and its fields. Given an owner, the
// object is appended to the owner's Objects, which owns it; without one (nullptr) the caller
// owns the object returned. SetRecordCommon is the companion form that sets the common fields
// from arguments. Nothing here fails; GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "installer/KvXInstObject.h"

class TKvXCustomUI;
class TKvXInstDelFolderObject;
class TKvXInstCopyFileObject;
class TKvXInstDelFileObject;
class TKvXInstDelFilesObject;
class TKvXInstDelXIniObject;
class TKvXInstRegKeyObject;
class TKvXInstDelRegKeyObject;
class TKvXInstRegValObject;
class TKvXInstDelRegValObject;

// Stage 5.
TKvXInstDelFolderObject* NewDelFolder(TKvXCustomUI* owner, uint8_t errorMode, const std::string& folder);
// Stage 6.
TKvXInstCopyFileObject* NewCopyFile(TKvXCustomUI* owner, uint8_t errorMode, bool createUndo, const std::string& target,
                                    const std::string& source, uint8_t overwriteMode);
TKvXInstDelFileObject* NewDelFile(TKvXCustomUI* owner, uint8_t errorMode, const std::string& file);
TKvXInstDelFilesObject* NewDelFiles(TKvXCustomUI* owner, uint8_t errorMode, const std::string& folder,
                                    const std::string& masks, bool subFolders);
// Stage 9.
TKvXInstDelXIniObject* NewDelXIni(TKvXCustomUI* owner, uint8_t errorMode, const std::string& file,
                                  const std::string& objectName, const std::string& className,
                                  const std::string& propertyName);
// Stage 10.
TKvXInstRegKeyObject* NewRegKey(TKvXCustomUI* owner, uint8_t errorMode, bool createUndo, uint32_t root, uint8_t mode,
                                const std::string& key);
TKvXInstDelRegKeyObject* NewDelRegKey(TKvXCustomUI* owner, uint8_t errorMode, uint32_t root, uint8_t mode,
                                      const std::string& key);
TKvXInstRegValObject* NewRegVal(TKvXCustomUI* owner, uint8_t errorMode, bool createUndo, uint8_t kind,
                                const std::string& data, const std::string& valueName, const std::string& key,
                                uint8_t mode, uint32_t root);
TKvXInstDelRegValObject* NewDelRegVal(TKvXCustomUI* owner, uint8_t errorMode, uint32_t root, const std::string& key,
                                      const std::string& valueName, uint8_t mode);

// Sets Stage, Language, Component, UninstallOnly, Conditions and Text; returns the object.
TKvXInstCustomObject* SetRecordCommon(TKvXInstCustomObject* object, uint8_t stage, int32_t language,
                                      uint8_t component, bool uninstallOnly, TKvXInstConditions conditions,
                                      const std::string& text);
