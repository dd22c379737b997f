#include "widgets/UIHelp.h"

UIHelp::UIHelp(QWidget* parent) : WTool(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    connect(m_bbox, &QDialogButtonBox::rejected, this, &QWidget::hide);
}

UIHelp::~UIHelp() = default;
