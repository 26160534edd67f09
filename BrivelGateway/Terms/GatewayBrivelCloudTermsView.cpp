/*
 * Builds the modal terms sheet over a GatewayBrivelCloudTermsViewModel that wraps the coordinator.
 * The sheet holds a heading, a stacked area that switches between a spinner and the rendered
 * terms, a scroll hint, an error line and the two buttons. refresh() copies the model's state onto
 * these widgets on every changed signal. Scrolling, scroll-range changes, viewport resizes and
 * showing the sheet all report the distance to the text's end back to the model. present() reuses
 * one sheet per QPointer held by the caller.
 */
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"

#include "BrivelGateway/WindowKit/DashboardLabel.h"
#include "BrivelGateway/WindowKit/ActivityIndicator.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/WindowKit/RoundedCard.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"
#include "BrivelGateway/Terms/GatewayTermsMarkdown.h"

#include <QEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Used as the document margin, so the text sits this far inside the card on every side.
constexpr int termsTextInset = 12;

QLabel* termsSecondaryLabel(const QString& text, int pointSize, QWidget* parent)
{
    QLabel* label = dashboardLabel(text, GatewayFonts::system(pointSize), QPalette::PlaceholderText, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

GatewayBrivelCloudTermsView::GatewayBrivelCloudTermsView(GatewayBrivelCloudTermsCoordinator& coordinator,
                                                         std::function<void()> onAccepted,
                                                         std::function<void()> onDeclined, QWidget* parent)
    : QDialog(parent), m_model(coordinator, std::move(onAccepted), std::move(onDeclined))
{
    setWindowTitle(GatewayBrivelCloudTermsViewModel::title);
    // Window modality blocks only the presenting window. With the close button hidden and reject()
    // empty, the user has no way to dismiss the sheet other than the buttons.
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumSize(minimumWidth, minimumHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto* title = new QLabel(GatewayBrivelCloudTermsViewModel::title, this);
    title->setFont(GatewayFonts::system(15, QFont::DemiBold));
    heading->addWidget(title);
    heading->addWidget(termsSecondaryLabel(GatewayBrivelCloudTermsViewModel::subtitle, 12, this));
    m_reason = termsSecondaryLabel(QString(), 10, this);   // the cloud's words: plain text
    heading->addWidget(m_reason);
    column->addLayout(heading);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* area = new RoundedCard(10, this);
    area->setColors(GatewayColors::white(0.04), GatewayColors::white(0.08));
    area->setMinimumHeight(260);
    // The stack has two pages, the spinner and the text browser; refresh picks which one is
    // current.
    m_termsArea = new QStackedLayout(area);
    m_loading = new QWidget(area);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new ActivityIndicator(24, m_loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_termsArea->addWidget(m_loading);
    m_text = new QTextBrowser(area);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The browser does not follow links itself. anchorClicked goes to openLink, which opens only
    // the links that GatewayTermsMarkdown treats as active.
    m_text->setOpenLinks(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                    | Qt::LinksAccessibleByKeyboard);
    m_text->document()->setDocumentMargin(termsTextInset);
    m_textViewport = m_text->viewport();
    m_textViewport->installEventFilter(this);
    m_termsArea->addWidget(m_text);
    column->addWidget(area, 1);

    m_hint = new QWidget(this);
    auto* hintRow = new QHBoxLayout(m_hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    auto* hintSymbol = new QLabel(m_hint);
    hintSymbol->setPixmap(GatewaySymbols::pixmap(GatewaySymbols::arrowDownCircleFill, palette().color(QPalette::PlaceholderText), 12));
    hintRow->addWidget(hintSymbol);
    hintRow->addWidget(termsSecondaryLabel(GatewayBrivelCloudTermsViewModel::scrollHint, 10, m_hint), 1);
    column->addWidget(m_hint);

    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(GatewayFonts::system(10));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, GatewayColors::red());
    m_error->setPalette(errorPalette);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_progress = new ActivityIndicator(16, this);
    m_decline = new QPushButton(GatewayBrivelCloudTermsViewModel::declineTitle, this);
    m_decline->setAutoDefault(false);
    QPalette declinePalette = m_decline->palette();
    declinePalette.setColor(QPalette::ButtonText, GatewayColors::red());
    m_decline->setPalette(declinePalette);
    m_accept = new QPushButton(GatewayBrivelCloudTermsViewModel::acceptTitle, this);
    // Accept is the default button and decline has autoDefault off, so Enter presses accept
    // whenever accept is enabled.
    m_accept->setDefault(true);
    buttons->addWidget(m_progress);
    buttons->addStretch();
    buttons->addWidget(m_decline);
    buttons->addWidget(m_accept);
    column->addLayout(buttons);

    connect(m_text, &QTextBrowser::anchorClicked, this, &GatewayBrivelCloudTermsView::openLink);
    const QScrollBar* bar = m_text->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &GatewayBrivelCloudTermsView::reportTextBottom);
    connect(bar, &QScrollBar::rangeChanged, this, &GatewayBrivelCloudTermsView::reportTextBottom);
    connect(m_accept, &QPushButton::clicked, this, [this] {
        QCoro::Task<> answered = m_model.accept();   // goes on when dropped here
    });
    connect(m_decline, &QPushButton::clicked, this, [this] {
        QCoro::Task<> answered = m_model.decline();
    });
    connect(&m_model, &GatewayBrivelCloudTermsViewModel::changed, this, &GatewayBrivelCloudTermsView::refresh);
    // Called once here so the widgets match the model before the first changed signal arrives.
    refresh();
}

void GatewayBrivelCloudTermsView::openLink(const QUrl& url)
{
    if (GatewayTermsMarkdown::isActiveLink(url))
        QDesktopServices::openUrl(url);
}

void GatewayBrivelCloudTermsView::present(QPointer<GatewayBrivelCloudTermsView>& sheet,
                                          GatewayBrivelCloudTermsCoordinator& coordinator, QWidget* presenter,
                                          const std::function<void()>& onAccepted,
                                          const std::function<void()>& onDeclined)
{
    // Does nothing when the coordinator shows no terms or the sheet is already on screen. A hidden
    // sheet from earlier is opened again rather than rebuilt, and it keeps the callbacks it was
    // first given.
    if (!coordinator.showTerms() || (sheet && sheet->isVisible()))
        return;
    if (!sheet)
        sheet = new GatewayBrivelCloudTermsView(coordinator, onAccepted, onDeclined, presenter);
    sheet->open();
}

// Escape calls reject(), which does nothing here, so Escape does not close the sheet.
void GatewayBrivelCloudTermsView::reject()
{
}

void GatewayBrivelCloudTermsView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_model.appeared();
    m_text->verticalScrollBar()->setValue(0);   // every presentation starts at the top
    // Reported after the scroll is reset, so the model measures from the top of the text.
    reportTextBottom();
}

bool GatewayBrivelCloudTermsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textViewport && event->type() == QEvent::Resize)
        reportTextBottom();   // a taller area may show the end without scrolling
    return QDialog::eventFilter(watched, event);
}

void GatewayBrivelCloudTermsView::refresh()
{
    // A visible sheet that the model no longer presents closes with Accepted, and its widgets are
    // not updated.
    if (!m_model.isPresented() && isVisible()) {
        done(QDialog::Accepted);
        return;
    }
    const QString reason = m_model.reasonText();
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
    // Rendering only when the text changes keeps the scroll position across other refreshes. An
    // empty document is rendered again even when the text is equal, as on a first refresh with
    // empty text.
    if (m_model.termsText() != m_renderedText || m_text->document()->isEmpty()) {
        m_renderedText = m_model.termsText();
        GatewayTermsMarkdown::render(*m_text->document(), m_renderedText, GatewayFonts::system(13));
    }
    m_termsArea->setCurrentWidget(m_model.showsLoadingOnly() ? m_loading : static_cast<QWidget*>(m_text));
    m_hint->setVisible(m_model.showsScrollHint());
    const QString error = m_model.errorText();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_progress->setVisible(m_model.showsProgress());
    m_decline->setEnabled(m_model.canDecline());
    m_accept->setEnabled(m_model.canAccept());
}

void GatewayBrivelCloudTermsView::reportTextBottom()
{
    // Nothing is reported while the sheet is hidden or while only the spinner shows, since the
    // text is not on screen then.
    if (!isVisible() || m_model.showsLoadingOnly())
        return;
    // The end of the text (a one-point marker under it) measured from the top of the visible area.
    const QScrollBar* bar = m_text->verticalScrollBar();
    // Example: a document height of 900 and a scroll value of 400 give 501. In a viewport 500
    // high, that end is just below the visible area; at value 401 it reaches 500.
    const qreal bottom = m_text->document()->size().height() + 1 - bar->value();
    m_model.reportTextBottom(bottom, m_text->viewport()->height());
}
