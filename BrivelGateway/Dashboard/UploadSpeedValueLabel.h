#pragma once

#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QVariantAnimation>

// The upload speed of the sent items card. A new speed rolls the number from the old one over
// 0.7 s, so the label shows the speeds in between.
class UploadSpeedValueLabel : public FittingLabel {
    Q_OBJECT
public:
    static constexpr int rollMilliseconds = 700;

    explicit UploadSpeedValueLabel(QWidget* parent = nullptr);

    void setSpeedMbps(double speedMbps);
    // The speed the label shows now, part-way through a roll.
    double shownSpeedMbps() const { return m_shownSpeed; }

private:
    void displaySpeed(double speedMbps);

    double m_speed = 0;
    double m_shownSpeed = 0;
    QVariantAnimation m_roll;
};
