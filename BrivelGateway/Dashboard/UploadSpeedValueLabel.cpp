/*
 * Shows the upload speed as a number that rolls from value to value. setSpeedMbps() stores the
 * target and starts a 700 ms eased animation from the speed now shown. Each animation step goes
 * through displaySpeed(), which records the shown value and sets the view model's text for it.
 */
#include "BrivelGateway/Dashboard/UploadSpeedValueLabel.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/Dashboard/SentItemsCardViewModel.h"

#include <cmath>

UploadSpeedValueLabel::UploadSpeedValueLabel(QWidget* parent) : FittingLabel(QString(), parent)
{
    setFont(GatewayFonts::system(18, QFont::Bold));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, GatewayColors::white());
    setPalette(palette);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMinimumScaleFactor(0.62);
    setTightensLetterSpacing(true);
    setMinimumWidth(70);
    m_roll.setDuration(rollMilliseconds);
    m_roll.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_roll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { displaySpeed(value.toDouble()); });
    // Starts on the text for 0, matching m_speed, so a first setSpeedMbps(0) returns early.
    displaySpeed(0);
}

void UploadSpeedValueLabel::setSpeedMbps(double speedMbps)
{
    // NaN never equals itself, so a NaN repeated after a NaN is caught separately and does not
    // redraw.
    if (speedMbps == m_speed || (std::isnan(speedMbps) && std::isnan(m_speed)))
        return;
    m_speed = speedMbps;
    m_roll.stop();
    // Interpolating to or from NaN or an infinity yields no useful in-between values, so such a
    // speed shows at once.
    if (!std::isfinite(speedMbps) || !std::isfinite(m_shownSpeed)) {
        displaySpeed(speedMbps);   // nothing to roll through
        return;
    }
    // Rolling from the shown value, not the old target, continues an interrupted roll: stopped at
    // 3.2 on the way from 0 to 5, a new 8 rolls from 3.2 to 8.
    m_roll.setStartValue(m_shownSpeed);
    m_roll.setEndValue(speedMbps);
    m_roll.start();
}

void UploadSpeedValueLabel::displaySpeed(double speedMbps)
{
    m_shownSpeed = speedMbps;
    setText(SentItemsCardViewModel::uploadSpeedText(speedMbps));
}
