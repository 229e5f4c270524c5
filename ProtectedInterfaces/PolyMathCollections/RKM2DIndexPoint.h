#pragma once

/// A point of the plane tagged with an int index. A default point is (0, 0) with index 0.
class RKM2DIndexPoint
{
public:
  RKM2DIndexPoint() = default;
  RKM2DIndexPoint(double x, double y, int index) : m_index(index), m_x(x), m_y(y) {}

  void Set(double x, double y, int index)
  {
    m_x = x;
    m_y = y;
    m_index = index;
  }
  void SetPosition(double x, double y)
  {
    m_x = x;
    m_y = y;
  }
  double GetX() const { return m_x; }
  double GetY() const { return m_y; }
  int GetIndex() const { return m_index; }

private:
  int m_index = 0;
  double m_x = 0.0;
  double m_y = 0.0;
};
