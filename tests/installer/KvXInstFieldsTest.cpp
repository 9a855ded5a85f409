// Every field a class adds counts in IsEqual, is copied by Assign and Clone, and (unless it
// lives in memory only) survives the class's record: what the merge of uninstall logs and
// the loaders rely on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstProgramObjects.h"
#include "installer/KvXInstRegObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstTypes.h"

namespace {

// One field of one object class. Code picks the class for CreateInstObject, Field labels the
// trace, Change moves the field off its default, and Stored tells whether the value survives a
// save and load.
struct FieldRow {
    int32_t Code;
    const char* Field;
    // Must give the field a value a freshly created object does not have; otherwise changed still
    // equals plain and the IsEqual checks fail.
    std::function<void(TKvXInstCustomObject&)> Change;
    // False for fields held in memory only, such as a text file object's Content. Their loaded
    // copy is expected to differ from the changed object.
    bool Stored = true;
};

// Adapts a function on the concrete class T into one on the base class. Because T is given
// explicitly, the rows' captureless generic lambdas convert to void(*)(T&) with auto deduced as T.
template <class T>
std::function<void(TKvXInstCustomObject&)> Set(void (*f)(T&))
{
    // A reference dynamic_cast throws std::bad_cast when the object made for the row's Code is not
    // a T, so a row whose code and class disagree fails.
    return [f](TKvXInstCustomObject& o) { f(dynamic_cast<T&>(o)); };
}

// Several rows per class, one for each field it adds. Values such as SpecialFolder 0, message Mode
// 0 or Root 0x80000002 are chosen to differ from the defaults checked in DefaultsOfTheClasses (2,
// 2 and 0x80000001).
std::vector<FieldRow> Rows()
{
    return {
        {kInstFolderObject, "Folder", Set<TKvXInstFolderObject>([](auto& o) { o.Folder = "x"; })},
        {kInstDelFolderObject, "Folder", Set<TKvXInstDelFolderObject>([](auto& o) { o.Folder = "x"; })},
        {kInstFileObject, "FileName", Set<TKvXInstFileObject>([](auto& o) { o.FileName = "x"; })},
        {kInstFileObject, "FileVersion", Set<TKvXInstFileObject>([](auto& o) { o.FileVersion = "1.2.3.4"; })},
        {kInstFileObject, "PayloadIndex", Set<TKvXInstFileObject>([](auto& o) { o.PayloadIndex = 7; })},
        {kInstFileObject, "Size", Set<TKvXInstFileObject>([](auto& o) { o.Size = -3; })},
        {kInstFileObject, "Date", Set<TKvXInstFileObject>([](auto& o) { o.Date = 44000.25; })},
        {kInstFileObject, "OverwriteMode", Set<TKvXInstFileObject>([](auto& o) { o.OverwriteMode = 4; })},
        {kInstTextFileObject, "TextKey", Set<TKvXInstTextFileObject>([](auto& o) { o.TextKey = "k"; })},
        {kInstTextFileObject, "OverwriteMode", Set<TKvXInstTextFileObject>([](auto& o) { o.OverwriteMode = 2; })},
        {kInstTextFileObject, "Content", Set<TKvXInstTextFileObject>([](auto& o) { o.Content = "c"; }), false},
        {kInstCopyFileObject, "Source", Set<TKvXInstCopyFileObject>([](auto& o) { o.Source = "s"; })},
        {kInstCopyFileObject, "OverwriteMode", Set<TKvXInstCopyFileObject>([](auto& o) { o.OverwriteMode = 1; })},
        {kInstDelFileObject, "FileName", Set<TKvXInstDelFileObject>([](auto& o) { o.FileName = "x"; })},
        {kInstRenameFileObject, "Source", Set<TKvXInstRenameFileObject>([](auto& o) { o.Source = "s"; })},
        {kInstRenameFileObject, "OverwriteMode", Set<TKvXInstRenameFileObject>([](auto& o) { o.OverwriteMode = 5; })},
        {kInstCopyFilesObject, "Folder", Set<TKvXInstCopyFilesObject>([](auto& o) { o.Folder = "f"; })},
        {kInstCopyFilesObject, "Masks", Set<TKvXInstCopyFilesObject>([](auto& o) { o.Masks = "*"; })},
        {kInstCopyFilesObject, "SubFolders", Set<TKvXInstCopyFilesObject>([](auto& o) { o.SubFolders = true; })},
        {kInstCopyFilesObject, "SourceFolder", Set<TKvXInstCopyFilesObject>([](auto& o) { o.SourceFolder = "s"; })},
        {kInstCopyFilesObject, "OverwriteMode", Set<TKvXInstCopyFilesObject>([](auto& o) { o.OverwriteMode = 3; })},
        {kInstDelFilesObject, "Masks", Set<TKvXInstDelFilesObject>([](auto& o) { o.Masks = "*"; })},
        {kInstRenameFilesObject, "OldMasks", Set<TKvXInstRenameFilesObject>([](auto& o) { o.OldMasks = "*.a"; })},
        {kInstRenameFilesObject, "OverwriteMode", Set<TKvXInstRenameFilesObject>([](auto& o) { o.OverwriteMode = 1; })},
        {kInstGroupObject, "SpecialFolder", Set<TKvXInstGroupObject>([](auto& o) { o.SpecialFolder = 0x10; })},
        {kInstGroupObject, "GroupName", Set<TKvXInstGroupObject>([](auto& o) { o.GroupName = "g"; })},
        {kInstDelGroupObject, "GroupName", Set<TKvXInstDelGroupObject>([](auto& o) { o.GroupName = "g"; })},
        {kInstIconObject, "IconIndex", Set<TKvXInstIconObject>([](auto& o) { o.IconIndex = 3; })},
        {kInstIconObject, "DesktopShortcut", Set<TKvXInstIconObject>([](auto& o) { o.DesktopShortcut = true; })},
        {kInstIconObject, "LinkName", Set<TKvXInstIconObject>([](auto& o) { o.LinkName = "l"; })},
        {kInstIconObject, "Description", Set<TKvXInstIconObject>([](auto& o) { o.Description = "d"; })},
        {kInstIconObject, "Target", Set<TKvXInstIconObject>([](auto& o) { o.Target = "t"; })},
        {kInstIconObject, "Arguments", Set<TKvXInstIconObject>([](auto& o) { o.Arguments = "a"; })},
        {kInstIconObject, "WorkDir", Set<TKvXInstIconObject>([](auto& o) { o.WorkDir = "w"; })},
        {kInstDelIconObject, "LinkName", Set<TKvXInstDelIconObject>([](auto& o) { o.LinkName = "l"; })},
        {kInstDelIconObject, "SpecialFolder", Set<TKvXInstDelIconObject>([](auto& o) { o.SpecialFolder = 0; })},
        {kInstXIniObject, "FileName", Set<TKvXInstXIniObject>([](auto& o) { o.FileName = "f"; })},
        {kInstXIniObject, "ObjectName", Set<TKvXInstXIniObject>([](auto& o) { o.ObjectName = "o"; })},
        {kInstXIniObject, "ClassName", Set<TKvXInstXIniObject>([](auto& o) { o.ClassName = "c"; })},
        {kInstXIniObject, "PropertyName", Set<TKvXInstXIniObject>([](auto& o) { o.PropertyName = "p"; })},
        {kInstXIniObject, "Value", Set<TKvXInstXIniObject>([](auto& o) { o.Value = "v"; })},
        {kInstXIniObject, "Mode", Set<TKvXInstXIniObject>([](auto& o) { o.Mode = 1; })},
        {kInstDelXIniObject, "PropertyName", Set<TKvXInstDelXIniObject>([](auto& o) { o.PropertyName = "p"; })},
        {kInstRegKeyObject, "Root", Set<TKvXInstRegKeyObject>([](auto& o) { o.Root = 0x80000002u; })},
        {kInstRegKeyObject, "Mode", Set<TKvXInstRegKeyObject>([](auto& o) { o.Mode = 1; })},
        {kInstRegKeyObject, "Key", Set<TKvXInstRegKeyObject>([](auto& o) { o.Key = "k"; })},
        {kInstDelRegKeyObject, "Key", Set<TKvXInstDelRegKeyObject>([](auto& o) { o.Key = "k"; })},
        {kInstRegValObject, "ValueName", Set<TKvXInstRegValObject>([](auto& o) { o.ValueName = "n"; })},
        {kInstRegValObject, "Data", Set<TKvXInstRegValObject>([](auto& o) { o.Data = "d"; })},
        {kInstRegValObject, "Kind", Set<TKvXInstRegValObject>([](auto& o) { o.Kind = 6; })},
        {kInstDelRegValObject, "ValueName", Set<TKvXInstDelRegValObject>([](auto& o) { o.ValueName = "n"; })},
        {kInstExecuteObject, "Parameters", Set<TKvXInstExecuteObject>([](auto& o) { o.Parameters = "p"; })},
        {kInstExecuteObject, "WorkDir", Set<TKvXInstExecuteObject>([](auto& o) { o.WorkDir = "w"; })},
        {kInstExecuteObject, "Minimized", Set<TKvXInstExecuteObject>([](auto& o) { o.Minimized = true; })},
        {kInstSysParametersObject, "Mode", Set<TKvXInstSysParametersObject>([](auto& o) { o.Mode = 1; })},
        {kInstSysParametersObject, "Action", Set<TKvXInstSysParametersObject>([](auto& o) { o.Action = 5; })},
        {kInstSysParametersObject, "Param", Set<TKvXInstSysParametersObject>([](auto& o) { o.Param = -1; })},
        {kInstSysProfilesObject, "Kind", Set<TKvXInstSysProfilesObject>([](auto& o) { o.Kind = 3; })},
        {kInstSysProfilesObject, "Section", Set<TKvXInstSysProfilesObject>([](auto& o) { o.Section = "s"; })},
        {kInstSysProfilesObject, "Key", Set<TKvXInstSysProfilesObject>([](auto& o) { o.Key = "k"; })},
        {kInstSysProfilesObject, "Value", Set<TKvXInstSysProfilesObject>([](auto& o) { o.Value = "v"; })},
        {kInstSysProfilesObject, "ProfileFile", Set<TKvXInstSysProfilesObject>([](auto& o) { o.ProfileFile = "f"; })},
        {kInstMessageObject, "ClassName", Set<TKvXInstMessageObject>([](auto& o) { o.ClassName = "c"; })},
        {kInstMessageObject, "WindowTitle", Set<TKvXInstMessageObject>([](auto& o) { o.WindowTitle = "t"; })},
        {kInstMessageObject, "MessageName", Set<TKvXInstMessageObject>([](auto& o) { o.MessageName = "m"; })},
        {kInstMessageObject, "Msg", Set<TKvXInstMessageObject>([](auto& o) { o.Msg = 0xC001; })},
        {kInstMessageObject, "Timeout", Set<TKvXInstMessageObject>([](auto& o) { o.Timeout = 5000; })},
        {kInstMessageObject, "WParam", Set<TKvXInstMessageObject>([](auto& o) { o.WParam = 2; })},
        {kInstMessageObject, "LParam", Set<TKvXInstMessageObject>([](auto& o) { o.LParam = -2; })},
        {kInstMessageObject, "Mode", Set<TKvXInstMessageObject>([](auto& o) { o.Mode = 0; })},
        {kInstMessageObject, "Broadcast", Set<TKvXInstMessageObject>([](auto& o) { o.Broadcast = true; })},
    };
}

}  // namespace

// For every row, the changed object must differ from a fresh one in both directions, and Clone and
// Assign must reproduce it. A record saved and loaded at format 3002 must come back equal exactly
// when the field is stored, and must be read to its end.
TEST(KvXInstFields, EveryFieldCountsIsCopiedAndStored)
{
    for (const FieldRow& row : Rows()) {
        SCOPED_TRACE(std::to_string(row.Code) + " " + row.Field);
        // Two separate fresh objects: plain keeps the defaults, changed receives the row's change.
        const auto plain = CreateInstObject(row.Code);
        auto changed = CreateInstObject(row.Code);
        ASSERT_TRUE(plain && changed);
        row.Change(*changed);
        // Checked in both directions, so a comparison that only looks at one side's fields is
        // caught.
        EXPECT_FALSE(changed->IsEqual(plain.get()));
        EXPECT_FALSE(plain->IsEqual(changed.get()));
        EXPECT_TRUE(changed->Clone()->IsEqual(changed.get()));
        // A fresh target, so only Assign can carry the changed field across.
        auto assigned = CreateInstObject(row.Code);
        assigned->Assign(changed.get());
        EXPECT_TRUE(assigned->IsEqual(changed.get()));

        TMemoryStream s;
        ASSERT_TRUE(changed->SaveToStream(3002, s));
        // Saving leaves the position at the end, so the stream is rewound before loading.
        s.SetPosition(0);
        auto loaded = CreateInstObject(row.Code);
        ASSERT_TRUE(loaded->LoadFromStream(3002, s));
        // Equal for stored fields. For a memory-only field such as Content, the loaded object
        // keeps the default and differs.
        EXPECT_EQ(loaded->IsEqual(changed.get()), row.Stored);
        // The loader must consume exactly the bytes the saver wrote; a shorter or longer read
        // would shift the next record in a stream of records.
        EXPECT_EQ(s.Position(), s.Size()) << "the whole record is read";
    }
}

TEST(KvXInstFields, DefaultsOfTheClasses)
{
    // The shell classes share SpecialFolder 2, and the registry classes use Root 0x80000001. The
    // rows above rely on these to make their changes count.
    EXPECT_EQ(TKvXInstGroupObject().SpecialFolder, 2);
    EXPECT_EQ(TKvXInstIconObject().SpecialFolder, 2);
    EXPECT_EQ(TKvXInstDelIconObject().SpecialFolder, 2);
    EXPECT_EQ(TKvXInstDelGroupObject().SpecialFolder, 2);
    EXPECT_EQ(TKvXInstRegKeyObject().Root, 0x80000001u);
    EXPECT_EQ(TKvXInstDelRegValObject().Root, 0x80000001u);
    EXPECT_EQ(TKvXInstSysProfilesObject().Kind, 1);
    EXPECT_EQ(TKvXInstMessageObject().Mode, 2);
    EXPECT_FALSE(TKvXInstMessageObject().Broadcast);
    EXPECT_FALSE(TKvXInstExecuteObject().Minimized);
    EXPECT_EQ(TKvXInstFileObject().Date, 0.0);
    // Abstract bases have no code and cannot be made.
    EXPECT_EQ(NewInstObject(TKvXInstCustomFileObject::StaticClass()), nullptr);
    EXPECT_EQ(NewInstObject(TKvXInstCustomFilesObject::StaticClass()), nullptr);
    EXPECT_EQ(NewInstObject(TKvXInstCustomRegValObject::StaticClass()), nullptr);
    // Every code of the table names its own class.
    for (const TKvXInstType& a : InstTypes())
        for (const TKvXInstType& b : InstTypes())
            if (&a != &b) {
                // Compares every pair of InstTypes entries by address, so each entry meets every
                // other one. No two entries share a type code or a class.
                EXPECT_NE(a.TypeCode, b.TypeCode);
                EXPECT_NE(&a.Class(), &b.Class());
            }
}
