#pragma once

#include <QWidget>

class QAction;

// A window living beside its parent: it closes with the parent or on Escape
// and keeps a checkable show/hide action in step with its visibility, title
// and icon.
class WTool : public QWidget
{
    Q_OBJECT

public:
    explicit WTool(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WTool() override;

    QAction* action = nullptr;

public slots:
    void OnShowHide(bool show);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
