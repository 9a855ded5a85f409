// Reads arbitrary bytes as the settings file, as they stand and compressed, and runs the
// layout steps on what was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/qbSettings.h"
#include "foundation/XErrors.h"
#include "foundation/XIni.h"
#include "foundation/XStreams.h"

namespace {

void LoadAndUse(TStream& stream)
{
    TQuellboxIni ini;
    ini.SetName("qbIni");
    ini.Reset();
    ini.LoadFromStream(stream);
    // The fixed default bounds, panel sizes and screen size keep each run repeatable, so only the
    // values read from the input vary between runs.
    StoredWindowBounds(ini, {0, 0, 640, 480}, 1920, 1080);
    AccountPanelFullHeight(ini.AccountPanel_Height, 600, 100);
    ManualSortMark(ini.ManualSortColumn, ini.ManualSortAscending);
    DeletedSortMark(ini.DeletedSortColumn, ini.DeletedSortAscending);
    ColumnWidthsFromText(ini.DeletedColumnWidths, DeletedColumnCount);
    UpdateCheckDue(ini.CheckedDate, ini.CheckUpdates, 46000);
    TMemoryStream out;
    // Saving what was read runs the writer on any values the load accepted.
    ini.SaveToStream(out, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TMemoryStream plain;
    plain.WriteString(text);
    LoadAndUse(plain);

    TMemoryStream source;
    source.WriteString(text);
    source.SetPosition(0);
    TMemoryStream packed;
    // The text is converted to the packed form first, and the layout steps run a second time only
    // when that conversion succeeds.
    if (WriteIniObjectText(source, packed, true)) LoadAndUse(packed);
    // Errors are cleared so that error state left by one input does not carry into the next run.
    XError.Clear();
    return 0;
}
