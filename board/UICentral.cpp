/*
 * Shows the project's panoramas as items on a zoomable board and turns mouse, key and drop events
 * into selections, moves, links and deletions. A press sets the current panorama and spot and the
 * selection lists. Moving the mouse changes only moveDelta, which painting adds to the selected
 * items, and the release writes the result into boardRect or into the spot's link. The order of
 * items is the drawing order, so hit tests walk it backwards. A pressPoint of (-1, -1) means that
 * no drag is under way.
 */
#include "board/UICentral.h"

#include "board/BoardDrop.h"
#include "board/BoardGeometry.h"
#include "board/GfxPano.h"
#include "board/GfxSpot.h"
#include "board/ZoomFactor.h"
#include "widgets/PlainText.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

UICentral::UICentral(QWidget* parent, QScrollArea* area)
    : QWidget(parent)
    , contextMenu(this)
{
    QAction* remove = new QAction(QIcon(":/icon/delete"), tr("delete"), this);
    connect(remove, &QAction::triggered, this, &UICentral::deleteCurrentPano);
    contextMenu.addAction(remove);

    // Shortcuts without text, live while the board (or its scroll area) has focus.
    auto shortcut = [this, area](const QKeySequence& keys, void (UICentral::*slot)(), bool onArea) {
        QAction* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        // Delete works on the board alone; the other keys also work while the scroll area has the
        // focus.
        if (onArea && area)
            area->addAction(action);
    };
    shortcut(QKeySequence(Qt::Key_Delete), &UICentral::deleteCurrentPano, false);
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_A), &UICentral::selectAll, true);
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_0), &UICentral::bestFit, true);
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_1), &UICentral::defaultFit, true);

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setProject(nullptr);
    // Kept apart from parentWidget(), which changes when a widget is put into a scroll area;
    // host() looks for the BoardHost here.
    mainWindow = parent;
    scrollArea = area;
}

UICentral::~UICentral()
{
    qDeleteAll(items);
}

void UICentral::setProject(ORTProject* p)
{
    if (project)
    {
        // The listeners are told to let go, with empty lists, before the items are deleted.
        selectedPanos.clear();
        selectedSpots.clear();
        emit panoEditionNeeded(nullptr);
        emit selectedPanoChanged(PanoVector());
        emit selectedSpotChanged(SpotVector());
        qDeleteAll(items);
        items.clear();
        selectionBounds = QRect();
        adjustBoardSize();
    }
    currentPano = nullptr;
    currentSpot = nullptr;
    project = p;
}

void UICentral::addGfxPano(GfxPano* item)
{
    // paintEvent walks items on the GUI thread; a job's item joins there.
    if (QThread::currentThread() != thread())
    {
        // The queued call enters this method again on the board's own thread, where the test above
        // fails and the item is appended.
        QMetaObject::invokeMethod(this, [this, item] { addGfxPano(item); }, Qt::QueuedConnection);
        return;
    }
    items.append(item);
    connect(item, &GfxPano::updateNeeded, this, QOverload<>::of(&QWidget::update));
    connect(item->pano, &ORTPano::spotDeleted, this, &UICentral::unselectDeletedSpot);
}

GfxPano* UICentral::findGfxPano(ORTPano* pano) const
{
    for (GfxPano* item : items)
    {
        if (item->pano == pano)
            return item;
    }
    return nullptr;
}

int UICentral::indexAt(const QPoint& p) const
{
    // From the end, because the last item is painted on top and must win where items overlap.
    for (int i = items.size() - 1; i >= 0; --i)
    {
        if (items[i]->screenRect.contains(p))
            return i;
    }
    return -1;
}

QVector<QPoint> UICentral::panoPositions() const
{
    // The board rectangle itself: positions read back from the zoomed
    // rectangle would drift at every save.
    QVector<QPoint> positions;
    if (!project)
        return positions;
    for (ORTPano* pano : project->panos)
    {
        const GfxPano* item = findGfxPano(pano);
        // One entry per panorama, in the project's order; a panorama without an item still gets
        // (0, 0), so the indexes keep matching.
        positions.append(item ? item->boardRect.topLeft() : QPoint(0, 0));
    }
    return positions;
}

QSize UICentral::itemsExtent()
{
    QVector<BoardGeometry::ExtentItem> extent;
    extent.reserve(items.size());
    // rect() also refreshes the item's screenRect, so hit tests after a zoom use the new scale
    // even before the next paint.
    for (GfxPano* item : items)
        extent.append({item->rect(), item->selected});
    return BoardGeometry::boardExtent(extent, moveDelta);
}

void UICentral::adjustBoardSize()
{
    boardSize = itemsExtent();
    if (boardSize == minimumSize())
    {
        update();
        return;
    }
    // (-1, -1) stands for no wheel zoom waiting; a difference in one coordinate is enough to make
    // one pending.
    const bool centrePending = std::abs(zoomCentre.x() + 1.0) > 1e-12 || std::abs(zoomCentre.y() + 1.0) > 1e-12;
    if (!centrePending || !scrollArea)
    {
        setMinimumSize(boardSize);
        update();
        return;
    }

    // Keep the spot under the wheel where it was: scroll so that it lands at
    // the same fraction of the viewport once the board has its new size.
    auto axis = [](const QScrollBar* bar, int length, double centre, double& a, double& b) {
        const int range = bar->maximum() + bar->pageStep() - bar->minimum();
        if (range == 0 || bar->pageStep() == 0)
        {
            // A bar without range or page would divide by zero; the whole length and its middle
            // take the place of the result.
            a = length;
            b = 0.5;
        }
        else
        {
            // a is the visible length in board pixels, b the distance from the centre point to the
            // middle of the view, counted in pages. With a range of 1000, a page of 400, a value
            // of 200, a centre of 0.5 and a board 1000 long, a is 400 and b is 0.5 - 300 / 400 =
            // -0.25: the view's middle lies 100 pixels before the centre point.
            a = double(bar->pageStep()) * length / range;
            b = 0.5 - (range * centre - bar->value()) / bar->pageStep();
        }
    };
    double a, b, c, d;
    axis(scrollArea->horizontalScrollBar(), width(), zoomCentre.x(), a, b);
    axis(scrollArea->verticalScrollBar(), height(), zoomCentre.y(), c, d);
    scrollArea->ensureVisible(int(boardSize.width() * zoomCentre.x() + a * b),
                              int(boardSize.height() * zoomCentre.y() + c * d), int(a * 0.5), int(c * 0.5));
    // The centre serves one resize; later ones, such as those during a drag, must not scroll
    // again.
    zoomCentre = QPointF(-1, -1);
    setMinimumSize(boardSize);
    update();
}

double UICentral::zoomFactor() const
{
    return ::zoomFactor;
}

QObject* UICentral::makeItem(ORTPano* pano)
{
    // The static casts in the methods below rely on this: an item passed to them must be one made
    // here.
    return new GfxPano(pano);
}

void UICentral::moveItemToThread(QObject* item, QThread* thread)
{
    // QObject::moveToThread() is not virtual. Without the cast the call would move the panorama's
    // item and leave its spot items on the old thread.
    static_cast<GfxPano*>(item)->moveToThread(thread);
}

void UICentral::translateItem(QObject* item, QPoint offset)
{
    // The offset is in board units, so the zoom plays no part in it.
    static_cast<GfxPano*>(item)->boardRect.translate(offset);
}

void UICentral::addItem(QObject* item)
{
    addGfxPano(static_cast<GfxPano*>(item));
}

void UICentral::unselectDeletedSpot(ORTSpot* spot)
{
    // Cleared first, so that the test for the spot editor below cannot follow a pointer to the
    // deleted hotspot.
    if (currentSpot == spot)
        currentSpot = nullptr;
    if (!selectedSpots.contains(spot))
        return;
    selectedSpots.removeAll(spot);
    emit selectedSpotChanged(selectedSpots);
    if (selectedSpots.size() == 1 && currentSpot && currentSpot->linkPano)
        emit spotEditionNeeded(currentSpot);
    else
        emit spotEditionNeeded(nullptr);
}

void UICentral::wheelEvent(QWheelEvent* e)
{
    // Every wheel event is taken: the wheel zooms and never scrolls the board.
    e->accept();
    const int delta = e->angleDelta().y();
    if (delta == 0)   // sideways scrolls
        return;
    if (delta < 0)
    {
        // The limit is tested before the step, so the zoom may pass it by one step: from 1.0,
        // twelve steps down end at about 0.28, and fourteen steps up at about 4.37.
        if (::zoomFactor <= 0.3)
            return;
        ::zoomFactor *= 0.9;
    }
    else
    {
        if (::zoomFactor >= 4.0)
            return;
        ::zoomFactor /= 0.9;
    }
    if (scrollArea && scrollArea->width() > 0 && scrollArea->height() > 0)
    {
        const QPoint p = scrollArea->mapFromGlobal(e->globalPosition().toPoint());
        zoomCentre = QPointF(double(p.x()) / scrollArea->width(), double(p.y()) / scrollArea->height());
    }
    adjustBoardSize();
}

void UICentral::bestFit()
{
    if (!scrollArea)
        return;
    // The extent as it is now: boardSize may not be computed yet.
    if (items.isEmpty())
        return;
    boardSize = itemsExtent();
    const double fx = double(scrollArea->width() - BoardGeometry::kMargin) / boardSize.width();
    const double fy = double(scrollArea->height() - BoardGeometry::kMargin) / boardSize.height();
    // The smaller ratio makes both directions fit. It multiplies the present zoom because the
    // extent was measured at that zoom: an extent of 1000 x 500 at zoom 0.5 and room for 800 x 600
    // give 0.8 and 1.2, so the zoom becomes 0.4.
    const double factor = fy > fx ? fx : fy;
    ::zoomFactor = std::clamp(::zoomFactor * factor, BoardGeometry::kMinZoom, BoardGeometry::kMaxZoom);
    adjustBoardSize();
}

void UICentral::defaultFit()
{
    ::zoomFactor = 1.0;
    adjustBoardSize();
}

bool UICentral::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip)
    {
        const QHelpEvent* help = static_cast<QHelpEvent*>(e);
        const int i = indexAt(help->pos());
        // Off the items, the empty text hides a tip that is still showing.
        if (i >= 0)
            QToolTip::showText(mapToGlobal(help->pos()), PlainToolTip(items[i]->pano->name()), this);
        else
            QToolTip::showText(QPoint(0, 0), QString());
    }
    return QWidget::event(e);
}

void UICentral::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QVector<QPair<QPoint, ORTPano*>> links;
    for (GfxPano* item : items)
    {
        // Links are collected from selected items only, so unselected panoramas show no arrows.
        if (item->selected)
        {
            // A drag that began on a spot is drawing a link and leaves the items in place.
            // Otherwise the selected ones are painted shifted, while their boardRect stays as it
            // is until the release.
            if (!currentSpot)
                painter.translate(moveDelta);
            item->paint(&painter, &links);
            painter.resetTransform();
        }
        else
        {
            item->paint(&painter, nullptr);
        }
    }
    // The circle a dragged hotspot leaves, above every item.
    if (currentSpot && !moveDelta.isNull())
    {
        painter.setBrush(Qt::NoBrush);
        const QPoint at = pressPoint + moveDelta;
        painter.drawEllipse(QRect(at - QPoint(5, 5), at + QPoint(4, 4)));
    }
    // No arrows during a drag: the collected anchors and the screen rectangles do not contain the
    // shift.
    if (!moveDelta.isNull())
        return;

    // A second pass, because an arrow needs its target's screenRect, which the target's own paint
    // refreshes, and must lie above the items.
    for (const auto& link : links)
    {
        const GfxPano* target = findGfxPano(link.second);
        if (!target)
            continue;
        const BoardGeometry::LinkShape shape = BoardGeometry::linkShape(link.first, target->screenRect);
        painter.setBrush(QBrush(Qt::black));
        painter.drawPolygon(shape.arrow, Qt::OddEvenFill);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path(shape.start);
        path.cubicTo(shape.control1, shape.control2, shape.end);
        painter.drawPath(path);
    }
}

BoardHost* UICentral::host() const
{
    // Null when the main window is no BoardHost, so callers test the result.
    return dynamic_cast<BoardHost*>(mainWindow);
}

void UICentral::raiseDock(BoardHost::Dock dock)
{
    if (BoardHost* h = host())
        h->raiseDock(dock);
}

bool UICentral::selectAt(const QPoint& p, ORTPano** pano, ORTSpot** spot)
{
    const int i = indexAt(p);
    if (i < 0)
        return false;
    GfxPano* item = items[i];
    // Flags the item, and the spot under p if there is one; *spot stays as the caller set it when
    // no symbol is hit.
    item->hitTest(p, spot);
    if (pano)
        *pano = item->pano;
    // Moved to the end of the list, the item is painted on top and is found first by the next hit
    // test.
    items.remove(i);
    items.append(item);
    selectionBounds = selectionBounds.isNull() ? item->screenRect : selectionBounds.united(item->screenRect);
    return true;
}

void UICentral::clearSelection()
{
    selectedPanos.clear();
    selectedSpots.clear();
    for (GfxPano* item : items)
        item->unselect();
    selectionBounds = QRect();
}

void UICentral::clampMoveDelta(QPoint& delta) const
{
    // Keeps the selection at least 2 pixels inside the left and top edges: with its left edge at
    // 50, a move of -80 becomes -48. The right and bottom stay open.
    if (delta.x() < 2 - selectionBounds.left())
        delta.setX(2 - selectionBounds.left());
    if (delta.y() < 2 - selectionBounds.top())
        delta.setY(2 - selectionBounds.top());
}

void UICentral::mousePressEvent(QMouseEvent* e)
{
    pressPoint = e->pos();
    if (e->button() == Qt::LeftButton)
    {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        if (!ctrl)
            clearSelection();
        currentPano = nullptr;
        currentSpot = nullptr;
        // While the space bar is held nothing is selected, so the press falls through to panning
        // even above an item.
        if (!panning)
            selectAt(pressPoint, &currentPano, &currentSpot);

        if (currentPano)
        {
            // Removed and appended again, so a second click makes no duplicate and the panorama
            // clicked last stands last.
            selectedPanos.removeAll(currentPano);
            selectedPanos.append(currentPano);
            emit selectedPanoChanged(selectedPanos);
        }
        else if (!ctrl)
        {
            emit selectedPanoChanged(PanoVector());
        }
        if (currentSpot)
        {
            selectedSpots.removeAll(currentSpot);
            selectedSpots.append(currentSpot);
            emit selectedSpotChanged(selectedSpots);
        }
        else if (!ctrl)
        {
            emit selectedSpotChanged(SpotVector());
        }
        emit panoEditionNeeded(currentPano);
        if (selectedSpots.size() == 1 && currentSpot && currentSpot->linkPano)
            emit spotEditionNeeded(currentSpot);

        if (!currentPano)
        {
            // Panning works in global coordinates: the board moves under the mouse.
            if (scrollArea)
                pressScroll = QPoint(scrollArea->horizontalScrollBar()->value(),
                                     scrollArea->verticalScrollBar()->value());
            pressPoint = e->globalPos();
            raiseDock(BoardHost::ProjectDock);
        }
        else
        {
            raiseDock(currentSpot ? BoardHost::SpotDock : BoardHost::PanoDock);
        }
    }
    else if (e->button() == Qt::RightButton)
    {
        // A right click adds the item under the mouse to the selection.
        QMouseEvent left(QEvent::MouseButtonPress, e->pos(), mapToGlobal(e->pos()), Qt::LeftButton, Qt::LeftButton,
                         Qt::ControlModifier);
        // With Ctrl the existing selection survives, and currentPano becomes the item under the
        // mouse, which the menu's delete action works on.
        mousePressEvent(&left);
        adjustBoardSize();
        if (currentPano)
        {
            contextMenu.popup(mapToGlobal(pressPoint));
            // The point has served the menu; resetting it keeps later mouse moves from starting a
            // drag.
            pressPoint = QPoint(-1, -1);
        }
    }
}

void UICentral::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || pressPoint == QPoint(-1, -1))
        return;
    if (currentPano)
    {
        moveDelta = e->pos() - pressPoint;
        // A spot drag moves no item, so its end may go anywhere.
        if (!currentSpot)
            clampMoveDelta(moveDelta);
        adjustBoardSize();
        return;
    }
    if (!scrollArea || width() <= 0 || height() <= 0)
        return;
    const QPoint d = e->globalPos() - pressPoint;
    QScrollBar* h = scrollArea->horizontalScrollBar();
    QScrollBar* v = scrollArea->verticalScrollBar();
    // Turns mouse pixels into scroll bar units, with the sign reversed so that the board follows
    // the hand: on a board 1000 wide with a range of 1000, dragging 30 to the right lowers the
    // value by 30.
    h->setValue(pressScroll.x() - int(double(h->maximum() + h->pageStep() - h->minimum()) / width() * d.x()));
    v->setValue(pressScroll.y() - int(double(v->maximum() + v->pageStep() - v->minimum()) / height() * d.y()));
    adjustBoardSize();
}

void UICentral::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
    {
        pressPoint = QPoint(-1, -1);
        return;
    }
    if (pressPoint == QPoint(-1, -1))
        return;
    // After a pan pressPoint is global and this difference means nothing, but then there is no
    // current panorama or spot and it goes unread.
    QPoint d = e->pos() - pressPoint;
    if (currentSpot)
    {
        const int i = indexAt(e->pos());
        // Released over its own panorama or over empty board, the spot keeps the link it had.
        if (i >= 0 && items[i]->pano != currentPano)
        {
            currentSpot->setLinkPano(items[i]->pano, true);
            emit selectedSpotChanged(selectedSpots);
        }
    }
    else if (currentPano)
    {
        // The same limit as during the drag, so the items land where they were last shown.
        clampMoveDelta(d);
        // From screen pixels to board units: 30 pixels at zoom 0.5 are 60 units.
        const QPoint offset(qRound(d.x() / ::zoomFactor), qRound(d.y() / ::zoomFactor));
        for (GfxPano* item : items)
        {
            if (item->selected)
                item->boardRect.translate(offset);
        }
        // The bounds are in screen pixels, so they take d and not the board offset.
        selectionBounds.translate(d);
        // A new layout is a change the project must not lose on close.
        if (!offset.isNull() && project)
            emit project->hasBeenModified();
    }
    // The move is in boardRect now; a delta left standing would shift the selected items a second
    // time at the next paint.
    moveDelta = QPoint(0, 0);
    adjustBoardSize();
    pressPoint = QPoint(-1, -1);
}

void UICentral::mouseDoubleClickEvent(QMouseEvent* e)
{
    pressPoint = e->pos();
    if (e->button() != Qt::LeftButton)
        return;
    // Whatever the modifiers, a double click starts a new selection with the item under it.
    clearSelection();
    ORTPano* pano = nullptr;
    ORTSpot* spot = nullptr;
    const bool hit = selectAt(pressPoint, &pano, &spot);
    // The lists hold what is drawn selected, and the docks hear of it.
    if (pano)
        selectedPanos.append(pano);
    if (spot)
        selectedSpots.append(spot);
    emit selectedPanoChanged(selectedPanos);
    emit selectedSpotChanged(selectedSpots);
    if (hit)
        emit panoEditionNeeded(pano);
}

// Keys stop here: none goes on to the scroll area or the window.
void UICentral::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    // A held key repeats its press; only the first one may grab the keyboard.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
    {
        // With the keyboard grabbed, the release arrives here even if the focus moves meanwhile;
        // otherwise panning would stay on.
        grabKeyboard();
        panning = true;
    }
}

void UICentral::keyReleaseEvent(QKeyEvent* e)
{
    e->accept();
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
    {
        releaseKeyboard();
        panning = false;
    }
}

void UICentral::selectAll()
{
    // Each item hands over all its spots below, so the list starts empty to avoid duplicates. The
    // panoramas are kept and checked one by one instead.
    selectedSpots.clear();
    for (int i = 0; i < items.size(); ++i)
    {
        GfxPano* item = items[i];
        item->selected = true;
        // The first item starts the bounds afresh, dropping those of an earlier selection.
        selectionBounds = i == 0 ? item->screenRect : selectionBounds.united(item->screenRect);
        if (!selectedPanos.contains(item->pano))
            selectedPanos.append(item->pano);
        selectedSpots += item->selectAllSpots();
    }
    emit selectedPanoChanged(selectedPanos);
    emit selectedSpotChanged(selectedSpots);
    if (!selectedPanos.isEmpty())
        raiseDock(BoardHost::PanoDock);
    adjustBoardSize();
}

void UICentral::selectPano(ORTPano* pano)
{
    clearSelection();
    GfxPano* item = findGfxPano(pano);
    if (!item)
        return;
    item->selected = true;
    selectionBounds = item->screenRect;
    selectedPanos.append(pano);
    currentPano = pano;
    emit selectedPanoChanged(selectedPanos);
    emit selectedSpotChanged(SpotVector());
    emit panoEditionNeeded(pano);
    const QRect r = item->screenRect;
    // The margins are half the item's size plus 10, so the whole item shows with a small border
    // where the viewport has room: 150 x 75 pixels give margins of 85 and 47.
    if (scrollArea)
        scrollArea->ensureVisible((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2, r.width() / 2 + 10,
                                  r.height() / 2 + 10);
    raiseDock(BoardHost::PanoDock);
    adjustBoardSize();
}

void UICentral::deletePano(ORTPano* pano)
{
    GfxPano* item = findGfxPano(pano);
    if (item)
    {
        // Out of the list first: the model's deletion signals run meanwhile.
        items.removeAll(item);
        // The item goes before the panorama it points to, so the board never holds an item whose
        // panorama is gone.
        delete item;
        if (project)
            project->deletePano(pano);
    }
    adjustBoardSize();
}

void UICentral::deleteCurrentPano()
{
    if (!currentPano)
        return;
    ORTPano* pano = currentPano;
    // The editor lets go of the panorama while it still exists.
    emit panoEditionNeeded(nullptr);
    deletePano(pano);
    unselectDeletedPano(pano);   // the pointer is only compared from here on
}

void UICentral::unselectDeletedPano(ORTPano* pano)
{
    if (currentPano == pano)
        currentPano = nullptr;
    if (selectedPanos.contains(pano))
    {
        selectedPanos.removeAll(pano);
        emit selectedPanoChanged(selectedPanos);
    }
}

void UICentral::acceptDrag(QDragMoveEvent* e)
{
    // dropEvent() classifies the same way, so the cursor announces what a drop will do.
    const BoardDrop drop = classifyDrop(e->mimeData()->urls());
    e->setDropAction(drop.kind == BoardDrop::Nothing ? Qt::IgnoreAction : Qt::CopyAction);
    e->accept();
}

void UICentral::dragEnterEvent(QDragEnterEvent* e)
{
    acceptDrag(e);
}

void UICentral::dragMoveEvent(QDragMoveEvent* e)
{
    acceptDrag(e);
}

void UICentral::dropEvent(QDropEvent* e)
{
    const BoardDrop drop = classifyDrop(e->mimeData()->urls());
    if (drop.kind == BoardDrop::Nothing)
    {
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return;
    }
    BoardHost* h = host();
    if (drop.kind == BoardDrop::Project)
    {
        // Only the first path is opened, and only after the host has agreed to give up the present
        // project.
        if (h && h->askToSaveProject())
            h->openProject(drop.paths.first());
    }
    else if (h)
    {
        // The drop point is handed over in board units: 300 pixels at zoom 1.5 give 200.
        h->addPanoramas(drop.paths,
                        QPoint(qRound(e->pos().x() / ::zoomFactor), qRound(e->pos().y() / ::zoomFactor)));
    }
    e->acceptProposedAction();
}
