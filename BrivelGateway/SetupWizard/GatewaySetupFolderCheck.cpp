/*
 * Keeps one probe answer for the chosen folder and runs probes on a one-thread pool, so the GUI
 * thread only awaits. request starts a check and drops its task, while check is awaited. A
 * generation counter, moved on by each check and by clearing the folder, decides which finished
 * probe may keep its answer and emit finished(). An older probe's result still reaches its own
 * awaiter but is not kept.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupFolderCheck.h"

#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/Log.h"

#include <QPointer>

GatewaySetupFolderCheck::GatewaySetupFolderCheck(Probe probe, QObject* parent)
    : QObject(parent), m_probe(probe ? std::move(probe) : Probe(&GatewaySetupFolderProbe::check))
{
    // A single worker runs probes one after another, so two file-system looks never overlap.
    m_pool.setMaxThreadCount(1);
}

GatewaySetupFolderCheck::~GatewaySetupFolderCheck() = default;

std::optional<GatewaySetupFolderCheck::Result> GatewaySetupFolderCheck::answer(
    const std::optional<QString>& folder) const
{
    // With no folder chosen the empty result is answered at once, without probing.
    if (!folder)
        return Result{};
    if (m_answeredFolder == folder)
        return m_answer;
    return std::nullopt;
}

void GatewaySetupFolderCheck::request(const std::optional<QString>& folder, bool force)
{
    if (!folder) {
        ++m_generation;   // a check under way is for a folder no longer chosen
        m_checkingFolder.reset();
        m_answeredFolder.reset();
        m_answer = {};
        return;
    }
    // A repeated request for the folder already answered, or the one being checked, is ignored
    // unless forced.
    if (!force && (m_answeredFolder == folder || m_checkingFolder == folder))
        return;
    // force is true here because the kept answer was already consulted just above.
    QCoro::Task<Result> checking = check(folder, true);   // goes on when dropped here
}

QCoro::Task<GatewaySetupFolderCheck::Result> GatewaySetupFolderCheck::check(std::optional<QString> folder, bool force)
{
    if (!folder) {
        request(folder, false);
        co_return Result{};
    }
    if (!force) {
        if (const std::optional<Result> kept = answer(folder))
            co_return *kept;
    }
    const QString path = *folder;
    // For example, a check of A takes generation 1 and a later check of B takes 2; when A
    // finishes, 1 differs from 2, so A's result is not kept.
    const quint64 generation = ++m_generation;
    m_checkingFolder = path;
    QPointer self(this);
    // The lambda captures copies of the probe and path, so the worker never reads this object's
    // members.
    auto look = [probe = m_probe, path] { return probe(path); };
    Result result;
    try {
        result = co_await runOnWorker(m_pool, std::move(look));
    } catch (const std::exception& error) {
        Log::error(error);
        // A probe that throws is reported as the folder being unavailable instead of failing the
        // await.
        result = Result{path, GatewaySetupFolderProbe::folderUnavailableMessage, std::nullopt};
    }
    if (!self || generation != m_generation)
        co_return result;   // dropped or asked again meanwhile: the later check's answer is kept
    m_checkingFolder.reset();
    m_answeredFolder = path;
    m_answer = result;
    emit finished();
    co_return result;
}

QCoro::Task<bool> GatewaySetupFolderCheck::isUsable(QString folder)
{
    // Shares the one-thread pool, so it waits behind any running probe, and it leaves the kept
    // answer untouched.
    auto look = [folder] { return GatewaySetupFolderProbe::isUsableFolder(folder); };
    co_return co_await runOnWorker(m_pool, std::move(look));
}
