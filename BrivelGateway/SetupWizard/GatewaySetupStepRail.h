#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardAnimations.h"

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

// The wizard's left rail, painted: the brand row, the five steps over a track whose progress capsule
// reaches the current step, and the progress box with its bar. Rows are not clickable.
class GatewaySetupStepRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 280;
    static constexpr int railStepSpacing = 14;
    static constexpr int stepRowVerticalPadding = 7;
    static constexpr int stepIndicatorSize = 30;
    static constexpr int stepCenterXOffset = 25;
    static constexpr int stepCount = 5;

    explicit GatewaySetupStepRail(const GatewaySetupWizardAnimations& animations = {}, QWidget* parent = nullptr);

    GatewaySetupStep step() const { return m_step; }
    // Moves the progress capsule, the bar and the current row's highlight to the step with their animations.
    void setStep(GatewaySetupStep step);
    // Steps before the current one are ticked as done unless they are among these: those show their
    // number on red, as not done.
    void setStepsNeedingAttention(const QList<GatewaySetupStep>& steps);
    const QList<GatewaySetupStep>& stepsNeedingAttention() const { return m_needingAttention; }
    // Starts the endless pulse of the current step's ring. It runs while the rail is on screen and
    // pauses where it is while the window is hidden or minimised.
    void setPulseActive(bool active);
    bool isPulseActive() const { return m_pulseActive; }
    bool isPulseRunning() const { return m_pulse.state() == QAbstractAnimation::Running; }
    // What each frame of the pulse repaints: the current step's ring at its largest, with the pixels
    // its smoothed edge touches.
    QRect pulseRect() const;

    // What is drawn now: the step index the track and bar reach and the row the highlight is on, both
    // possibly between two steps, and the current step's ring.
    qreal shownIndex() const { return m_shownIndex; }
    qreal highlightIndex() const { return m_highlightIndex; }
    qreal pulseScale() const;
    qreal pulseOpacity() const;

    // The track from the first indicator's centre to the last one's.
    static qreal trackHeight();
    // The progress capsule's height for a step index (0 to 4), possibly between two steps.
    static qreal progressHeight(qreal index);
    // The progress bar's width in a box of the given width; never narrower than 6.
    static qreal progressBarWidth(qreal boxWidth, qreal index);
    // "Step N of 5".
    static QString progressText(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Spontaneous ones too: a window minimised and restored.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF contentRect() const;
    QRectF stepRow(int index) const;
    static QPointF indicatorCentre(const QRectF& row);
    void paintBrand(QPainter& painter, const QRectF& area) const;
    void paintSteps(QPainter& painter, const QRect& exposed) const;
    void paintIndicator(QPainter& painter, const QPointF& centre, int index) const;
    void paintProgressBox(QPainter& painter, const QRectF& box) const;
    // From where it is now to the step's index, or there at once without a duration.
    void animateTo(QVariantAnimation& animation, qreal& shown, qreal target);
    qreal pulsePhase() const;
    void runPulseWhileShown();

    GatewaySetupStep m_step = GatewaySetupStep::welcome;
    QList<GatewaySetupStep> m_needingAttention;
    bool m_pulseActive = false;
    bool m_isShown = false;   // between a show and a hide event; a minimised window's rail is not
    qreal m_shownIndex = 0;   // the animated index the track and bar show
    qreal m_highlightIndex = 0;
    QVariantAnimation m_progress;
    QVariantAnimation m_highlight;
    QVariantAnimation m_pulse;
    int m_pulseFrameTime = 0;   // the pulse's time in its loop at the last frame painted
};
