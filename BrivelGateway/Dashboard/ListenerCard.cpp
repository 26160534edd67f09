/*
 * Builds the listener card: a header, then rows for the state, AE title and port, a divider, and a
 * right-aligned action button, all over a ListenerCardViewModel that the card creates as a child.
 * Button clicks go to the model's pressAction, and each changed signal from the model reruns
 * showState. showState copies every value from the model into the rows and the button. The
 * constructor calls it once, so the card is filled before the first change arrives.
 */
#include "BrivelGateway/Dashboard/ListenerCard.h"

#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/Dashboard/CardActionButton.h"
#include "BrivelGateway/Dashboard/CardValueRow.h"
#include "BrivelGateway/Dashboard/ListenerCardViewModel.h"
#include "BrivelGateway/Dashboard/UnifiedCardHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ListenerCard::ListenerCard(const DashboardServices& services, QWidget* parent)
    : CardFrame(parent),
      m_model(new ListenerCardViewModel(services, this)),
      m_state(new CardValueRow(QStringLiteral("State"), this)),
      m_aeTitle(new CardValueRow(QStringLiteral("AE Title"), this)),
      m_port(new CardValueRow(QStringLiteral("Port"), this)),
      m_action(new CardActionButton(this))
{
    // Object names let each row and the button be found among the card's children by name.
    m_state->setObjectName(QStringLiteral("state"));
    m_aeTitle->setObjectName(QStringLiteral("aeTitle"));
    m_port->setObjectName(QStringLiteral("port"));
    m_action->setObjectName(QStringLiteral("action"));

    rows()->addWidget(new UnifiedCardHeader(GatewaySymbols::dotRadiowavesLeftAndRight, ListenerCardViewModel::title,
                                            Qt::white, nullptr, this));
    rows()->addWidget(m_state);
    rows()->addWidget(m_aeTitle);
    rows()->addWidget(m_port);
    rows()->addWidget(CardFrame::divider(this));
    auto* actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the button to the right edge.
    actionRow->addStretch(1);
    actionRow->addWidget(m_action);
    rows()->addLayout(actionRow);

    connect(m_action, &CardActionButton::clicked, m_model, &ListenerCardViewModel::pressAction);
    connect(m_model, &ListenerCardViewModel::changed, this, &ListenerCard::showState);
    // This fills the card now, because changed only fires on later changes.
    showState();
}

ListenerCard::~ListenerCard() = default;

void ListenerCard::showState()
{
    // Only the state row takes its colour from the model; the AE title and port always show in
    // white.
    m_state->setValue(m_model->stateText(), m_model->stateColor());
    m_aeTitle->setValue(m_model->aeTitle(), Qt::white);
    m_port->setValue(m_model->portText(), Qt::white);
    m_action->setLook(m_model->actionTitle(), m_model->actionFillFrom(), m_model->actionFillTo());
}
