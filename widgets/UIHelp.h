#pragma once

#include "widgets/WTool.h"
#include "ui_UIHelp.h"

// The help pop-up of the docks: a title, a rich help text whose links open
// in the system's browser, and a Close button. It stays usable while the
// dock that owns it is disabled; a link that cannot be opened is reported.
class UIHelp : public WTool, public Ui::UIHelpClass
{
    Q_OBJECT

public:
    explicit UIHelp(QWidget* parent = nullptr);
    ~UIHelp() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void openLink(const QString& link);
};
