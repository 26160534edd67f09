#pragma once

#include <QWidget>

// The application's icon as the popover's header shows it: a rounded square with the brand's
// gradient and the white cloud on it.
class GatewayIconTile : public QWidget {
    Q_OBJECT
public:
    explicit GatewayIconTile(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
