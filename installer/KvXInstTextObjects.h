// The two install-script objects that only carry data for the setup wizard: a language text
// looked up by key, and a component the user can choose. Neither acts when executed.
// Record layouts after the common part (KvXInstObject.h):
//   text object       Value, Key                                  (length-prefixed strings)
//   component object  Name, Description (strings), Fixed (1 byte), Index (1 byte)
#pragma once

#include <cstdint>
#include <string>

#include "installer/KvXInstObject.h"

class TKvXInstTextObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstTextObject)
public:
    TKvXInstTextObject();

    std::string Value;  // the text
    std::string Key;    // the name it is looked up by

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstComponentObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstComponentObject)
public:
    TKvXInstComponentObject();

    std::string Name;         // caption in the wizard's components list
    std::string Description;  // rich text shown while the component is selected
    bool Fixed = false;       // stays ticked whatever the user clicks
    uint8_t Index = 0;        // the component number put into SelectedComponents when ticked

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};
