/*
 * Holds the stored-name tables of the three filtering enumerations and maps each test to its
 * subject and kind. Header, body and size tests are handled case by case. Field tests are computed
 * from their position, which relies on groups of four in TqbTestField order.
 */
#include "mail/qbFilterTypes.h"

// Each name sits at its value's position in TqbFilterAction, and adding a test means adding it
// here as well.
const TEnumInfo FilterActionInfo{
    "TqbFilterAction",
    {"faNone",
     "faHeaderContain", "faHeaderNotContain",
     "faBodyContain", "faBodyNotContain",
     "faSenderEmpty", "faSenderIs", "faSenderContain", "faSenderNotContain",
     "faFromEmpty", "faFromIs", "faFromContain", "faFromNotContain",
     "faMailEmpty", "faMailIs", "faMailContain", "faMailNotContain",
     "faSubjectEmpty", "faSubjectIs", "faSubjectContain", "faSubjectNotContain",
     "faToEmpty", "faToIs", "faToContain", "faToNotContain",
     "faReplyToEmpty", "faReplyToIs", "faReplyToContain", "faReplyToNotContain",
     "faReturnPathEmpty", "faReturnPathIs", "faReturnPathContain", "faReturnPathNotContain",
     "faSizeLess", "faSizeIs", "faSizeGreater"}};

const TEnumInfo ResultActionInfo{"TqbResultAction", {"raLeave", "raDelete", "raNext"}};

const TEnumInfo DeleteReasonInfo{"TqbDeleteReason",
                                 {"drNone", "drAlwaysDelete", "drFilter", "drUnidentified", "drManual"}};

TqbTestShape ShapeOfTest(TqbFilterAction action)
{
    using S = TqbTestShape::Subject;
    TqbTestShape r;
    switch (action) {
    case faHeaderContain:
    case faHeaderNotContain:
        r.On = S::Header;
        r.Kind = action == faHeaderContain ? TqbTestKind::Contain : TqbTestKind::NotContain;
        return r;
    case faBodyContain:
    case faBodyNotContain:
        r.On = S::Body;
        r.Kind = action == faBodyContain ? TqbTestKind::Contain : TqbTestKind::NotContain;
        return r;
    case faSizeLess:
        r.On = S::Size;
        r.Kind = TqbTestKind::SizeLess;
        return r;
    case faSizeIs:
        r.On = S::Size;
        r.Kind = TqbTestKind::SizeIs;
        return r;
    case faSizeGreater:
        r.On = S::Size;
        r.Kind = TqbTestKind::SizeGreater;
        return r;
    default:
        break;
    }
    // Only field tests are left here, so any value outside faSenderEmpty to faReturnPathNotContain
    // keeps kind None.
    if (action < faSenderEmpty || action > faReturnPathNotContain) return r;  // faNone or unknown
    static constexpr TqbTestKind kinds[4] = {TqbTestKind::Empty, TqbTestKind::Is, TqbTestKind::Contain,
                                             TqbTestKind::NotContain};
    // For example, faSubjectContain is 19 and faSenderEmpty is 5, giving n = 14. Then 14 / 4 = 3
    // selects Subject, and 14 % 4 = 2 selects Contain.
    const int n = action - faSenderEmpty;
    r.On = S::Field;
    r.Field = static_cast<TqbTestField>(n / 4);
    r.Kind = kinds[n % 4];
    return r;
}
