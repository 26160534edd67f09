#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The bubble a card shows over its storage figures while the pointer rests on them: plain text on
// dark, as large as its lines need, fading in and out, never taking the pointer. The card places it.
class StorageHoverTooltip : public QWidget {
    Q_OBJECT
public:
    explicit StorageHoverTooltip(QWidget* parent);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // Fades in or out; hidden once faded out.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int shadowMargin = 8;   // room around the bubble for its shadow

    QString m_text;
    bool m_shown = false;
    qreal m_opacity = 0;
    QVariantAnimation m_fade;
};
