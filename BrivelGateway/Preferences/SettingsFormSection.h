#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// One titled section of a preferences form: its rows on a rounded card, each row a label at the
// leading edge and its control at the trailing edge, or a widget of its own across the card. As wide
// as a form may be.
class SettingsFormSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumFormWidth = 520;

    explicit SettingsFormSection(const QString& title, QWidget* parent = nullptr);

    // The row holding the label and the control; hide it to hide both.
    QWidget* addRow(const QString& label, QWidget* control);
    void addWidget(QWidget* widget);

private:
    QVBoxLayout* m_rows;
};
