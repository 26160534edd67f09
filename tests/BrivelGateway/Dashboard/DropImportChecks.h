#pragma once

// Files to drop and what the manual import logged of the drops, for the tests of the drop import.
#include "tests/support/DicomFixture.h"
#include "tests/support/RecordingLogger.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

// A small DICOM file at the relative path under the home, its folders made.
inline QString writeDicom(const TestHome& home, const QString& relative)
{
    const QString path = home.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    DicomFixture::grey16().writeTo(path);
    return path;
}

// The details of each import's start event, in order.
inline QList<QMap<QString, QString>> importStarts(const RecordingLogger& logger)
{
    QList<QMap<QString, QString>> details;
    for (const GatewayLogEvent& event : logger.eventsOf(GatewayLogAction::importAttempted)) {
        if (event.outcome == GatewayLogOutcome::started)
            details << event.details.value_or(QMap<QString, QString>());
    }
    return details;
}
