/*
 * Tests the global XError record: which calls replace or keep its code, when they throw EXError,
 * how XProtected turns a failing or throwing action into a recorded code, and how
 * TXErrorObject::Assign copies its fields. The record is shared by all tests, so the fixture
 * clears it before and after each one.
 */
#include <gtest/gtest.h>

#include "foundation/XErrors.h"

namespace {

class XErrorTest : public ::testing::Test {
protected:
    void SetUp() override { XError.Clear(); }
    void TearDown() override { XError.Clear(); }
};

TEST_F(XErrorTest, FirstErrorAndResultRules)
{
    // Each step makes one call on the shared record and gives the code expected afterwards. The
    // steps rely on their order, since each starts from the state the one before it left.
    struct Step {
        const char* what;
        void (*apply)();
        int32_t expected;
    };
    const Step steps[] = {
        {"SetError 11", [] { XError.SetError(11, 0, "", false); }, 11},
        {"SetFirstError keeps 11", [] { XError.SetFirstError(13, 0, "", false); }, 11},
        {"SetResultFirst ok keeps", [] { XError.SetResultFirst(true, 14, 0, "", false); }, 11},
        {"SetResultFirst fail keeps", [] { XError.SetResultFirst(false, 14, 0, "", false); }, 11},
        {"SetResult ok clears", [] { XError.SetResult(true, 14, 0, "", false); }, 0},
        {"SetFirstError after clear", [] { XError.SetFirstError(13, 5, "f", false); }, 13},
        {"SetResult fail overwrites", [] { XError.SetResult(false, 14, 0, "", false); }, 14},
        {"Clear", [] { XError.Clear(); }, 0},
        {"SetResultFirst fail records", [] { XError.SetResultFirst(false, 16, 0, "", false); }, 16},
    };
    for (const Step& s : steps) {
        s.apply();
        EXPECT_EQ(XError.GetCode(), s.expected) << s.what;
    }
}

TEST_F(XErrorTest, RaiseRules)
{
    try {
        // RaiseError on a cleared record raises code 2 and leaves that code recorded; the
        // exception text is the code in decimal.
        XError.RaiseError();
        FAIL();
    } catch (const EXError& e) {
        EXPECT_STREQ(e.what(), "2");
    }
    EXPECT_EQ(XError.GetCode(), 2);

    XError.Clear();
    EXPECT_THROW(XError.SetError(13, 7, "file", true), EXError);
    EXPECT_EQ(XError.GetCode(), 13);
    EXPECT_EQ(XError.GetParam(), 7);
    EXPECT_EQ(XError.GetMessage(), "file");

    // SetFirstError raises the earlier recorded code.
    try {
        XError.SetFirstError(14, 0, "", true);
        FAIL();
    } catch (const EXError& e) {
        EXPECT_EQ(e.Code(), 13);
        EXPECT_STREQ(e.what(), "13");
    }
    // SetResultFirst with ok never raises.
    EXPECT_NO_THROW(XError.SetResultFirst(true, 14, 0, "", true));
}

TEST_F(XErrorTest, ProtectedPatternKeepsInnermostCode)
{
    // The action returns true, yet XProtected reports false because a code was recorded inside it,
    // and that code stays instead of xeRead.
    const bool ok = XProtected(xeRead, DefaultRaise, [] {
        XError.SetError(xeCrcMismatch, 0, "", InnerRaise);
        return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);

    XError.Clear();
    // An exception that escapes the action is caught and recorded as the code given to XProtected,
    // here xeWrite.
    EXPECT_FALSE(XProtected(xeWrite, DefaultRaise, []() -> bool { throw EWriteError("disk full"); }));
    EXPECT_EQ(XError.GetCode(), xeWrite);

    XError.Clear();
    // An action that returns false without a code of its own gets xeRead, and with InnerRaise as
    // the raise flag XProtected then throws.
    EXPECT_THROW(XProtected(xeRead, InnerRaise, [] { return false; }), EXError);
    EXPECT_EQ(XError.GetCode(), xeRead);
}

TEST_F(XErrorTest, ErrorObjectAssign)
{
    TXErrorObject a, b;
    a.Code = 3;
    a.Param = 2;
    a.Message = "x.txt";
    b.Assign(&a);
    EXPECT_EQ(b.Code, 3);
    EXPECT_EQ(b.Param, 2);
    EXPECT_EQ(b.Message, "x.txt");
    TXError other;
    // Assign takes only another TXErrorObject; a TXError source throws EConvertError.
    EXPECT_THROW(b.Assign(&other), EConvertError);
}

}  // namespace
