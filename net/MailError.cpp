/*
 * Maps each error kind to the lowercase name used in messages and test output.
 */
#include "net/MailError.h"

const char* MailErrorKindName(TMailErrorKind kind)
{
    switch (kind) {
    case TMailErrorKind::mekNone: return "none";
    case TMailErrorKind::mekSocket: return "socket";
    case TMailErrorKind::mekServerReply: return "server reply";
    case TMailErrorKind::mekAlreadyConnected: return "already connected";
    case TMailErrorKind::mekConnectionClosed: return "connection closed";
    case TMailErrorKind::mekAborted: return "aborted";
    case TMailErrorKind::mekProtocol: return "protocol";
    }
    // Reached only for a value outside the listed kinds, such as an integer cast to the enum.
    return "unknown";
}
