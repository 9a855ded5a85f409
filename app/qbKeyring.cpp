#include "app/qbKeyring.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/XLanguage.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccounts.h"

namespace {

// The probe item of a keyring: Available looks it up (it is never there), AvailableNow writes
// it and removes it again, so it is never kept.
constexpr const char* ProbeLabel = "Quellbox";
constexpr const char* ProbeKey = "keyring probe";

bool HasSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

QString UserAtServer(const TqbPasswordPlace& place) { return Win1252ToQString(place.User + "@" + place.Server); }

// The length of the UTF-8 sequence (RFC 3629: shortest form, no surrogates, at most U+10FFFF)
// that begins at bytes[at]; 0 when none does.
size_t Utf8SequenceAt(const std::string& bytes, size_t at)
{
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// How a working folder is named in an item's user attribute, so that two different folders
// never share an item:
// - A name that is valid UTF-8 (the file system's names are) is named by its text, as the
//   items of earlier versions name it. Its UTF-8 bytes are the name again, so two such names
//   never share a text; and as every folder is an absolute path (KeeperFolderOf), the text
//   begins with "/".
// - Any other name is named "(not UTF-8) " followed by its bytes: a character for each
//   UTF-8 sequence in it, but "\\" for the byte "\", and "\xHH" (two upper-case hex digits)
//   for each byte that begins none. This begins with "(", so it never meets a text of the
//   first kind; and read from the left, "\\" is the byte "\", "\x" with its two digits that
//   byte, and any other character its UTF-8 bytes, which gives the name back: two such names
//   never share it either.
QString FolderText(const std::string& folder)
{
    const QString text = FileNameToQString(folder);
    if (FileNameFromQString(text) == folder) return text;
    std::string escaped = "(not UTF-8) ";
    for (size_t at = 0; at < folder.size();) {
        const size_t length = Utf8SequenceAt(folder, at);
        if (length == 0) {
            static constexpr char Digits[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(folder[at]);
            escaped += {'\\', 'x', Digits[byte >> 4], Digits[byte & 0xF]};
            ++at;
            continue;
        }
        if (folder[at] == '\\') escaped += '\\';
        escaped.append(folder, at, length);
        at += length;
    }
    return QString::fromUtf8(escaped.data(), static_cast<qsizetype>(escaped.size()));
}

}  // namespace

TqbKeyring::TqbKeyring() : lateEnds_(std::make_unique<QObject>()) {}

TqbKeyring::~TqbKeyring()
{
    // A probe item written late and not yet removed would be left in the user's keyring.
    if (probesOutstanding_ == 0 || QCoreApplication::instance() == nullptr) return;
    QEventLoop loop;
    drain_ = &loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    drain_ = nullptr;
}

void TqbKeyring::probeEnded()
{
    --probesOutstanding_;
    if (probesOutstanding_ == 0 && drain_ != nullptr) drain_->quit();
}

std::string TqbKeyring::ItemLabel(const TqbPasswordPlace& place)
{
    return std::string(place.Kind == pkSMTP ? "Quellbox SMTP password: " : "Quellbox POP3 password: ") + place.Account;
}

QString TqbKeyring::ItemKey(const TqbPasswordPlace& place)
{
    if (place.Folder.empty()) return UserAtServer(place);
    return UserAtServer(place) + QStringLiteral(" in ") + FolderText(place.Folder);
}

std::vector<QString> TqbKeyring::EarlierItemKeys(const TqbPasswordPlace& place)
{
    std::vector<QString> keys;
    if (place.Folder.empty()) return keys;
    const QString own = ItemKey(place);
    const QString in = UserAtServer(place) + QStringLiteral(" in ");
    for (const QString& key : {in + FileNameToQString(place.Folder),
                               Win1252ToQString(place.User + "@" + place.Server + " in " + place.Folder)})
        if (key != own && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    return keys;
}

bool TqbKeyring::run(std::unique_ptr<QKeychain::Job>& job, bool* notFound, bool probe)
{
    // A request made while another one waits (from an event the wait let through, such as a
    // window's language change) is not made: it would only queue behind the first and wait
    // as long again. It fails without a verdict on the keyring.
    if (waiting_) return false;
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool done = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    waiting_ = true;
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_ = false;
    if (!done) {
        giveUp(std::move(job), probe);
        return false;
    }
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError) return true;
    if (error == QKeychain::EntryNotFound && notFound != nullptr) {
        *notFound = true;
        return false;
    }
    state_ = TState::Absent;
    return false;
}

void TqbKeyring::giveUp(std::unique_ptr<QKeychain::Job> job, bool probe)
{
    state_ = TState::Late;
    ++timedOut_;
    ++outstanding_;
    if (probe) ++probesOutstanding_;
    // Still running: the job frees itself once it ends, whenever that is.
    QKeychain::Job* late = job.release();
    // A probe write, or the first look-up finding a probe item an earlier run left: when it
    // ends without an error, a probe item is in the keyring.
    const bool probeWrite = probe && qobject_cast<QKeychain::WritePasswordJob*>(late) != nullptr;
    const bool probeRead = qobject_cast<QKeychain::ReadPasswordJob*>(late) != nullptr &&
                           late->key() == QString::fromLatin1(ProbeKey);
    QObject::connect(late, &QKeychain::Job::finished, lateEnds_.get(), [this, late, probe, probeWrite, probeRead] {
        const QKeychain::Error error = late->error();
        // First what the end starts (the probe item's removal), then the count.
        endedLate(error == QKeychain::NoError || error == QKeychain::EntryNotFound,
                  (probeWrite || probeRead) && error == QKeychain::NoError);
        --outstanding_;
        if (probe) probeEnded();
    });
    late->setAutoDelete(true);
}

void TqbKeyring::endedLate(bool answered, bool probeThere)
{
    if (probeThere) removeProbeLater();
    if (state_ != TState::Late) return;
    state_ = answered ? TState::Answering : TState::Absent;
    if (answered && OnAvailableAgain) OnAvailableAgain();
}

void TqbKeyring::removeProbeLater()
{
    auto* removal = new QKeychain::DeletePasswordJob(QString::fromLatin1(ProbeLabel));
    removal->setKey(QString::fromLatin1(ProbeKey));
    removal->setInsecureFallback(false);
    ++outstanding_;
    ++probesOutstanding_;
    QObject::connect(removal, &QKeychain::Job::finished, lateEnds_.get(), [this] {
        --outstanding_;
        probeEnded();
    });
    removal->setAutoDelete(true);
    removal->start();
}

bool TqbKeyring::writeItem(const QString& label, const QString& key, const QString& data, bool probe)
{
    auto write = std::make_unique<QKeychain::WritePasswordJob>(label);
    write->setKey(key);
    write->setTextData(data);
    std::unique_ptr<QKeychain::Job> job = std::move(write);
    return run(job, nullptr, probe);
}

bool TqbKeyring::readItem(const QString& label, const QString& key, QString& data)
{
    auto* read = new QKeychain::ReadPasswordJob(label);
    std::unique_ptr<QKeychain::Job> job(read);
    read->setKey(key);
    bool notFound = false;
    if (!run(job, &notFound)) return false;
    data = read->textData();
    return true;
}

void TqbKeyring::removeItem(const QString& label, const QString& key, bool probe)
{
    std::unique_ptr<QKeychain::Job> job = std::make_unique<QKeychain::DeletePasswordJob>(label);
    job->setKey(key);
    bool notFound = false;
    (void)run(job, &notFound, probe);
}

bool TqbKeyring::Available()
{
    if (CardModeActive || !HasSessionBus()) return false;
    if (state_ != TState::Unknown) return state_ == TState::Answering;
    const QString label = QString::fromLatin1(ProbeLabel);
    const QString key = QString::fromLatin1(ProbeKey);
    std::unique_ptr<QKeychain::Job> probe = std::make_unique<QKeychain::ReadPasswordJob>(label);
    probe->setKey(key);
    bool notFound = false;
    // Found or not found: either way a keyring answered.
    const bool found = run(probe, &notFound);
    if (found || notFound) state_ = TState::Answering;
    // A probe item that an earlier run wrote too late to remove it (the keyring answered only
    // after that run ended) goes now.
    if (found) removeItem(label, key, true);
    return state_ == TState::Answering;
}

bool TqbKeyring::AvailableSoFar()
{
    if (CardModeActive || !HasSessionBus()) return false;
    return state_ == TState::Unknown || state_ == TState::Answering;
}

bool TqbKeyring::AvailableNow()
{
    if (!Available()) return false;
    const QString label = QString::fromLatin1(ProbeLabel);
    const QString key = QString::fromLatin1(ProbeKey);
    if (!writeItem(label, key, key, true)) return false;
    removeItem(label, key, true);
    return state_ == TState::Answering;
}

bool TqbKeyring::Store(const TqbPasswordPlace& place, const std::string& password)
{
    if (!Available()) return false;
    const QString label = Win1252ToQString(ItemLabel(place));
    if (!writeItem(label, ItemKey(place), Win1252ToQString(password))) return false;
    // The item an earlier version kept for this place has served its turn.
    removeEarlierItem(place, label);
    return true;
}

bool TqbKeyring::Fetch(const TqbPasswordPlace& place, std::string& password)
{
    if (!Available()) return false;
    const QString label = Win1252ToQString(ItemLabel(place));
    QString data;
    if (!readItem(label, ItemKey(place), data)) {
        bool found = false;
        for (const QString& key : EarlierItemKeys(place)) {
            if (!Available()) return false;
            if (readItem(label, key, data)) {
                earlierKeys_.erase(std::remove_if(earlierKeys_.begin(), earlierKeys_.end(),
                                                  [&place](const auto& e) { return e.first == place; }),
                                   earlierKeys_.end());
                earlierKeys_.emplace_back(place, key);
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    password = QStringToWin1252(data);
    return true;
}

void TqbKeyring::Remove(const TqbPasswordPlace& place)
{
    if (!Available()) return;
    const QString label = Win1252ToQString(ItemLabel(place));
    removeItem(label, ItemKey(place));
    // After a removal given up the keyring is not asked again: the earlier item goes at the
    // place's next removal or store.
    if (Available()) removeEarlierItem(place, label);
}

void TqbKeyring::removeEarlierItem(const TqbPasswordPlace& place, const QString& label)
{
    const auto earlier = std::find_if(earlierKeys_.begin(), earlierKeys_.end(),
                                      [&place](const auto& e) { return e.first == place; });
    if (earlier == earlierKeys_.end()) return;
    const QString key = earlier->second;
    earlierKeys_.erase(earlier);
    removeItem(label, key);
}

void UseKeyringForPasswords(TqbKeyring* keyring)
{
    if (Accounts) Accounts->PasswordKeeper = keyring;
}

std::string RememberedPasswordNote(bool askKeyring)
{
    if (CardModeActive) return Lg.Txt("ytwkpscardnk");
    TqbPasswordKeeper* keeper = Accounts ? Accounts->PasswordKeeper : nullptr;
    if (keeper && (askKeyring ? keeper->AvailableNow() : keeper->AvailableSoFar())) return std::string();
    return Lg.Txt("ytwkpsfilenk");
}

void WhenKeyringIsBack(std::function<void()> changed)
{
    if (Accounts && Accounts->PasswordKeeper) Accounts->PasswordKeeper->OnAvailableAgain = std::move(changed);
}
