#pragma once

#include "BrivelGateway/Preferences/BrivelCloudSettingsPaneModel.h"

#include <QWidget>

class QComboBox;
class Settings;
class ToggleSwitch;

// The "Brivel Cloud Settings" pane of the preferences window, bound to a BrivelCloudSettingsPaneModel;
// under the form, the box that points to Brivel MD for subscriptions.
class BrivelCloudSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit BrivelCloudSettingsPane(QWidget* parent = nullptr);   // the application object's settings
    explicit BrivelCloudSettingsPane(Settings& settings, QWidget* parent = nullptr);

    BrivelCloudSettingsPaneModel& model() { return m_model; }

private:
    void refresh();

    BrivelCloudSettingsPaneModel m_model;
    ToggleSwitch* m_parallel = nullptr;
    QWidget* m_connectionLimitRow = nullptr;
    QComboBox* m_connectionLimit = nullptr;
    ToggleSwitch* m_batch = nullptr;
    QWidget* m_filesPerRequestRow = nullptr;
    QComboBox* m_filesPerRequest = nullptr;
    ToggleSwitch* m_compress = nullptr;
};
