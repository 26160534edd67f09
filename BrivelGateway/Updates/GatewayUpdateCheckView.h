#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class ActivityIndicator;
class GatewayUpdateCheckViewModel;
class QLabel;
class QPushButton;

// The update dialog's content: the state of a check the user asked for, a turning indicator while
// it runs, and the found release's download page. Binds to the view model; lives on the GUI thread.
class GatewayUpdateCheckView : public QWidget {
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("Software Update");
    inline static const QString versionText = QStringLiteral("Version %1");
    inline static const QString closeTitle = QStringLiteral("Close");
    static constexpr QSize contentSize{420, 150};

    explicit GatewayUpdateCheckView(GatewayUpdateCheckViewModel& model, QWidget* parent = nullptr);

    // A small window of its own, not modal, showing the view; kept when the user closes it. Escape
    // closes it; Return opens the download page when a release was found, else closes it.
    static std::unique_ptr<QWidget> makeWindow(GatewayUpdateCheckViewModel& model);

private:
    void refresh();

    GatewayUpdateCheckViewModel& m_model;
    ActivityIndicator* m_busy;
    QLabel* m_status;
    QLabel* m_version;
    QPushButton* m_openDownloadPage;
    QPushButton* m_close;
};
