#include "widgets/UIHelp.h"

#include "widgets/HelpPage.h"
#include "widgets/PlainText.h"

#include <QEvent>
#include <QUrl>

UIHelp::UIHelp(QWidget* parent) : WTool(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    connect(m_bbox, &QDialogButtonBox::rejected, this, &QWidget::hide);
    // The label would open its links itself and say nothing when that fails.
    m_lbHelp->setOpenExternalLinks(false);
    connect(m_lbHelp, &QLabel::linkActivated, this, &UIHelp::openLink);
}

UIHelp::~UIHelp() = default;

void UIHelp::changeEvent(QEvent* event)
{
    // A window follows its parent into the disabled state; help is to be read
    // whatever the owner's state, so only a disabling of its own holds.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && !testAttribute(Qt::WA_ForceDisabled))
        setEnabled(true);
    WTool::changeEvent(event);
}

void UIHelp::openLink(const QString& link)
{
    QString failure;
    if (!HelpPage::open(QUrl(link), &failure))
        PlainMessageBox(QMessageBox::Critical, this, tr("Error"), failure, QMessageBox::Ok, QMessageBox::NoButton);
}
