// The envelope of every answer of the query servers (CgiAnswer) and the query parameters
// sent to them:
//
//   <cgi_status><code>1</code><format>0</format></cgi_status>
//   <cgi_data> payload </cgi_data>
//
// code 1: data follows; 2: the server reports an error; anything else: no answer. Format 0:
// the payload is tag text; 1: it is in the program's base-25 digit encoding.
// Parsing is pure and linear in the answer; LoadCgiAnswer reports through XError (GUI
// thread) and never raises.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XStringList.h"

class TXFiler;

class TXTagCgi : public TObject {
    QB_DECLARE_CLASS(TXTagCgi)
public:
    int32_t Code = 0;    // 0 when missing or not a number
    int32_t Format = 0;  // read only when Code is 1
    // The payload, decoded for format 1; empty unless Code is 1 and Format is 0 or 1.
    std::string Data;
    // Whether the answer held the payload element with its close tag.
    bool DataComplete = false;

    void Parse(const std::string& text);
};

// Parses answer and, for code 1, loads its data into filer in mode (the filer's own mode is
// put back however the load ends); the result is that load's. Code 2: true with -1 in
// XError, so a caller tells a refusing server from a failed query. A code-1 answer whose
// payload element is missing or cut short (no close tag), or whose format is neither 0 nor
// 1: false, code 13, nothing loaded.
// Any other code: false, code 13 with the code as parameter.
bool LoadCgiAnswer(TXFiler& filer, const std::string& answer, uint8_t mode);

// Clears params, then adds "id", "app" and "cgi" with their values and the language.
void BuildCgiQuery(const std::string& id, const std::string& app, const std::string& cgi, uint32_t languageId,
                   TStrings& params);
// Adds key + "=" + value.
void AddQueryParam(const std::string& key, const std::string& value, TStrings& params);
// Adds "lg=" + the language id as (at least) four lower-case hexadecimal digits.
void AddLangParam(uint32_t languageId, TStrings& params);
