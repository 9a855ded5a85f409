/*
 * Creates install-script records for the install run and the uninstall entry. Make builds each
 * object, sets its ErrorMode and Stage and, given an owner, appends it to that owner's Objects;
 * the New* functions then fill the class's own fields. Stages are fixed per class: folder deletion
 * 5, file copy and file deletions 6, XIni deletion 9, every registry record 10. Only the copy and
 * the registry key and value creators set CreateUndo; the deletions keep the class default.
 * SetRecordCommon can later overwrite the stage and the other common fields.
 */
#include "installer/KvXRecords.h"

#include <memory>

#include "installer/KvXCustomUI.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstRegObjects.h"
#include "installer/KvXInstShellObjects.h"

namespace {

// A new object of class T with the error mode and stage, appended to the owner's objects
// when there is an owner.
template <class T>
T* Make(TKvXCustomUI* owner, uint8_t errorMode, uint8_t stage)
{
    // The unique_ptr holds the object while its fields are set; it is released before Add hands
    // the raw pointer on.
    auto object = std::make_unique<T>();
    object->ErrorMode = errorMode;
    object->Stage = stage;
    T* raw = object.release();
    // Without an owner nothing else keeps the pointer, so the caller must free the returned
    // object.
    if (owner) owner->Objects.Add(raw);
    return raw;
}

}  // namespace

TKvXInstDelFolderObject* NewDelFolder(TKvXCustomUI* owner, uint8_t errorMode, const std::string& folder)
{
    auto* o = Make<TKvXInstDelFolderObject>(owner, errorMode, 5);
    o->Folder = folder;
    return o;
}

TKvXInstCopyFileObject* NewCopyFile(TKvXCustomUI* owner, uint8_t errorMode, bool createUndo, const std::string& target,
                                    const std::string& source, uint8_t overwriteMode)
{
    auto* o = Make<TKvXInstCopyFileObject>(owner, errorMode, 6);
    o->CreateUndo = createUndo;
    o->FileName = target;
    o->Source = source;
    o->OverwriteMode = overwriteMode;
    return o;
}

TKvXInstDelFileObject* NewDelFile(TKvXCustomUI* owner, uint8_t errorMode, const std::string& file)
{
    auto* o = Make<TKvXInstDelFileObject>(owner, errorMode, 6);
    o->FileName = file;
    return o;
}

TKvXInstDelFilesObject* NewDelFiles(TKvXCustomUI* owner, uint8_t errorMode, const std::string& folder,
                                    const std::string& masks, bool subFolders)
{
    auto* o = Make<TKvXInstDelFilesObject>(owner, errorMode, 6);
    o->Folder = folder;
    o->Masks = masks;
    o->SubFolders = subFolders;
    return o;
}

TKvXInstDelXIniObject* NewDelXIni(TKvXCustomUI* owner, uint8_t errorMode, const std::string& file,
                                  const std::string& objectName, const std::string& className,
                                  const std::string& propertyName)
{
    auto* o = Make<TKvXInstDelXIniObject>(owner, errorMode, 9);
    o->FileName = file;
    o->ObjectName = objectName;
    o->ClassName = className;
    o->PropertyName = propertyName;
    return o;
}

// Argument order differs between these creators: NewRegKey and NewDelRegKey take root before mode,
// NewRegVal takes mode and root last, and NewDelRegVal takes mode last. Callers must match each
// signature.
TKvXInstRegKeyObject* NewRegKey(TKvXCustomUI* owner, uint8_t errorMode, bool createUndo, uint32_t root, uint8_t mode,
                                const std::string& key)
{
    auto* o = Make<TKvXInstRegKeyObject>(owner, errorMode, 10);
    o->CreateUndo = createUndo;
    o->Root = root;
    o->Mode = mode;
    o->Key = key;
    return o;
}

TKvXInstDelRegKeyObject* NewDelRegKey(TKvXCustomUI* owner, uint8_t errorMode, uint32_t root, uint8_t mode,
                                      const std::string& key)
{
    auto* o = Make<TKvXInstDelRegKeyObject>(owner, errorMode, 10);
    o->Root = root;
    o->Mode = mode;
    o->Key = key;
    return o;
}

TKvXInstRegValObject* NewRegVal(TKvXCustomUI* owner, uint8_t errorMode, bool createUndo, uint8_t kind,
                                const std::string& data, const std::string& valueName, const std::string& key,
                                uint8_t mode, uint32_t root)
{
    auto* o = Make<TKvXInstRegValObject>(owner, errorMode, 10);
    o->CreateUndo = createUndo;
    o->Kind = kind;
    o->Data = data;
    o->ValueName = valueName;
    o->Key = key;
    o->Mode = mode;
    o->Root = root;
    return o;
}

TKvXInstDelRegValObject* NewDelRegVal(TKvXCustomUI* owner, uint8_t errorMode, uint32_t root, const std::string& key,
                                      const std::string& valueName, uint8_t mode)
{
    auto* o = Make<TKvXInstDelRegValObject>(owner, errorMode, 10);
    o->Root = root;
    o->Key = key;
    o->ValueName = valueName;
    o->Mode = mode;
    return o;
}

TKvXInstCustomObject* SetRecordCommon(TKvXInstCustomObject* object, uint8_t stage, int32_t language,
                                      uint8_t component, bool uninstallOnly, TKvXInstConditions conditions,
                                      const std::string& text)
{
    // This overwrites the stage the New* creator preset; the same pointer is returned so a call
    // can be nested around a creator.
    object->Stage = stage;
    object->Language = language;
    object->Component = component;
    object->UninstallOnly = uninstallOnly;
    object->Conditions = conditions;
    object->Text = text;
    return object;
}
