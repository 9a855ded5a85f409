#include "app/qbKeyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstdlib>
#include <memory>

#include "foundation/XLanguage.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccounts.h"

namespace {

// The probe item of a keyring: Available looks it up, AvailableNow writes it and removes it
// again, so it is never kept.
constexpr const char* ProbeLabel = "Quellbox";
constexpr const char* ProbeKey = "keyring probe";

bool HasSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

}  // namespace

std::string TqbKeyring::ItemLabel(const TqbPasswordPlace& place)
{
    return std::string(place.Kind == pkSMTP ? "Quellbox SMTP password: " : "Quellbox POP3 password: ") + place.Account;
}

std::string TqbKeyring::ItemKey(const TqbPasswordPlace& place)
{
    std::string key = place.User + "@" + place.Server;
    if (!place.Folder.empty()) key += " in " + place.Folder;
    return key;
}

bool TqbKeyring::run(std::unique_ptr<QKeychain::Job>& job, bool* notFound)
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
        // Still running: the job frees itself once it ends, whenever that is.
        job.release()->setAutoDelete(true);
        state_ = TState::Absent;
        ++timedOut_;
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

bool TqbKeyring::writeItem(const QString& label, const QString& key, const QString& data)
{
    auto write = std::make_unique<QKeychain::WritePasswordJob>(label);
    write->setKey(key);
    write->setTextData(data);
    std::unique_ptr<QKeychain::Job> job = std::move(write);
    return run(job);
}

void TqbKeyring::removeItem(const QString& label, const QString& key)
{
    std::unique_ptr<QKeychain::Job> job = std::make_unique<QKeychain::DeletePasswordJob>(label);
    job->setKey(key);
    bool notFound = false;
    (void)run(job, &notFound);
}

bool TqbKeyring::Available()
{
    if (CardModeActive || state_ == TState::Absent) return false;
    if (!HasSessionBus()) return false;
    if (state_ == TState::Answering) return true;
    std::unique_ptr<QKeychain::Job> probe = std::make_unique<QKeychain::ReadPasswordJob>(QString::fromLatin1(ProbeLabel));
    probe->setKey(QString::fromLatin1(ProbeKey));
    bool notFound = false;
    // Found or not found: either way a keyring answered.
    if (run(probe, &notFound) || notFound) state_ = TState::Answering;
    return state_ == TState::Answering;
}

bool TqbKeyring::AvailableNow()
{
    if (!Available()) return false;
    const QString label = QString::fromLatin1(ProbeLabel);
    const QString key = QString::fromLatin1(ProbeKey);
    if (!writeItem(label, key, key)) return false;
    removeItem(label, key);
    return state_ == TState::Answering;
}

bool TqbKeyring::Store(const TqbPasswordPlace& place, const std::string& password)
{
    if (!Available()) return false;
    return writeItem(Win1252ToQString(ItemLabel(place)), Win1252ToQString(ItemKey(place)),
                     Win1252ToQString(password));
}

bool TqbKeyring::Fetch(const TqbPasswordPlace& place, std::string& password)
{
    if (!Available()) return false;
    auto* read = new QKeychain::ReadPasswordJob(Win1252ToQString(ItemLabel(place)));
    std::unique_ptr<QKeychain::Job> job(read);
    read->setKey(Win1252ToQString(ItemKey(place)));
    bool notFound = false;
    if (!run(job, &notFound)) return false;
    password = QStringToWin1252(read->textData());
    return true;
}

void TqbKeyring::Remove(const TqbPasswordPlace& place)
{
    if (!Available()) return;
    removeItem(Win1252ToQString(ItemLabel(place)), Win1252ToQString(ItemKey(place)));
}

void UseKeyringForPasswords(TqbKeyring* keyring)
{
    if (Accounts) Accounts->PasswordKeeper = keyring;
}

std::string RememberedPasswordNote(bool askKeyring)
{
    if (CardModeActive) return Lg.Txt("ytwkpscardnk");
    TqbPasswordKeeper* keeper = Accounts ? Accounts->PasswordKeeper : nullptr;
    if (keeper && (askKeyring ? keeper->AvailableNow() : keeper->Available())) return std::string();
    return Lg.Txt("ytwkpsfilenk");
}
