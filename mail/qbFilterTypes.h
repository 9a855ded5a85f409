// The enumerations of filtering: the test a rule node runs (TqbFilterAction), the answer of
// a node (TqbResultAction) and why a message was deleted (TqbDeleteReason), with their names
// for stored text. Each is stored as one byte; the numbers below are the stored values and
// must not change. Plain values, usable from any thread.
#pragma once

#include <cstdint>

#include "foundation/XRtti.h"

enum TqbFilterAction : uint8_t {
    faNone,              // no test; never matches
    faHeaderContain,     // the raw header text contains a term
    faHeaderNotContain,
    faBodyContain,       // the message text after the headers contains a term
    faBodyNotContain,
    faSenderEmpty,       // MSender
    faSenderIs,
    faSenderContain,
    faSenderNotContain,
    faFromEmpty,         // MFrom, the sender's display name
    faFromIs,
    faFromContain,
    faFromNotContain,
    faMailEmpty,         // Email, the sender's address
    faMailIs,
    faMailContain,
    faMailNotContain,
    faSubjectEmpty,      // MSubject
    faSubjectIs,
    faSubjectContain,
    faSubjectNotContain,
    faToEmpty,           // MTo
    faToIs,
    faToContain,
    faToNotContain,
    faReplyToEmpty,      // MReplyTo
    faReplyToIs,
    faReplyToContain,
    faReplyToNotContain,
    faReturnPathEmpty,   // MReturnPath
    faReturnPathIs,
    faReturnPathContain,
    faReturnPathNotContain,
    faSizeLess,          // MBytes < Bytes
    faSizeIs,            // MBytes = Bytes
    faSizeGreater,       // MBytes > Bytes, only with Bytes >= 1024
};
constexpr int qbFilterActionCount = faSizeGreater + 1;

enum TqbResultAction : uint8_t {
    raLeave,   // keep the message: the filter does not claim it
    raDelete,  // the filter claims the message
    raNext,    // continue with the node named by the branch's next link
};

enum TqbDeleteReason : uint8_t {
    drNone,
    drAlwaysDelete,  // an always-delete filter claimed it
    drFilter,        // a spam filter claimed it
    drUnidentified,  // not recognised as friendly in a friendly-content-only mode
    drManual,        // the user marked it
};

extern const TEnumInfo FilterActionInfo;
extern const TEnumInfo ResultActionInfo;
extern const TEnumInfo DeleteReasonInfo;

// The message field a field test (faSenderEmpty .. faReturnPathNotContain) reads, in the
// order of the groups of four.
enum class TqbTestField : uint8_t { Sender, From, Mail, Subject, To, ReplyTo, ReturnPath };
constexpr int qbTestFieldCount = 7;

// What kind of test an action is.
enum class TqbTestKind : uint8_t { None, Empty, Is, Contain, NotContain, SizeLess, SizeIs, SizeGreater };

struct TqbTestShape {
    TqbTestKind Kind = TqbTestKind::None;
    enum class Subject : uint8_t { None, Field, Header, Body, Size } On = Subject::None;
    TqbTestField Field = TqbTestField::Sender;  // only when On is Field
};

// The kind and subject of a test; faNone (and any value outside the enumeration) gives
// kind None.
TqbTestShape ShapeOfTest(TqbFilterAction action);

// True for faBodyContain and faBodyNotContain: tests that need the message text.
constexpr bool IsBodyTest(TqbFilterAction a) { return a == faBodyContain || a == faBodyNotContain; }
