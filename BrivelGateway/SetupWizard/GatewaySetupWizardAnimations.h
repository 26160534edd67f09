#pragma once

#include <QEasingCurve>
#include <QPointF>

#include <chrono>

// How long the wizard's movements take: the page switch, the rail's progress and current-row
// highlight, and each half of the current step's pulse. All run on one ease-in-out curve; tests and
// screens give other durations, zero for none.
struct GatewaySetupWizardAnimations {
    std::chrono::milliseconds page{180};
    std::chrono::milliseconds railProgress{250};
    std::chrono::milliseconds railHighlight{220};
    std::chrono::milliseconds pulse{1350};

    static GatewaySetupWizardAnimations none()
    {
        using std::chrono::milliseconds;
        return {.page = milliseconds(0), .railProgress = milliseconds(0), .railHighlight = milliseconds(0),
                .pulse = milliseconds(0)};
    }

    // Slow at both ends, as the desktop's own ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
    static QEasingCurve easeInOut()
    {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }
};
