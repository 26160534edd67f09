/*
 * Sits between the cloud pane and Settings. Every value except the parallel switch reads and
 * writes through Settings properties, and Settings' changed signal is forwarded as this model's
 * changed. The parallel switch lives in m_parallelRetrieve: it is read from the defaults once, at
 * construction, and written back on each change.
 */
#include "BrivelGateway/Preferences/BrivelCloudSettingsPaneModel.h"

#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/Log.h"

const QList<qint64>& BrivelCloudSettingsPaneModel::connectionLimitChoices()
{
    // The list is built once, on first call, and the same instance is returned afterwards.
    static const QList<qint64> choices{2, 4, 6, 8, 10};
    return choices;
}

const QList<qint64>& BrivelCloudSettingsPaneModel::filesPerRequestChoices()
{
    static const QList<qint64> choices{2, 4, 8, 16, 24, 32};
    return choices;
}

BrivelCloudSettingsPaneModel::BrivelCloudSettingsPaneModel(Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_parallelRetrieve(Settings::parallelRetrieveEnabled(settings.defaults()))
{
    connect(&m_settings, &Settings::changed, this, &BrivelCloudSettingsPaneModel::changed);
}

void BrivelCloudSettingsPaneModel::setParallelRetrieve(bool enabled)
{
    if (enabled == m_parallelRetrieve)
        return;
    m_parallelRetrieve = enabled;
    // Stored as 1 or 0; a failed write is only logged, and the in-memory value keeps the new
    // state.
    if (!m_settings.defaults().set(Settings::retrieveModeKey, qint64(enabled ? 1 : 0)))
        Log::error(QStringLiteral("The parallel transfer setting could not be written."));
    // Emitted whether or not the write succeeded, so the pane shows the switch as set.
    emit changed();
}

qint64 BrivelCloudSettingsPaneModel::wadoLimit() const
{
    return m_settings.wadoLimit.value();
}

void BrivelCloudSettingsPaneModel::setWadoLimit(qint64 limit)
{
    // Written as given, with no check against connectionLimitChoices().
    m_settings.wadoLimit = limit;
}

bool BrivelCloudSettingsPaneModel::batchEnabled() const
{
    return m_settings.brivelCloudBatchEnabled.value();
}

void BrivelCloudSettingsPaneModel::setBatchEnabled(bool enabled)
{
    m_settings.brivelCloudBatchEnabled = enabled;
}

qint64 BrivelCloudSettingsPaneModel::batchUploadCount() const
{
    return m_settings.brivelCloudBatchUploadCount.value();
}

void BrivelCloudSettingsPaneModel::setBatchUploadCount(qint64 count)
{
    m_settings.brivelCloudBatchUploadCount = count;
}

bool BrivelCloudSettingsPaneModel::compressToLS() const
{
    return m_settings.brivelCloudCompressToLS.value();
}

void BrivelCloudSettingsPaneModel::setCompressToLS(bool enabled)
{
    m_settings.brivelCloudCompressToLS = enabled;
}
