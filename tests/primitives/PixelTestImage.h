// A small image for the per-element primitive tests: rows of a given number of
// elements, optional spare elements after each row and before the first one
// (filled with a marker byte, so that a write outside the region shows), and
// element access by row and index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

template <typename T>
class PixelTestImage
{
public:
    PixelTestImage(int rowElements, int height, int padElements = 0, int offsetElements = 0, uint8_t marker = 0xA5)
        : rowElements_(rowElements),
          height_(height),
          step_(int32_t((rowElements + padElements) * sizeof(T))),
          offset_(size_t(offsetElements) * sizeof(T)),
          marker_(marker),
          bytes_(offset_ + size_t(step_) * size_t(height) + 2 * sizeof(T), marker)
    {
    }

    int32_t step() const { return step_; }
    int rowElements() const { return rowElements_; }
    int height() const { return height_; }
    T* data() { return reinterpret_cast<T*>(bytes_.data() + offset_); }
    const T* data() const { return reinterpret_cast<const T*>(bytes_.data() + offset_); }

    T get(int y, int i) const
    {
        T v;
        std::memcpy(&v, bytes_.data() + ElementOffset(y, i), sizeof(T));
        return v;
    }
    void set(int y, int i, T v) { std::memcpy(bytes_.data() + ElementOffset(y, i), &v, sizeof(T)); }

    // Calls fn(y, i) -> T for every element of the region.
    template <class F>
    void Fill(F&& fn)
    {
        for (int y = 0; y < height_; ++y)
            for (int i = 0; i < rowElements_; ++i)
                set(y, i, fn(y, i));
    }

    // True when every byte outside the region still holds the marker.
    bool OutsideIntact() const
    {
        std::vector<bool> inside(bytes_.size(), false);
        for (int y = 0; y < height_; ++y)
            for (size_t b = 0; b < size_t(rowElements_) * sizeof(T); ++b)
                inside[ElementOffset(y, 0) + b] = true;
        for (size_t b = 0; b < bytes_.size(); ++b)
            if (!inside[b] && bytes_[b] != marker_)
                return false;
        return true;
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    size_t ElementOffset(int y, int i) const { return offset_ + size_t(y) * step_ + size_t(i) * sizeof(T); }

    int rowElements_;
    int height_;
    int32_t step_;
    size_t offset_;
    uint8_t marker_;
    std::vector<uint8_t> bytes_;
};

// The bit pattern of a float, and a float from one.
inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float BitsToFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
