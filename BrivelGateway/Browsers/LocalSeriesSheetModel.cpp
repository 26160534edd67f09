/*
 * Builds the series sheet's screen model around a new series view model for one study, with its
 * singular and plural titles, and writes the sheet's study line from that study.
 */
#include "BrivelGateway/Browsers/LocalSeriesSheetModel.h"

LocalSeriesSheetModel::LocalSeriesSheetModel(LocalStudySeriesContext study, LocalBrowserServices services, QObject* parent)
    : LocalTableScreenModel(std::make_unique<LocalStudySeriesTableViewModel>(std::move(study), services),
                            services.notifications, {QStringLiteral("Series"), QStringLiteral("series")}, parent)
{
}

LocalStudySeriesTableViewModel& LocalSeriesSheetModel::viewModel() const
{
    return static_cast<LocalStudySeriesTableViewModel&>(tableModel());   // the one made above
}

QString LocalSeriesSheetModel::studyText() const
{
    const LocalStudySeriesContext& shown = study();
    // The multi-argument arg fills all four places in one pass, so a "%1" inside a description is
    // not itself replaced.
    return QStringLiteral("Study: %1 | Patient: %2 (%3) | UID: %4")
        .arg(shown.studyDescription, shown.patientName, shown.patientID, shown.studyInstanceUID);
}
