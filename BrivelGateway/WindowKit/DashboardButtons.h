#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>

// The dashboard's two button kinds, painted: a symbol and a title in one row on a rounded
// rectangle. The primary button carries the screen's main action on a blue gradient; the capsule
// button the others, on a faint white fill. A button without a symbol shows its title alone.
// Pressing one emits clicked().
class DashboardButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int fontSize = 13;
        QColor foreground;
        QMargins padding;
        QColor fillFrom;   // top leading corner
        QColor fillTo;     // bottom trailing corner
        QColor stroke;     // an outline one point wide; invalid: none
        int iconSize = 0;  // 0: as large as the font
        int iconSpacing = 8;   // between the symbol and the title
    };

    DashboardButton(const QString& title, const QString& icon, const Look& look, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void setLook(const Look& look);
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    int iconSize() const { return m_look.iconSize > 0 ? m_look.iconSize : m_look.fontSize; }
    // The room the symbol and its spacing take before the title; none for a button without a symbol.
    int symbolWidth() const { return m_icon.isEmpty() ? 0 : iconSize() + m_look.iconSpacing; }

    QString m_icon;
    Look m_look;
};

class PrimaryButton : public DashboardButton {
    Q_OBJECT
public:
    PrimaryButton(const QString& title, const QString& icon, QWidget* parent = nullptr);
};

class CapsuleButton : public DashboardButton {
    Q_OBJECT
public:
    CapsuleButton(const QString& title, const QString& icon, QWidget* parent = nullptr);
};
