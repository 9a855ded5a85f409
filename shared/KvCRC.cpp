/*
 * Wraps foundation's CRC routines so that each failure goes through Report to ErrorObject.
 */
#include "shared/KvCRC.h"

#include <exception>
#include <string>

#include "foundation/XCrc.h"
#include "foundation/XStreams.h"
#include "shared/KvMessages.h"

namespace {

bool Report(bool ok, bool raiseOnError)
{
    if (!ok) ErrorObject.SetError(keDamagedContainer, 0, std::string(), raiseOnError);
    return ok;
}

}  // namespace

bool Crc32(const void* buffer, int64_t length, uint32_t& crc, bool raiseOnError)
{
    // A null buffer is accepted only for zero bytes, and a failure leaves crc at 0.
    const bool ok = length >= 0 && (buffer != nullptr || length == 0);
    crc = ok ? Crc32Of(buffer, length) : 0;
    return Report(ok, raiseOnError);
}

bool StreamCrc32(TStream& stream, uint32_t& crc, bool raiseOnError, int64_t start, int64_t count)
{
    return Report(Crc32OfStreamRange(stream, start, count, crc), raiseOnError);
}

bool WholeStreamCrc32(TStream& stream, uint32_t& crc, bool raiseOnError)
{
    int64_t size = -1;
    try {
        size = stream.Size();
    } catch (const std::exception&) {
        // A stream whose Size raises passes on a count of -1, so it ends as a reported failure
        // rather than an exception from here.
        size = -1;
    }
    return StreamCrc32(stream, crc, raiseOnError, 0, size);
}
