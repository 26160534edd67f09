#pragma once

#include "BrivelGateway/Dashboard/ArrowFlowOverlay.h"

// Arrows drifting downward over the received items card while the listener runs and receives.
class DownArrowFlowOverlay : public ArrowFlowOverlay {
    Q_OBJECT
public:
    explicit DownArrowFlowOverlay(QWidget* parent = nullptr);

    void setIsListening(bool listening);
    void setIsActive(bool active);

    // At least 4 columns, one per 70 wide, moving at 70, 90 and 110 a second in turn, each wrapping
    // after the height and one arrow; neighbours alternate in brightness like a checkerboard.
    static QList<Arrow> downArrows(qreal width, qreal height, double time);

protected:
    QList<Arrow> arrows(qreal width, qreal height, double time) const override;

private:
    bool m_isListening = false;
    bool m_isActive = false;
};
