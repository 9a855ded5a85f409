// The last step of a checking run that completed: the server's messages are split into the
// deleted and the kept ones, and the account's statistics are set.
#include "mail/qbAccounts.h"
#include "net/MailDate.h"
#include "mail/qbMailLog.h"

void TqbAccounts::FinishCheck()
{
    TqbAccountItem& account = *Current;
    TqbMailLogCollection& server = *account.ServerMessages();
    TqbMailLogCollection& remaining = *account.RemainingMessages();
    TqbMailLogCollection& deleted = *account.DeletedMessages();
    workingStart(server.Count());
    // The kept list is rebuilt from the server list alone, and Position numbers its entries 1, 2,
    // ... in server order: with message 1 deleted and messages 2 and 3 kept, they get positions 1
    // and 2.
    remaining.Clear();
    double deletedBytes = 0;
    double keptBytes = 0;
    int32_t deletedCount = 0;
    int32_t position = 0;
    for (int i = 0; i < server.Count(); ++i) {
        const TqbMailLogItem& message = *server.GetItem(i);
        if (message.Deleted) {
            TqbMailLogItem* copy = deleted.Add();
            // The auto-reply queue holds this copy in the deleted list, which is the object the
            // Sent handler later looks for there.
            copy->Assign(&message);
            QueueAutoReply(copy);
            deletedBytes += message.MBytes;
            ++deletedCount;
        } else {
            TqbMailLogItem& kept = *remaining.Add();
            kept.Assign(&message);
            kept.Position = ++position;
            keptBytes += message.MBytes;
        }
        stepIt();
    }
    account.TotalDeleted += deletedCount;
    // Bytes become megabytes by dividing by 1048576, so 524288 deleted bytes add 0.5.
    account.TotalDeletedMB += deletedBytes / 1048576.0;
    account.LastCheck = NowDateTime();
    account.DeletedBytes = deletedBytes;
    account.DeletedCount = deletedCount;
    account.KeptBytes = keptBytes;
    // Every message that was not deleted was kept.
    account.KeptCount = server.Count() - deletedCount;
    account.CheckStatus = crDone;
    workingEnd();
    account.HasNewResults = 1;
}
