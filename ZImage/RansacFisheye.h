// RansacFisheye: random-sample consensus fit of a fisheye image circle to
// edge points found along directions from the image centre. A model is the
// linearised circle radius(theta) = R + x cos(theta) + y sin(theta) through
// three random points; its score counts the points within half a percent of
// the smaller half side, with a bonus for border points inside the circle.
#pragma once

#include <QRandomGenerator>
#include <QVector>

#include <cstdint>

class RansacFisheye
{
public:
    struct Data
    {
        Data() = default;
        Data(double radius_, double cosAngle_, double sinAngle_, bool onBorder_)
            : cosAngle(cosAngle_), sinAngle(sinAngle_), radius(radius_), onBorder(onBorder_)
        {
        }
        double cosAngle = 0;
        double sinAngle = 0;
        double radius = 0;
        bool onBorder = false;  // within 6 pixels of the image border
    };

    struct Model
    {
        Model() = default;
        Model(double x_, double y_, double radius_) : x(x_), y(y_), radius(radius_) {}
        double x = 0;  // centre relative to the image centre
        double y = 0;
        double radius = 0;
    };

    // Draws from a generator seeded with the current time in seconds, or with
    // seed when it is not negative (tests).
    RansacFisheye(int iterationCount, double maxOffsetSquared, double halfWidth, double halfHeight,
                  int64_t seed = -1);

    void clearData() { data.clear(); }
    void addData(Data point) { data.append(point); }
    const QVector<Data>& points() const { return data; }

    // Best model of at most iterationCount candidates; stops early at a score
    // above 0.6. The model is kept from earlier runs until a candidate scores.
    void run();
    Model getModel() const { return model; }
    double getEvalution() const { return evaluation; }

    // A candidate through three distinct points not on the border (the caller
    // keeps at least three): the zero model when the system cannot be solved,
    // a centred circle through the first point when the centre lies too far out.
    Model computeModel();
    // Scores m, keeps it when it is the best so far; true when the search may stop.
    bool evaluateModel(Model m);

private:
    QVector<Data> data;
    double evaluation = 0;
    Model model;
    int iterationCount;
    double maxOffsetSquared;
    double halfWidth;
    double halfHeight;
    QRandomGenerator random;
};

// Test seam: when set, DetectFisheyeCircle calls it after each threshold pass
// with the threshold and that pass's edge points. Null in production.
extern void (*FisheyePassHook)(int threshold, const QVector<RansacFisheye::Data>& points);
