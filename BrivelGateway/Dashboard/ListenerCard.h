#pragma once

#include "BrivelGateway/Dashboard/CardFrame.h"

class CardActionButton;
class CardValueRow;
class ListenerCardViewModel;
struct DashboardServices;

// The dashboard's "DIMSE Listener" card: the listener's state, AE title and port, and the button
// that starts or stops it. Shows its view model, which it owns, and calls its action.
class ListenerCard : public CardFrame {
    Q_OBJECT
public:
    explicit ListenerCard(const DashboardServices& services, QWidget* parent = nullptr);
    ~ListenerCard() override;

    ListenerCardViewModel& model() { return *m_model; }

private:
    void showState();

    ListenerCardViewModel* m_model;   // a child of this widget
    CardValueRow* m_state;
    CardValueRow* m_aeTitle;
    CardValueRow* m_port;
    CardActionButton* m_action;
};
