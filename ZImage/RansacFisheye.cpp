/*
 * Fits a circle to edge points by random trials: run draws candidates from computeModel and hands
 * each to evaluateModel, which keeps the best in model and evaluation and ends the search on a
 * good enough score. The points must be added before run, since each candidate is solved from
 * three of them.
 */
#include "ZImage/RansacFisheye.h"

#include "primitives/Primitives.h"

#include <cmath>
#include <ctime>

void (*FisheyePassHook)(int threshold, const QVector<RansacFisheye::Data>& points) = nullptr;

RansacFisheye::RansacFisheye(int iterationCount_, double maxOffsetSquared_, double halfWidth_,
                             double halfHeight_, int64_t seed)
    : iterationCount(iterationCount_), maxOffsetSquared(maxOffsetSquared_), halfWidth(halfWidth_),
      halfHeight(halfHeight_),
      random(seed >= 0 ? quint32(seed) : quint32(static_cast<uint64_t>(std::time(nullptr))))
{
}

void RansacFisheye::run()
{
    evaluation = 0;
    for (int i = 0; i < iterationCount; ++i)
        if (evaluateModel(computeModel()))
            break;
}

RansacFisheye::Model RansacFisheye::computeModel()
{
    const quint32 count = quint32(data.size());
    int picked[3];
    for (int k = 0; k < 3; ++k) {
        for (;;) {
            const int index = int(random.generate() % count);
            bool taken = data[index].onBorder;
            for (int j = 0; j < k; ++j)
                taken = taken || picked[j] == index;
            if (!taken) {
                picked[k] = index;
                break;
            }
        }
    }
    // One equation per point, R + x cos + y sin = radius, so the solution s holds R, x, y in that
    // order.
    float a[9], b[3], lu[9], s[3];
    int32_t permutation[3];
    for (int k = 0; k < 3; ++k) {
        const Data& p = data[picked[k]];
        a[3 * k] = 1.0f;
        a[3 * k + 1] = float(p.cosAngle);
        a[3 * k + 2] = float(p.sinAngle);
        b[k] = float(p.radius);
    }
    if (MatrixFactorise32f(a, 12, 4, permutation, lu, 12, 4, 3) != StatusNoError ||
        MatrixSolve32f(lu, 12, 4, permutation, b, 12, 4, s, 12, 4, 3, 1) != StatusNoError)
        return Model();
    // A NaN solution fails this test too and falls through to the centred circle.
    if (maxOffsetSquared > double(s[1] * s[1] + s[2] * s[2]))
        return Model(s[1], s[2], s[0]);
    return Model(0, 0, data[picked[0]].radius);
}

bool RansacFisheye::evaluateModel(Model m)
{
    // Errors are relative to this length: half sides 400 and 300.5 give 300, so the 0.005 band is
    // 1.5 pixels either side of the circle.
    const double limit = std::trunc(std::min(halfWidth, halfHeight));
    int inliers = 0, bonus = 0;
    for (const Data& p : data) {
        const double dx = p.radius * p.cosAngle - m.x, dy = p.radius * p.sinAngle - m.y;
        const double e = (std::sqrt(dx * dx + dy * dy) - m.radius) / limit;
        if (!p.onBorder) {
            if (-0.005 < e && e < 0.005) {
                ++inliers;
            } else {
                // An outlier costs a point only when the circle, followed in its direction, leaves
                // the image.
                const double cx = m.x + m.radius * p.cosAngle, cy = m.y + m.radius * p.sinAngle;
                if (!(-halfWidth < cx && cx < halfWidth) || !(-halfHeight < cy && cy < halfHeight))
                    --bonus;
            }
        } else if (e < 0) {
            ++bonus;
        }
    }
    const double n = double(data.size());
    // Border points count in n but never as inliers: of 100 points, 50 inliers, 20 bonuses and 5
    // penalties score 0.65, which ends the search.
    const double ratio = inliers / n;
    double last = ratio;
    if (ratio > 0.05) {
        const double score = (inliers + bonus) / n;
        if (score > evaluation) {
            evaluation = score;
            model = m;
        }
        last = score;
    }
    return last > 0.6;
}
