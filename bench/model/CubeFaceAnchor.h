// The cube-face yardstick shared by the benchmarks: the maps of one face as
// one would write them for OpenCV's remap (the ray of each pixel from per-row
// terms, a polynomial arc tangent, four pixels at a time, single precision).
#pragma once

#include <emmintrin.h>
#include <opencv2/core.hpp>

// atan(b / a) for a, b >= 0, four lanes, one division.
inline __m128 AnchorArcTangent(__m128 b, __m128 a)
{
    const __m128 tan8 = _mm_set1_ps(0.41421356f);
    const __m128 small = _mm_cmple_ps(b, _mm_mul_ps(a, tan8));
    const __m128 large = _mm_cmple_ps(a, _mm_mul_ps(b, tan8));
    auto select = [](__m128 m, __m128 t, __m128 f) { return _mm_or_ps(_mm_and_ps(m, t), _mm_andnot_ps(m, f)); };
    const __m128 numerator = select(small, b, select(large, _mm_sub_ps(_mm_setzero_ps(), a), _mm_sub_ps(b, a)));
    const __m128 denominator = select(small, a, select(large, b, _mm_add_ps(b, a)));
    const __m128 offset =
        select(small, _mm_setzero_ps(), select(large, _mm_set1_ps(1.5707964f), _mm_set1_ps(0.78539819f)));
    const __m128 t = _mm_div_ps(numerator, denominator);
    const __m128 u = _mm_mul_ps(t, t);
    __m128 p = _mm_set1_ps(0.085204920f);
    p = _mm_add_ps(_mm_mul_ps(p, u), _mm_set1_ps(-0.14024143f));
    p = _mm_add_ps(_mm_mul_ps(p, u), _mm_set1_ps(0.19991238f));
    p = _mm_add_ps(_mm_mul_ps(p, u), _mm_set1_ps(-0.33333287f));
    return _mm_add_ps(offset, _mm_add_ps(t, _mm_mul_ps(t, _mm_mul_ps(u, p))));
}

// Rows [first, end) of a face's maps into a W x H source. The ray of pixel (i, j)
// is B (j, i, 1), B the view's picture-to-world matrix (column-major).
inline void AnchorMapRows(const double* B, int size, int W, int H, cv::Mat& mapX, cv::Mat& mapY, int first, int end)
{
    const __m128 colX = _mm_set1_ps(float(B[3])), colY = _mm_set1_ps(float(B[4])), colZ = _mm_set1_ps(float(B[5]));
    const __m128 pi = _mm_set1_ps(3.14159265f), halfPi = _mm_set1_ps(1.5707964f);
    const __m128 xScale = _mm_set1_ps(float(W / (2 * 3.141592653589793)));
    const __m128 yScale = _mm_set1_ps(float(H / 3.141592653589793));
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 zero = _mm_setzero_ps();
    for (int j = first; j < end; ++j)
    {
        const __m128 rowX = _mm_set1_ps(float(j * B[0] + B[6]));
        const __m128 rowY = _mm_set1_ps(float(j * B[1] + B[7]));
        const __m128 rowZ = _mm_set1_ps(float(j * B[2] + B[8]));
        float* mx = mapX.ptr<float>(j);
        float* my = mapY.ptr<float>(j);
        for (int i = 0; i < size; i += 4)
        {
            const __m128 column = _mm_add_ps(_mm_set1_ps(float(i)), _mm_setr_ps(0, 1, 2, 3));
            const __m128 X = _mm_add_ps(rowX, _mm_mul_ps(column, colX));
            const __m128 Y = _mm_add_ps(rowY, _mm_mul_ps(column, colY));
            const __m128 Z = _mm_add_ps(rowZ, _mm_mul_ps(column, colZ));
            // yaw = atan2(Y, Z), pitch = atan2(-X, |(Y, Z)|)
            __m128 yaw = AnchorArcTangent(_mm_andnot_ps(sign, Y), _mm_andnot_ps(sign, Z));
            const __m128 back = _mm_cmplt_ps(Z, zero);
            yaw = _mm_or_ps(_mm_and_ps(back, _mm_sub_ps(pi, yaw)), _mm_andnot_ps(back, yaw));
            yaw = _mm_xor_ps(yaw, _mm_and_ps(Y, sign));
            const __m128 h = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(Y, Y), _mm_mul_ps(Z, Z)));
            __m128 pitch = AnchorArcTangent(_mm_andnot_ps(sign, X), h);
            pitch = _mm_xor_ps(pitch, _mm_andnot_ps(_mm_and_ps(X, sign), sign));
            _mm_storeu_ps(mx + i, _mm_mul_ps(_mm_add_ps(pi, yaw), xScale));
            _mm_storeu_ps(my + i, _mm_mul_ps(_mm_sub_ps(halfPi, pitch), yScale));
        }
    }
}
