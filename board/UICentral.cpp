#include "board/UICentral.h"

#include "board/BoardGeometry.h"
#include "board/GfxPano.h"
#include "board/GfxSpot.h"
#include "board/ZoomFactor.h"

#include <QHelpEvent>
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
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setProject(nullptr);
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
        positions.append(item ? item->boardRect.topLeft() : QPoint(0, 0));
    }
    return positions;
}

QSize UICentral::itemsExtent()
{
    QVector<BoardGeometry::ExtentItem> extent;
    extent.reserve(items.size());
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
            a = length;
            b = 0.5;
        }
        else
        {
            a = double(bar->pageStep()) * length / range;
            b = 0.5 - (range * centre - bar->value()) / bar->pageStep();
        }
    };
    double a, b, c, d;
    axis(scrollArea->horizontalScrollBar(), width(), zoomCentre.x(), a, b);
    axis(scrollArea->verticalScrollBar(), height(), zoomCentre.y(), c, d);
    scrollArea->ensureVisible(int(boardSize.width() * zoomCentre.x() + a * b),
                              int(boardSize.height() * zoomCentre.y() + c * d), int(a * 0.5), int(c * 0.5));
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
    return new GfxPano(pano);
}

void UICentral::moveItemToThread(QObject* item, QThread* thread)
{
    static_cast<GfxPano*>(item)->moveToThread(thread);
}

void UICentral::translateItem(QObject* item, const QPoint& offset)
{
    static_cast<GfxPano*>(item)->boardRect.translate(offset);
}

void UICentral::addItem(QObject* item)
{
    addGfxPano(static_cast<GfxPano*>(item));
}

void UICentral::unselectDeletedSpot(ORTSpot* spot)
{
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
        if (i >= 0)
            QToolTip::showText(mapToGlobal(help->pos()), items[i]->pano->name(), this);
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
        if (item->selected)
        {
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
    if (!moveDelta.isNull())
        return;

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
