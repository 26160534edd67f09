#pragma once

#include "BrivelGateway/Browsers/LocalStudySeriesTableViewModel.h"
#include "BrivelGateway/Browsers/LocalTableScreenModel.h"

// The series sheet's state: its own series view model for the study, the selection and the delete
// confirmation, and the study line. Lives on the GUI thread.
class LocalSeriesSheetModel final : public LocalTableScreenModel {
    Q_OBJECT

public:
    LocalSeriesSheetModel(LocalStudySeriesContext study, LocalBrowserServices services, QObject* parent = nullptr);

    LocalStudySeriesTableViewModel& viewModel() const;
    const LocalStudySeriesContext& study() const { return viewModel().study(); }
    // "Study: <description> | Patient: <name> (<id>) | UID: <study UID>".
    QString studyText() const;
};
