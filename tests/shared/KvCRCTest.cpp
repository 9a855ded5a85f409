/*
 * Tests the CRC-32 helpers over buffers, stream ranges and whole streams, and how they report
 * failure. On error each helper returns false and sets ErrorObject to code 3, throwing EKvError
 * only when asked. Success leaves both ErrorObject and XError untouched.
 */
#include "shared/KvCRC.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/XErrors.h"
#include "foundation/XStreams.h"
#include "shared/KvMessages.h"

namespace {

// A stream whose reads fail the way a vanished file does.
class TBrokenStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void*, int64_t) override { throw EReadError("device gone"); }
};

class KvCRCTest : public ::testing::Test {
protected:
    // Both error objects start with distinct codes so each test can see whether a call wrote to
    // them.
    void SetUp() override
    {
        ErrorObject.SetError(777, 1, "earlier", false);
        XError.SetError(55, 0, "foundation", false);
    }
};

TEST_F(KvCRCTest, BuffersAndStreamsGiveTheCrcOfZip)
{
    const std::string check = "123456789";
    // Starting at 1 shows the result replaces crc rather than continuing from it; 0xCBF43926 is
    // the usual CRC-32 check value for these nine digits.
    uint32_t crc = 1;
    ASSERT_TRUE(Crc32(check.data(), 9, crc, false));
    EXPECT_EQ(crc, 0xCBF43926u);
    ASSERT_TRUE(Crc32(nullptr, 0, crc, false));
    EXPECT_EQ(crc, 0u) << "no bytes";

    TMemoryStream s("xx" + check + std::string(20000, 'z'));
    // Offset 2 and length 9 skip the "xx" prefix and stop before the 20000 'z' bytes.
    ASSERT_TRUE(StreamCrc32(s, crc, false, 2, 9));
    EXPECT_EQ(crc, 0xCBF43926u);
    uint32_t whole = 0;
    ASSERT_TRUE(WholeStreamCrc32(s, whole, false));
    uint32_t direct = 0;
    ASSERT_TRUE(Crc32(s.Memory(), s.Size(), direct, false));
    EXPECT_EQ(whole, direct) << "a stream read over several blocks of 8192 bytes";

    EXPECT_EQ(ErrorObject.Code, 777) << "success leaves the error object alone";
    EXPECT_EQ(XError.GetCode(), 55) << "and the foundation's too";
}

TEST_F(KvCRCTest, FailuresRecordCode3AndRaiseOnRequest)
{
    uint32_t crc = 1;
    EXPECT_FALSE(Crc32(nullptr, 5, crc, false));
    EXPECT_EQ(crc, 0u);
    EXPECT_EQ(ErrorObject.Code, 3);

    TMemoryStream s("abc");
    ErrorObject.ClearError();
    // A negative offset fails the same way as a null buffer with a non-zero length.
    EXPECT_FALSE(StreamCrc32(s, crc, false, -1, 2));
    EXPECT_EQ(ErrorObject.Code, 3);

    TBrokenStream broken("abc");
    ErrorObject.ClearError();
    // The EReadError thrown by Read is caught and becomes a false result with code 3.
    EXPECT_FALSE(WholeStreamCrc32(broken, crc, false));
    EXPECT_EQ(ErrorObject.Code, 3);

    ErrorObject.ClearError();
    EXPECT_THROW(Crc32("x", -1, crc, true), EKvError);
    EXPECT_EQ(ErrorObject.Code, 3);
    EXPECT_EQ(XError.GetCode(), 55);
}

}  // namespace
