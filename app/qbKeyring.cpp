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

// The probe of a keyring: a lookup of an item that is never stored.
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

std::string TqbKeyring::ItemKey(const TqbPasswordPlace& place) { return place.User + "@" + place.Server; }

bool TqbKeyring::run(std::unique_ptr<QKeychain::Job>& job, bool* notFound)
{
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
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) {
        // Still running: the job frees itself once it ends, whenever that is.
        job.release()->setAutoDelete(true);
        state_ = TState::Absent;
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

bool TqbKeyring::Store(const TqbPasswordPlace& place, const std::string& password)
{
    if (!Available()) return false;
    auto write = std::make_unique<QKeychain::WritePasswordJob>(Win1252ToQString(ItemLabel(place)));
    write->setKey(Win1252ToQString(ItemKey(place)));
    write->setTextData(Win1252ToQString(password));
    std::unique_ptr<QKeychain::Job> job = std::move(write);
    return run(job);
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
    std::unique_ptr<QKeychain::Job> job =
        std::make_unique<QKeychain::DeletePasswordJob>(Win1252ToQString(ItemLabel(place)));
    job->setKey(Win1252ToQString(ItemKey(place)));
    bool notFound = false;
    (void)run(job, &notFound);
}

void UseKeyringForPasswords(TqbKeyring* keyring)
{
    if (Accounts) Accounts->PasswordKeeper = keyring;
}

std::string RememberedPasswordNote()
{
    if (CardModeActive) return Lg.Txt("ytwkpscardnk");
    if (Accounts && Accounts->PasswordKeeper && Accounts->PasswordKeeper->Available()) return std::string();
    return Lg.Txt("ytwkpsfilenk");
}
