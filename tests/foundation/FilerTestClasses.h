// Container filers shared by the filer tests: the log of FilerTestData.h with its header and
// items, a message log without a header that is appended to (three entries per record, the
// third read only when selected), and a mix of a component list and an object list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FilerTestData.h"
#include "foundation/XClasses.h"
#include "foundation/XRStreamFiler.h"

namespace filertest {

class TFtGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TFtGroup)
public:
    bool BeforeWriteItem(TObject* item, bool raise) override;
};

// Group "Log": header object and the messages; plain container, no expected header.
class TFtFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TFtFiler)
public:
    void Attach(TObject* data) override;
};

class TFtLogGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TFtLogGroup)
public:
    TFtLogGroup();
    bool WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress) override;
    bool ReadItemData(TObject* item, TXRStream& container, int recordIndex, const TXEntrySelection& selection,
                      TXProgressItem* progress) override;
};

// Group "Message Log" without header in a "Kv" container of kind 8000 named "Message Log".
class TFtLogFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TFtLogFiler)
public:
    TFtLogFiler();
    void Attach(TObject* data) override;
};

class TFtComp : public TXComponent {
    QB_DECLARE_CLASS(TFtComp)
public:
    int32_t Weight = 0;
    static void Publish(TPublisher<TFtComp>& p);
};

class TFtObj : public TXObject {
    QB_DECLARE_CLASS(TFtObj)
public:
    std::string Label;
    static void Publish(TPublisher<TFtObj>& p);
};

struct TFtMix : public TObject {
    TXComponentList Comps{true};
    TXObjectList Objs{true};
};

// Groups "Comps" (component list) and "Objs" (object list), no header objects.
class TFtMixFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TFtMixFiler)
public:
    void Attach(TObject* data) override;
};

// The tags of the chunks of a container, in chain order ("XXGQ", "XXHQ", ...).
std::vector<std::string> ChunkTags(const std::string& bytes);
// One container holding the units of all the given containers in order (the file header
// of the first), each unit's next pointer set anew.
std::string JoinContainers(const std::vector<std::string>& containers, const std::string& tagBase);

}  // namespace filertest
