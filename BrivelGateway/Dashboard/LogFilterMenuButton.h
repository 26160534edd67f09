#pragma once

#include <QPushButton>
#include <QStringList>

class QMenu;

// A pull-down of the log viewer's filter bar: the current title and a chevron on a faint rounded
// rectangle; its menu lists the titles given, with no mark on the current one.
class LogFilterMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit LogFilterMenuButton(const QStringList& titles, QWidget* parent = nullptr);

    void setCurrentTitle(const QString& title);
    QMenu* titlesMenu() const { return m_menu; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void titlePicked(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* m_menu;
};
