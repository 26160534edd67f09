#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The share of a storage in use as a ring that fills clockwise from the top, its percentage and
// "Used" in the middle. A new share sweeps the arc over 0.3 s; the text changes at once.
class StorageUsageRing : public QWidget {
    Q_OBJECT
public:
    explicit StorageUsageRing(QWidget* parent = nullptr);

    void setUsedFraction(double fraction);
    double usedFraction() const { return m_usedFraction; }
    // The share the arc shows now, part-way through a sweep.
    double drawnFraction() const { return m_drawnFraction; }
    QString percentText() const { return ringPercentText(m_usedFraction); }

    // 0 for a share not above 0 or not a number, 1 above 1.
    static double clampedFraction(double fraction);
    // The clamped share in whole per cent, halves away from zero: 0.125 is "13%".
    static QString ringPercentText(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_usedFraction = 0;
    double m_drawnFraction = 0;
    QVariantAnimation m_sweep;
};
