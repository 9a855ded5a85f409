// The parsed form of object text and its parser. The parser is a pure function from text to
// a tree (or an error naming the line); applying the tree to objects is XObjectText's job.
// Limits: nesting depth (64) and the number of values (2,000,000) are bounded; a text that
// goes over a bound fails to parse rather than allocating without end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TOTItem;

struct TOTValue {
    enum Kind { Integer, Float, Ident, String, Set, Binary, List, Collection };
    Kind kind = Integer;
    int64_t i = 0;
    double f = 0;
    std::string s;                  // Ident name, String bytes, Binary bytes
    std::vector<std::string> names; // Set elements
    std::vector<TOTValue> list;     // List values
    std::vector<TOTItem> items;     // Collection items
};

struct TOTProperty {
    std::string name;  // possibly dotted: Obj.Ping.PingInterval
    TOTValue value;
    int line = 0;
};

struct TOTItem {
    std::vector<TOTProperty> props;
};

struct TOTObject {
    std::string name;       // empty when the first line names only the class
    std::string className;
    std::vector<TOTProperty> props;
    std::vector<TOTObject> children;
};

// Parses one "object ... end" block. On failure returns false and error says where and what.
bool ParseObjectText(const std::string& text, TOTObject& out, std::string& error);

// The common flat shape read without the general parser's costs: "object [Name: ]Class",
// lines "Name = value" whose values are numbers, identifiers or strings (also continued
// with " +"), and "end", all keywords in lower case. out becomes what ParseObjectText makes
// of the text; the room of out's properties is reused, so a caller that keeps one tree for
// many texts allocates next to nothing. False for any other shape and for text that does
// not parse (out is then unspecified): the caller takes ParseObjectText.
bool ParseFlatObjectText(const std::string& text, TOTObject& out);
