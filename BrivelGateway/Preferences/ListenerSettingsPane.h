#pragma once

#include "BrivelGateway/Preferences/ListenerSettingsPaneModel.h"

#include <QWidget>

class NotificationCenter;
class QLabel;
class QLineEdit;
class Settings;
class Store;
class ToggleSwitch;

// The "Listener Settings" pane of the preferences window, bound to a ListenerSettingsPaneModel.
// Its first appearance loads the stored values.
class ListenerSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit ListenerSettingsPane(QWidget* parent = nullptr);   // the application object's services
    ListenerSettingsPane(Store& store, Settings& settings, NotificationCenter& notifications,
                         ListenerSettingsPaneModel::FolderChooser chooseFolder, QWidget* parent = nullptr);

    ListenerSettingsPaneModel& model() { return m_model; }

    // The modal open panel for one folder.
    static std::optional<QString> chooseFolder(QWidget* parent, const std::optional<QString>& startAt);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ListenerSettingsPaneModel m_model;
    QLabel* m_status = nullptr;
    ToggleSwitch* m_enabled = nullptr;
    QLineEdit* m_aeTitle = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_timeout = nullptr;
    ToggleSwitch* m_bonjour = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_error = nullptr;
};
