// Data objects shared by the filer tests: a "log" with a header object and a collection of
// messages, and helpers for files.
#pragma once

#include <string>
#include <vector>

#include "foundation/XClasses.h"

namespace filertest {

class TFtHeader : public TPersistent {
    QB_DECLARE_CLASS(TFtHeader)
public:
    std::string Title;
    int32_t Version = 0;
    static void Publish(TPublisher<TFtHeader>& p);
};

// Text holds the account name; MHeader travels as entry 2 of the message log.
class TFtMsg : public TXCollectionItem {
    QB_DECLARE_CLASS(TFtMsg)
public:
    std::string Subject;
    int32_t Size = 0;
    std::string MHeader;
    static void Publish(TPublisher<TFtMsg>& p);
};

struct TFtLog : public TObject {
    TFtHeader Header;
    TXCollection Msgs{nullptr, TFtMsg::StaticClass()};
    int FailWriteAt = -1;              // BeforeWriteItem refuses the item of this index
    std::vector<std::string> seenFiles;  // names in the folder probe while the failing item was written
    std::string probe;                   // the folder to list then

    TFtMsg* Add(const std::string& account, const std::string& subject, int32_t size = 0);
    std::vector<std::string> Subjects() const;
};

std::string ReadFileBytes(const std::string& fileName);
void WriteFileBytes(const std::string& fileName, const std::string& bytes);
bool FileExists(const std::string& fileName);

}  // namespace filertest
