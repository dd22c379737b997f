// Small helpers shared by the model tests.
#pragma once

#include <QPolygonF>
#include <QVector>

#include <initializer_list>

inline QPolygonF Poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}
