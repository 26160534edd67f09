#include "BrivelGateway/Dashboard/BrivelCloudStorageLimitViewModel.h"

#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelAPI/Common/BrvKeychain.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"
#include "KorUtils/Concurrency/RunOnWorker.h"

#include <QPointer>

namespace {

// For a failure that tells nothing of its own.
const QString unavailableMessage = QStringLiteral("Unable to load Brivel Cloud storage.");

// The keyring may take long to answer; the GUI thread goes on meanwhile.
QCoro::Task<std::optional<QString>> storedToken()
{
    co_return co_await runOnWorker(BrvKeychain::shared().callerPool(), [] { return NetworkSettings::token(); });
}

} // namespace

BrivelCloudStorageLimitViewModel::BrivelCloudStorageLimitViewModel(QObject* parent) : QObject(parent)
{
}

void BrivelCloudStorageLimitViewModel::startPolling(std::chrono::milliseconds interval)
{
    m_polling.start(interval, [this] { return refresh(); });
}

QCoro::Task<> BrivelCloudStorageLimitViewModel::refresh()
{
    if (m_refreshRunning)
        co_return;
    QPointer<BrivelCloudStorageLimitViewModel> self(this);
    m_refreshRunning = true;
    std::optional<QString> token = co_await storedToken();
    if (!self)
        co_return;
    // What was learnt for a session that changed hands meanwhile belongs to another account (or to
    // nobody): it is dropped and the figures are asked again for the session stored now.
    for (;;) {
        std::optional<BrvCloudLimitResponse> reply;
        std::optional<QString> failure;
        if (token) {
            m_isLoading = true;
            emit changed();
            try {
                reply = co_await BrvUserAPI::brivelCloudStorageLimit();
            } catch (const std::exception& error) {
                failure = errorSentence(error, unavailableMessage);
            }
            if (!self)
                co_return;
        }
        const std::optional<QString> tokenNow = co_await storedToken();
        if (!self)
            co_return;
        if (tokenNow != token) {
            token = tokenNow;
            continue;
        }
        if (!token)
            m_storageUsage = {};   // nobody is signed in: nothing to ask
        else if (reply)
            m_storageUsage = {reply->allowanceInKb, reply->usedBrivelCloudDataInKb};
        m_lastError = failure;
        m_isLoading = false;
        m_refreshRunning = false;
        emit changed();
        co_return;
    }
}
