/*
 * Publishes the header and message fields of the test log, builds messages with a mail-style
 * header line, and provides whole-file read, write and existence helpers.
 */
#include "FilerTestData.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace filertest {

QB_IMPLEMENT_CLASS_PUBLISHED(TFtHeader, TPersistent)
QB_IMPLEMENT_CLASS_PUBLISHED(TFtMsg, TXCollectionItem)

void TFtHeader::Publish(TPublisher<TFtHeader>& p)
{
    p.String("Title", &TFtHeader::Title);
    p.Integer("Version", &TFtHeader::Version);
}

void TFtMsg::Publish(TPublisher<TFtMsg>& p)
{
    p.String("Subject", &TFtMsg::Subject);
    p.Integer("Size", &TFtMsg::Size);
}

TFtMsg* TFtLog::Add(const std::string& account, const std::string& subject, int32_t size)
{
    // The collection is made with the TFtMsg class, so Add returns one and the cast holds.
    auto* m = static_cast<TFtMsg*>(Msgs.Add());
    m->Text = account;
    m->Subject = subject;
    m->Size = size;
    // Subject "Hi" gives the header "Subject: Hi\r\n".
    m->MHeader = "Subject: " + subject + "\r\n";
    return m;
}

std::vector<std::string> TFtLog::Subjects() const
{
    std::vector<std::string> out;
    for (int i = 0; i < Msgs.Count(); ++i) out.push_back(Msgs.ItemsAs<TFtMsg>(i)->Subject);
    return out;
}

std::string ReadFileBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    // An unopened stream yields no characters, so a missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& fileName, const std::string& bytes)
{
    // trunc replaces any earlier content completely.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& fileName)
{
    struct stat st {};
    // Succeeds for any existing path, a folder included.
    return ::stat(fileName.c_str(), &st) == 0;
}

}  // namespace filertest
