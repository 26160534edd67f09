#pragma once

#include <QWidget>

class QLabel;

// One figure of a storage legend: a small title over its value.
class StorageLegendItem : public QWidget {
    Q_OBJECT
public:
    StorageLegendItem(const QString& title, const QString& value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};
