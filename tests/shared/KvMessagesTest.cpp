/*
 * Tests the shared error object. SetError stores a code, a data value and a message, and throws
 * EKvError only when its last argument is true. ClearError resets all three fields. Assign copies
 * them from another error object. The tests that raise clear the global object afterwards.
 */
#include "shared/KvMessages.h"

#include <gtest/gtest.h>

TEST(KvErrorObject, SetErrorStoresAndRaisesOnlyWhenAsked)
{
    ErrorObject.SetError(4, 17, "entry", false);
    EXPECT_EQ(ErrorObject.Code, 4);
    EXPECT_EQ(ErrorObject.Data, 17);
    EXPECT_EQ(ErrorObject.Message, "entry");

    try {
        // The fields are stored before the throw, so the catch block already sees code 9 and the
        // new message.
        ErrorObject.SetError(9, 0, "/tmp/x", true);
        FAIL() << "no exception";
    } catch (const EKvError& e) {
        EXPECT_STREQ(e.what(), "");
        EXPECT_EQ(ErrorObject.Code, 9);  // the handler reads the error object
        EXPECT_EQ(ErrorObject.Message, "/tmp/x");
    }

    ErrorObject.ClearError();
    EXPECT_EQ(ErrorObject.Code, 0);
    EXPECT_EQ(ErrorObject.Data, 0);
    EXPECT_EQ(ErrorObject.Message, "");
}

TEST(KvErrorObject, AssignCopiesTheThreeFields)
{
    TKvErrorObject a, b;
    a.SetError(5, 2, "write", false);
    b.Assign(&a);
    EXPECT_EQ(b.Code, 5);
    EXPECT_EQ(b.Data, 2);
    EXPECT_EQ(b.Message, "write");
    TPersistent other;
    // Assigning from a TPersistent that is not an error object raises EConvertError instead of
    // copying.
    EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(KvErrorObject, EKvErrorIsALibraryException)
{
    // Handlers that catch the library's base class, or the system's, see it.
    EXPECT_THROW(ErrorObject.SetError(3, 0, "", true), EKvCustomError);
    EXPECT_THROW(ErrorObject.SetError(3, 0, "", true), Exception);
    // Leaves code, data and message at zero for whatever test runs next.
    ErrorObject.ClearError();
}
