#pragma once

#include <QScrollArea>
#include <QString>

#include <optional>

class QVBoxLayout;

// The frame of every preferences pane: a heading, an optional subtitle and the pane's own content,
// in a column at most 640 px wide at the leading edge, scrolling when it is taller than the window.
class SettingsPaneContainer : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maximumColumnWidth = 640;

    // The container takes the content over.
    SettingsPaneContainer(const QString& title, const std::optional<QString>& subtitle, QWidget* content,
                          QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
};
