/*
 * Builds the shared upload services from optional collaborators, filling each empty one with the
 * application's default, and forwards the two output notifications when they are set. The member
 * initialisers depend on one another in declaration order. The copy folder comes from the
 * database, the preparer's default converter writes through the copy folder, the attempts use the
 * terms check, and the execution uses the preparer and the attempts.
 */
#include "BrivelGateway/Upload/StoreUploadServices.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/LocalStore/DicomDB.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelGateway/Upload/StoreStowUploader.h"

#include <QThread>

#include <algorithm>

using namespace StoreUpload;

namespace {

// Gives the object the pointer names, or the type's shared instance when the pointer is null.
template <typename T>
T& orShared(T* given)
{
    return given ? *given : T::shared();
}

// Keeps a non-empty std::function as it is; otherwise wraps the fallback callable in that same
// function type.
template <typename Fn, typename Default>
Fn orDefault(Fn given, Default fallback)
{
    return given ? std::move(given) : Fn(std::move(fallback));
}

} // namespace

// Collaborators is taken by value, and its members are moved out one by one into the parts that
// use them.
StoreUploadServices::StoreUploadServices(StoreLogEmitter& log, GatewayAutoDeleteCleanupServicing& cleanup,
                                         Collaborators collaborators, Outputs outputs)
    : m_log(log),
      m_cleanup(cleanup),
      m_database(orShared(collaborators.database)),
      m_token(orDefault(std::move(collaborators.token), [] { return NetworkSettings::token(); })),
      m_executionConfig(
          orDefault(std::move(collaborators.executionConfig), [] { return ExecutionConfig::current(); })),
      m_outputs(std::move(outputs)),
      m_copyFolder(m_database.storageArea()),
      m_refusedToken(std::move(collaborators.clock)),
      m_preparer(log, m_workers,
                 orDefault(std::move(collaborators.converter),
                           [folder = &m_copyFolder](const QString& path, std::optional<QString>* errorText) {
                               // Captures the copy folder's address, so this converter works only
                               // while these services live.
                               return folder->convertToJPEGLossless(path, errorText);
                           })),
      m_terms(log, orShared(collaborators.notifications),
              orDefault(std::move(collaborators.termsAPI),
                        []() -> std::unique_ptr<BrvBrivelCloudTermsAPIProtocol> {
                            return std::make_unique<BrvBrivelCloudTermsAPI>();
                        })),
      m_attempts(log,
                 collaborators.uploader ? std::move(collaborators.uploader)
                                        : std::make_shared<StoreStowUploader>(collaborators.retryPolicy),
                 orDefault(std::move(collaborators.deviceId), [] { return Settings::shared().deviceId(); }), m_terms,
                 m_outputs.uploadThroughput),
      m_execution(m_database, m_workers, log, m_preparer, m_attempts)
{
    // Enough threads for the conversions of every upload that may run at once on most machines;
    // the database serialises its own calls.
    m_workers.setMaxThreadCount(std::max(QThread::idealThreadCount(), 4));
}

void StoreUploadServices::recordsChanged() const
{
    // An empty output is skipped, so callers can notify without checking whether anyone listens.
    if (m_outputs.recordsChanged)
        m_outputs.recordsChanged();
}

void StoreUploadServices::authenticationRefused() const
{
    // The same guard applies here: an unset callback makes this call do nothing.
    if (m_outputs.authenticationRefused)
        m_outputs.authenticationRefused();
}
