#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPreflightCheck.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QStringList>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the wizard's pages are made of: plain-text labels, the rounded cards, the titled group
// boxes, the numbered guidance lists and the issue, check and summary rows.
namespace GatewaySetupWizardParts {

// Hands a row's fix action to the model, which knows the step it belongs to.
using FixHandler = std::function<void(GatewaySetupIssueFixAction)>;

// Plain text in the system font of a size and weight, in a colour; wrapping when asked.
QLabel* label(const QString& text, int size, QFont::Weight weight, const QColor& color, bool wraps = false,
              QWidget* parent = nullptr);

// A rounded rectangle (radius 10) filled with a diagonal gradient and outlined at 1 point, its content a
// leading-aligned column padded 14 on every side with the given spacing.
class Card : public QFrame {
public:
    Card(QColor fillFrom, QColor fillTo, QColor stroke, int spacing, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }
    // The plain card: white 5 % fill, white 8 % outline.
    static Card* plain(int spacing);
    // The green card of the static address advice and the connected account.
    static Card* green(int spacing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fillFrom;
    QColor m_fillTo;
    QColor m_stroke;
    QVBoxLayout* m_column;
};

// A titled group box: the label at 13 points semibold, white 85 %, over a column padded 4 at top and
// bottom with the given spacing, which the caller fills.
QWidget* groupBox(const QString& title, int spacing, QVBoxLayout** body);

// The lines numbered from "1.", each number beside the first line of its text.
QWidget* numberedList(const QStringList& lines);
// A card with an icon and title over numbered lines.
Card* infoCard(const QString& icon, const QString& title, const QStringList& lines);
// The card that recommends a fixed address for this computer.
Card* staticIPRecommendationCard(const QStringList& lines);

QWidget* issueRow(const GatewaySetupIssue& issue, const FixHandler& fix);
QWidget* preflightCheckRow(const GatewaySetupPreflightCheck& check, const FixHandler& fix);
QWidget* summaryValueRow(const QString& title, const QString& value);

// Removes and deletes every item of a layout, widgets included.
void clear(QVBoxLayout& layout);

} // namespace GatewaySetupWizardParts
