// Addressing a published property by a path: "Panel1:Font.Name", "Accounts[0].Server",
// "Obj.Ping.PingInterval". A leading "Name:" picks an owned component of the root; each
// "Prop." step moves into the persistent object a property holds; "Prop[i]." moves to item i
// (0-based; a non-number counts as 0) of the collection the property holds; the rest is the
// property's name. Failures are reported by a nullptr or false result, never an exception.
#pragma once

#include <string>

#include "foundation/XPersistent.h"

class TStrings;

// The object that owns the last property; path is shortened to that property's name.
TPersistent* ResolvePropertyPath(TPersistent* root, std::string& path);
// The value as text (enumerations and sets by name, numbers in decimal with "."); false and
// an empty value when the path does not resolve or the property cannot be read as text.
bool GetPropertyPathValue(TPersistent* root, const std::string& path, std::string& value);
bool SetPropertyPathValue(TPersistent* root, const std::string& path, const std::string& value);
// The stored properties of obj of a simple kind (no objects), in table order.
void GetPublishedPropertyNames(const TPersistent& obj, TStrings& list);
// For each name: read from source and, when that works, write into dest; failures skipped.
void CopyProperties(TPersistent* dest, TPersistent* source, const TStrings& names);
