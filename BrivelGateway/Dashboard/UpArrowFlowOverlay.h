#pragma once

#include "BrivelGateway/Dashboard/ArrowFlowOverlay.h"

// Arrows drifting upward over the sent items card while images wait for upload.
class UpArrowFlowOverlay : public ArrowFlowOverlay {
    Q_OBJECT
public:
    explicit UpArrowFlowOverlay(QWidget* parent = nullptr);

    void setIsActive(bool active);

    // At least 4 columns, one per 70 wide, rising at 70, 90 and 110 a second in turn from the bottom
    // edge, each wrapping after the height and one arrow; neighbours alternate in brightness like a
    // checkerboard.
    static QList<Arrow> upArrows(qreal width, qreal height, double time);

protected:
    QList<Arrow> arrows(qreal width, qreal height, double time) const override;
};
