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
    return UserAtServer(place) + QStringLiteral(" in ") + FileNameToQString(place.Folder);
}

QString TqbKeyring::EarlierItemKey(const TqbPasswordPlace& place)
{
    if (place.Folder.empty()) return UserAtServer(place);
    return Win1252ToQString(place.User + "@" + place.Server + " in " + place.Folder);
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
    const bool probeWrite = probe && qobject_cast<QKeychain::WritePasswordJob*>(late) != nullptr;
    QObject::connect(late, &QKeychain::Job::finished, lateEnds_.get(), [this, late, probe, probeWrite] {
        const QKeychain::Error error = late->error();
        // First what the end starts (the probe item's removal), then the count.
        endedLate(error == QKeychain::NoError || error == QKeychain::EntryNotFound,
                  probeWrite && error == QKeychain::NoError);
        --outstanding_;
        if (probe) probeEnded();
    });
    late->setAutoDelete(true);
}

void TqbKeyring::endedLate(bool answered, bool probeWritten)
{
    if (probeWritten) removeProbeLater();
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
    std::unique_ptr<QKeychain::Job> probe = std::make_unique<QKeychain::ReadPasswordJob>(QString::fromLatin1(ProbeLabel));
    probe->setKey(QString::fromLatin1(ProbeKey));
    bool notFound = false;
    // Found or not found: either way a keyring answered.
    if (run(probe, &notFound) || notFound) state_ = TState::Answering;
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
    const auto earlier = std::find(earlierKeys_.begin(), earlierKeys_.end(), place);
    if (earlier != earlierKeys_.end()) {
        earlierKeys_.erase(earlier);
        removeItem(label, EarlierItemKey(place));
    }
    return true;
}

bool TqbKeyring::Fetch(const TqbPasswordPlace& place, std::string& password)
{
    if (!Available()) return false;
    const QString label = Win1252ToQString(ItemLabel(place));
    QString data;
    if (!readItem(label, ItemKey(place), data)) {
        const QString earlierKey = EarlierItemKey(place);
        if (earlierKey == ItemKey(place) || !Available() || !readItem(label, earlierKey, data)) return false;
        if (std::find(earlierKeys_.begin(), earlierKeys_.end(), place) == earlierKeys_.end())
            earlierKeys_.push_back(place);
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
    const auto earlier = std::find(earlierKeys_.begin(), earlierKeys_.end(), place);
    if (earlier != earlierKeys_.end() && Available()) {
        earlierKeys_.erase(earlier);
        removeItem(label, EarlierItemKey(place));
    }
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
