// Object text: the text form of a component and its published properties.
//
//   object Name: TClassName        (or "object TClassName" without a name)
//     Prop = value                 one line per stored, non-default property, base class first
//     Obj.Ping.PingInterval = 7    properties of nested persistent objects, dotted
//     List.Strings = (             string lists, one quoted string per line
//       'one'
//       'two')
//     Items = <                    collections, one block per item
//       item
//         Name = 'x'
//       end>
//     Data = {0A0B...}             binary properties, hexadecimal
//     object Child: TChild ... end owned components
//   end
//
// Strings: runs of characters from 32 upward (but the apostrophe) in quotes, other
// characters as #code; longer than 64 characters they start on a new line and are cut into
// lines of at most 64 characters joined by " +". Floats use "." whatever the locale.
// The reader is tolerant: unknown properties and values that do not convert are skipped.
// Text that is not object text at all (a syntax error) is refused as a whole before anything
// is applied. Errors raise EObjectTextError; the Boolean forms report through XError.
#pragma once

#include <string>

#include "foundation/XComponent.h"
#include "foundation/XObjectTextParse.h"
#include "foundation/XStreams.h"

class EObjectTextError : public Exception {
public:
    using Exception::Exception;
};

// Writes the properties of obj (not the object line) at the given nesting level.
void WritePropertiesText(const TPersistent& obj, std::string& out, int level);
void ComponentToString(const TComponent& component, std::string& text);
void ComponentToTextStream(const TComponent& component, TStream& stream);

// Reads object text into component (keeping its name), or, when component is nullptr, into
// a new component of the class the text names (the class must be registered; the caller
// owns the result). Raises EObjectTextError on text that does not parse or names an
// unknown class.
TComponent* StringToComponent(const std::string& text, TComponent* component);
TComponent* TextStreamToComponent(TStream& stream, TComponent* component);
TComponent* ReadComponentTolerant(TStream& stream, TComponent* component);

// Applies parsed property lines to any persistent object (items, nested objects).
void ApplyObjectTextProperties(TPersistent& obj, const std::vector<TOTProperty>& props);

// The value of the first property line of that name, as written (a string keeps its
// quotes); empty when there is none. The name matches ignoring case.
std::string GetObjectTextValue(const std::string& text, const std::string& name);

// Object text encoding of one string value (quotes and #codes), without line breaks.
std::string EncodeObjectTextString(const std::string& s);
