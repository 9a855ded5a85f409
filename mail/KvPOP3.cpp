/*
 * Adds a TOP into a string list and a RETR with progress events to the POP3 protocol client. All
 * three RetrieveWithProgress overloads go through retrieve, which connects a TPop3Receiver's
 * OnBegin and OnLine to the work events and to the destination. A guard object resets InRetrieve
 * and raises OnWorkEnd on every way out of retrieve. Each string-list destination is held in one
 * update by TUpdateScope.
 */
#include "mail/KvPOP3.h"

#include <exception>

#include "foundation/XStreams.h"
#include "foundation/XStringList.h"

namespace {

// Holds a string list in one update while lines are added to it.
class TUpdateScope {
public:
    // BeginUpdate here and EndUpdate in the destructor keep the list in update even when an Add
    // throws. Copying is deleted so that each BeginUpdate gets exactly one EndUpdate.
    explicit TUpdateScope(TStrings& list) : list_(list) { list_.BeginUpdate(); }
    ~TUpdateScope() { list_.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TStrings& list_;
};

}  // namespace

bool TKvPOP3::RetrieveTop(int32_t msgNum, int32_t lines, TStrings& dest)
{
    // The Clear and every Add fall inside one update, so the list changes only once.
    TUpdateScope update(dest);
    dest.Clear();
    TPop3Receiver receiver;
    receiver.OnLine = [&dest](const std::string& line, int64_t) { dest.Add(line); };
    return Top(msgNum, lines, receiver);
}

bool TKvPOP3::retrieve(int32_t msgNum, const std::function<void(const std::string&)>& store)
{
    LastLine.clear();
    bool begun = false;
    // Its destructor runs on every exit, including Fail and exceptions. OnWorkEnd fires only if
    // OnBegin ran, since begun is false until then.
    struct TEnd {
        TKvPOP3& client;
        bool& begun;
        ~TEnd()
        {
            client.InRetrieve = false;
            if (begun && client.OnWorkEnd) client.OnWorkEnd();
        }
    } end{*this, begun};

    TPop3Receiver receiver;
    receiver.OnBegin = [this, &begun](int64_t expected) {
        InRetrieve = true;
        begun = true;
        if (OnWorkBegin) OnWorkBegin(expected);
    };
    // A destination that cannot take a line ends the transfer: the connection is out of step
    // once the reply is left half read, so it is closed.
    std::string storeError;
    // LastLine is set before store, so after a failure it shows the line that could not be taken.
    // The return skips OnWork for that line.
    receiver.OnLine = [this, &store, &storeError](const std::string& line, int64_t received) {
        LastLine = line;
        if (store) {
            try {
                store(line);
            } catch (const std::exception& e) {
                storeError = e.what();
                Disconnect();
                return;
            }
        }
        if (OnWork) OnWork(received);
    };
    const bool ok = Retrieve(msgNum, receiver);
    // A caught store error makes the result a mekProtocol failure, whatever Retrieve returned.
    if (!storeError.empty()) return Fail(TMailErrorKind::mekProtocol, 0, "RETR: the destination failed: " + storeError);
    return ok;
}

bool TKvPOP3::RetrieveWithProgress(int32_t msgNum, TStrings& dest)
{
    TUpdateScope update(dest);
    dest.Clear();
    return retrieve(msgNum, [&dest](const std::string& line) { dest.Add(line); });
}

bool TKvPOP3::RetrieveWithProgress(int32_t msgNum, TStream& dest)
{
    return retrieve(msgNum, [&dest](const std::string& line) {
        dest.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
        dest.WriteBuffer("\r\n", 2);
    });
}

// With no store, each line only updates LastLine and raises OnWork.
bool TKvPOP3::RetrieveWithProgress(int32_t msgNum) { return retrieve(msgNum, nullptr); }
