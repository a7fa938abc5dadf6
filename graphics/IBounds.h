#pragma once
#include <algorithm>
#include <cstdint>

// Integer rectangle in editor pixels; right and bottom are exclusive.
// Empty means all four fields are zero: a degenerate rectangle with other
// coordinates is not empty. Any thread (plain value type).
struct IBounds
{
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  IBounds() = default;
  IBounds(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // Computed in single precision and truncated, like the rest of the editor expects.
  int32_t CentreX() const
  {
    return static_cast<int32_t>((static_cast<float>(left) + static_cast<float>(right)) / 2.0f);
  }
  int32_t CentreY() const
  {
    return static_cast<int32_t>((static_cast<float>(top) + static_cast<float>(bottom)) / 2.0f);
  }

  bool Contains(int32_t x, int32_t y) const { return !Empty() && left <= x && x < right && top <= y && y < bottom; }
  // Touching along this rectangle's right or bottom edge still counts.
  bool Intersects(const IBounds& other) const
  {
    return !Empty() && !other.Empty() && right >= other.left && left < other.right && bottom >= other.top &&
           top < other.bottom;
  }
  IBounds Intersection(const IBounds& other) const
  {
    if (!Intersects(other))
      return IBounds();
    return IBounds(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                   std::min(bottom, other.bottom));
  }
  IBounds Union(const IBounds& other) const
  {
    if (Empty())
      return other;
    if (other.Empty())
      return *this;
    return IBounds(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                   std::max(bottom, other.bottom));
  }
  bool operator==(const IBounds& o) const
  {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const IBounds& o) const { return !(*this == o); }
};
