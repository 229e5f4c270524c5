/*
 * Keeps an ordered list of parameters over [0, 1] as a doubly linked list of nodes stored by
 * position in m_nodes. Each node carries an index that encodes its parameter: 1 is 0, 2 is 1, 3 …
 * n + 1 are the uniform points (k − 2)/n, and (h + 1)·n + 1 + j is halving node h of interval j,
 * numbered as a binary heap. Reset or SplitUniform builds the uniform list, and Split inserts the
 * middle of a gap. GetCompactData writes the list as n − 1 one-bits, a zero, then one bit per gap
 * in preorder (1 split, 0 move on). SetFromCompactData replays those bits through Split, while
 * Decode turns them straight into parameters.
 */
#include "RKMPolyGenericSubdivision.h"

#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"

#include <climits>
#include <cmath>
#include <vector>

namespace
{
constexpr std::int64_t kMaxIndex = INT_MAX;
// The uniform indices 3 … N + 1 must fit the 32-bit index.
constexpr std::int64_t kMaxIntervals = kMaxIndex - 1;

// Floor of log2 h, so h must be at least 1 (__builtin_clzll of 0 is undefined); e.g. h = 5 gives
// 2.
int Level(std::int64_t h) { return 63 - __builtin_clzll(static_cast<unsigned long long>(h)); }

/// The value of halving node h (level level) of interval j: exact up to the final division, so that
/// the list and the direct decoder agree bit for bit.
double NodeValue(std::int64_t h, int level, std::int64_t j, std::int64_t n)
{
  // Node h at level L sits at the odd fraction (2(h − 2^L) + 1)/2^(L+1) of its interval: h = 1
  // gives 1/2, h = 2 gives 1/4, h = 3 gives 3/4, h = 5 gives 3/8.
  const double position = std::ldexp(static_cast<double>(2 * (h - (std::int64_t{1} << level)) + 1), -(level + 1));
  return (position + static_cast<double>(j)) / static_cast<double>(n);
}

/// An index's place as (interval, position in it scaled by 2^33), exact: the position of node h of
/// level L ≤ 30 is an odd multiple of 2^−(L+1). Interval −1 for an index that never arises.
struct Place
{
  std::int64_t interval;
  std::uint64_t position;
  bool operator<(const Place &o) const
  {
    return interval < o.interval || (interval == o.interval && position < o.position);
  }
};

Place PlaceOf(std::int64_t k, std::int64_t n)
{
  // Index 1 starts interval 0; index 2 is placed as the start of interval n, so it sorts after
  // every other point.
  if (k == 1)
    return {0, 0};
  if (k == 2)
    return {n, 0};
  if (k <= n + 1)
    return {k - 2, 0};
  // Indices n + 2 … 2n encode nothing, as in ComputeParam.
  if (k <= 2 * n)
    return {-1, 0};
  const std::int64_t h = (k - n - 1) / n;
  const int level = Level(h);
  if (level > 30)
    return {-1, 0};
  // Example for n = 2: index 7 gives h = 2, level 1, interval 0 and position 2^31, a quarter of
  // 2^33.
  return {(k - n - 1) % n, static_cast<std::uint64_t>(2 * (h - (std::int64_t{1} << level)) + 1) << (32 - level)};
}

/// Bits of a caller's buffer, most significant first, never past its end.
struct BitCursor
{
  const unsigned char *bytes;
  std::uint64_t count;
  std::uint64_t at = 0;

  bool Read(unsigned int &b)
  {
    if (at >= count)
      return false;
    b = (bytes[at >> 3] >> (7 - (at & 7))) & 1u;
    ++at;
    return true;
  }
  std::uint64_t Left() const { return count - at; }
};

/// Decodes a compact form, handing each value to emit (false stops with E_FAIL).
template <class Emit>
HRESULT Decode(const unsigned char *bytes, unsigned int size, Emit &&emit)
{
  // A null buffer passes only when empty, and reading then fails at the first bit.
  if (!bytes && size)
    return E_FAIL;
  BitCursor bits{bytes, std::uint64_t{size} * 8};
  unsigned int b = 0;
  std::int64_t n = 1;
  // Unary prefix: each 1 adds an interval and the first 0 ends it, so n is one more than the count
  // of ones.
  for (;;)
  {
    if (!bits.Read(b))
      return E_FAIL;
    if (!b)
      break;
    if (++n > kMaxIntervals)
      return E_FAIL;
  }
  // Every interval costs at least one more bit.
  if (static_cast<std::uint64_t>(n) > bits.Left())
    return E_FAIL;
  if (!emit(0.0))
    return E_FAIL;
  // j is the interval being read, and h is the halving node last reached in it (0 for none).
  // closed means h has been emitted and the bits now describe the gap to its right; otherwise they
  // describe the gap ending at h.
  std::int64_t j = 0, h = 0;
  int level = 0;
  bool closed = false;
  while (j < n)
  {
    if (!bits.Read(b))
      return E_FAIL;
    if (b)
    {
      // A 1 splits the current gap: the root first, then the left child of h for its left gap or
      // the right child for its right gap.
      if (h == 0)
        h = 1, level = 0;
      else
        h = closed ? 2 * h + 1 : 2 * h, ++level;
      closed = false;
      // The index of the node just split in, as a list would hold it.
      if (h + 1 > kMaxIndex || (h + 1) * n + 1 + j > kMaxIndex)
        return E_FAIL;
      continue;
    }
    // A 0 after an emitted node ends its right gap. The climb passes right children, whose gaps
    // end at the same point, then goes from a left child to its parent, which is the next value;
    // reaching 0 means the interval's end comes next. Example: from h = 5 (3/8) it goes to 2, then
    // 1, and 1/2 is emitted.
    if (h != 0 && closed)
    {
      while (h & 1)
        h = (h - 1) / 2, --level;
      if (h != 0)
        h /= 2, --level;
    }
    if (h != 0)
    {
      if (!emit(NodeValue(h, level, j, n)))
        return E_FAIL;
      closed = true;
      continue;
    }
    // The interval is done: its end j/n is emitted, and reading restarts at the next interval's
    // root.
    ++j;
    if (!emit(static_cast<double>(j) / static_cast<double>(n)))
      return E_FAIL;
    level = 0;
    closed = false;
  }
  // Bits past the last interval, such as byte padding, are never read.
  return S_OK;
}
} // namespace

RKMPolyGenericSubdivision::RKMPolyGenericSubdivision() { Reset(); }

RKMPolyGenericSubdivision::RKMPolyGenericSubdivision(const RKMPolyGenericSubdivision &other) { CopyFrom(other); }

// The copy constructor and assignment drop CopyFrom's result; a failed copy leaves the object as
// Reset leaves it.
RKMPolyGenericSubdivision &RKMPolyGenericSubdivision::operator=(const RKMPolyGenericSubdivision &other)
{
  CopyFrom(other);
  return *this;
}

RKMPolyGenericSubdivision::~RKMPolyGenericSubdivision() = default;

HRESULT RKMPolyGenericSubdivision::CopyFrom(const RKMPolyGenericSubdivision &other)
{
  if (this == &other)
    return S_OK;
  // Nodes are copied first, so a failure never leaves the fields half copied.
  if (!m_nodes.CopyFrom(other.m_nodes))
  {
    Reset();
    return E_OUTOFMEMORY;
  }
  m_nbNodes = other.m_nbNodes;
  m_first = other.m_first;
  m_last = other.m_last;
  m_n = other.m_n;
  return S_OK;
}

bool RKMPolyGenericSubdivision::Reset()
{
  // The storage of the first two nodes is kept and rewritten, and any later node positions are
  // dropped.
  if (m_nodes.Size() >= 2)
    m_nodes.Shrink(2);
  else
  {
    m_nodes.Clear();
    if (!m_nodes.Append(Node{1, 2, 0}) || !m_nodes.Append(Node{2, 0, 1}))
    {
      // With no room for the two ends, the list is left empty with m_first 0, which GetCompactData
      // rejects.
      m_nodes.Clear();
      m_nbNodes = m_first = m_last = 0;
      m_n = 1;
      return false;
    }
  }
  m_nodes[1] = Node{1, 2, 0};
  m_nodes[2] = Node{2, 0, 1};
  m_nbNodes = 2;
  m_first = 1;
  m_last = 2;
  m_n = 1;
  return true;
}

int RKMPolyGenericSubdivision::InsertAfter(int node, int index)
{
  // The new node is appended to storage, so its handle is the store's new size. Links change only
  // after the append succeeds, leaving the list intact on failure.
  const int next = m_nodes[node].next;
  if (!m_nodes.Append(Node{index, next, node}))
    return 0;
  const int added = m_nodes.Size();
  m_nodes[node].next = added;
  if (next)
    m_nodes[next].prev = added;
  else
    m_last = added;
  ++m_nbNodes;
  return added;
}

HRESULT RKMPolyGenericSubdivision::SplitUniform(int n)
{
  // The bound keeps m_n within kMaxIntervals.
  if (n < 0 || n > kMaxIntervals - 1)
    return E_FAIL;
  if (!Reset())
    return E_OUTOFMEMORY;
  // n interior points make n + 1 intervals; e.g. n = 2 inserts indices 3 and 4, at 1/3 and 2/3.
  m_n = n + 1;
  int at = m_first;
  for (int k = 3; k <= n + 2; ++k)
  {
    at = InsertAfter(at, k);
    if (!at)
    {
      Reset();
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT RKMPolyGenericSubdivision::Split(int node, int &newNode)
{
  newNode = 0;
  // The last node has no gap after it to split.
  if (!IsListed(node) || !m_nodes[node].next)
    return E_FAIL;
  // Only a gap whose ends are neighbours among the halving nodes has a middle; otherwise this
  // gives 0 and nothing is inserted.
  const std::int64_t middle = ComputeMiddleIndex(m_nodes[node].index, m_nodes[m_nodes[node].next].index, m_n);
  if (middle == 0)
    return E_FAIL;
  newNode = InsertAfter(node, static_cast<int>(middle));
  return newNode ? S_OK : E_OUTOFMEMORY;
}

int RKMPolyGenericSubdivision::GetNextIndex(int node) const { return IsListed(node) ? m_nodes[node].next : 0; }

int RKMPolyGenericSubdivision::GetPrevIndex(int node) const { return IsListed(node) ? m_nodes[node].prev : 0; }

double RKMPolyGenericSubdivision::GetParam(int node) const
{
  return IsListed(node) ? ComputeParam(m_nodes[node].index, m_n) : -1.0;
}

int RKMPolyGenericSubdivision::GetIndex(int node) const { return IsListed(node) ? m_nodes[node].index : 0; }

HRESULT RKMPolyGenericSubdivision::GetParams(RKMRawColldouble &params) const
{
  // Values are appended after whatever params holds; on failure the ones appended so far stay.
  for (int node = m_first; node; node = m_nodes[node].next)
    if (!params.Append(ComputeParam(m_nodes[node].index, m_n)))
      return E_OUTOFMEMORY;
  return S_OK;
}

double RKMPolyGenericSubdivision::ComputeParam(std::int64_t index, std::int64_t n)
{
  // Non-positive indices and the unused range n + 2 … 2n give −1.
  if (index < 1 || n < 1)
    return -1.0;
  if (index == 1)
    return 0.0;
  if (index == 2)
    return 1.0;
  if (index <= n + 1)
    return static_cast<double>(index - 2) / static_cast<double>(n);
  if (index <= 2 * n)
    return -1.0;
  const std::int64_t h = (index - n - 1) / n;
  // For n = 2, index 5 is h = 1 of interval 0, at 0.25, and index 6 is the same node of interval
  // 1, at 0.75.
  return NodeValue(h, Level(h), (index - n - 1) % n, n);
}

std::int64_t RKMPolyGenericSubdivision::ComputeMiddleIndex(std::int64_t a, std::int64_t b, std::int64_t n)
{
  // A gap cannot start at the end point 2 or end at the start point 1.
  if (n < 1 || a < 1 || b < 1 || a == 2 || b == 1 || a > kMaxIndex || b > kMaxIndex)
    return 0;
  // Local codes: 1 the interval's start, 2 its end, c ≥ 3 the halving node c − 2.
  std::int64_t ca = a, cb = b, interval = 0;
  if (n > 1)
  {
    std::int64_t ia, ib;
    // A uniform index is an interval start on the left (1 starts interval 0, k ≥ 3 starts interval
    // k − 2) and an interval end on the right (2 ends interval n − 1, k ≥ 3 ends interval k − 3).
    if (a > n + 1)
      ca = (a - n - 1) / n + 2, ia = (a - n - 1) % n;
    else
      ca = 1, ia = a == 1 ? 0 : a - 2;
    if (b > n + 1)
      cb = (b - n - 1) / n + 2, ib = (b - n - 1) % n;
    else
      cb = 2, ib = b == 2 ? n - 1 : b - 3;
    // Both ends must lie in the same interval.
    if (ia != ib)
      return 0;
    interval = ia;
  }
  std::int64_t m = 0;
  // Start to end gives the root, start to a node gives its left child, and a node to the end gives
  // its right child.
  if (ca == 1 && cb == 2)
    m = 1;
  else if (ca == 1 && cb >= 3)
    m = 2 * (cb - 2);
  else if (ca >= 3 && cb == 2)
    m = 2 * (ca - 2) + 1;
  else if (ca >= 3 && cb >= 3)
  {
    // Both below 2^31, so the walks stay below 2^33.
    const std::int64_t ha = ca - 2, hb = cb - 2;
    std::int64_t x;
    // When ha ≥ hb, ha must be reached from hb's left child by right steps, and the middle is ha's
    // right child. Otherwise hb must be reached from ha's right child by left steps, and the
    // middle is hb's left child. Example: ha = 2 (1/4), hb = 1 (1/2) gives x = 2 and m = 5 (3/8).
    if (ha >= hb)
    {
      for (x = 2 * hb; x < ha; x = 2 * x + 1)
      {
      }
      if (x != ha)
        return 0;
      m = 2 * ha + 1;
    }
    else
    {
      for (x = 2 * ha + 1; x < hb; x = 2 * x)
      {
      }
      if (x != hb)
        return 0;
      m = 2 * hb;
    }
  }
  else
    return 0;
  if (m + 1 > kMaxIndex)
    return 0;
  // Example: n = 2, a = 1 and b = 3 (0 and 0.5, both in interval 0) give m = 1 and index 2·2 + 1 +
  // 0 = 5, at 0.25.
  const std::int64_t index = (m + 1) * n + 1 + interval;
  return index > kMaxIndex ? 0 : index;
}

HRESULT RKMPolyGenericSubdivision::GetCompactData(unsigned char *&bytes, unsigned int &size) const
{
  bytes = nullptr;
  size = 0;
  // The stream can only describe a list that runs from index 1 to index 2.
  if (!m_first || m_nodes[m_first].index != 1 || m_nodes[m_last].index != 2)
    return E_FAIL;
  const std::int64_t n = m_n;
  RKMPolyCompactFieldWriter writer;
  HRESULT hr = S_OK;
  // Example: n = 1 and the list 0, 0.5, 1 (indices 1, 3, 2) give the bits 0, then 1 (middle 3
  // pushed), 0 (index 3 met) and 0 (index 2 met).
  for (std::int64_t i = 1; i < n && hr == S_OK; ++i)
    hr = writer.WriteBit(1);
  if (hr == S_OK)
    hr = writer.WriteBit(0);

  // The reference list after its current index: the middles split in (last one first), then the
  // uniform points not yet passed, then index 2.
  std::vector<std::int64_t> pending;
  std::int64_t uniform = 3;
  std::int64_t reference = 1;
  int node = m_first;
  while (hr == S_OK && m_nodes[node].next)
  {
    const int next = m_nodes[node].next;
    const std::int64_t written = m_nodes[next].index;
    // The expected next node is the innermost pending middle, else the next uniform point, else
    // the end.
    const std::int64_t successor = !pending.empty() ? pending.back() : uniform <= n + 1 ? uniform : 2;
    // A 0 means the next node is the expected one, which then becomes the reference.
    if (written == successor)
    {
      hr = writer.WriteBit(0);
      if (!pending.empty())
        pending.pop_back();
      else if (uniform <= n + 1)
        ++uniform;
      reference = successor;
      node = next;
      continue;
    }
    // A list that splits did not make: stop rather than refine the reference without end.
    const Place w = PlaceOf(written, n);
    if (w.interval < 0 || !(PlaceOf(reference, n) < w) || !(w < PlaceOf(successor, n)))
      return E_FAIL;
    // The gap from reference to successor was split. Its middle becomes the new successor, a 1 is
    // written, and the same node is tested again against the narrower gap.
    const std::int64_t middle = ComputeMiddleIndex(reference, successor, n);
    if (middle == 0)
      return E_FAIL;
    try
    {
      pending.push_back(middle);
    }
    catch (...)
    {
      return E_OUTOFMEMORY;
    }
    hr = writer.WriteBit(1);
  }
  if (FAILED(hr))
    return hr;
  // The walk must end at index 2 with every pending middle met.
  if (reference != 2 || !pending.empty())
    return E_FAIL;
  return writer.GetCompactBuffer(bytes, size);
}

HRESULT RKMPolyGenericSubdivision::SetFromCompactData(const unsigned char *bytes, unsigned int size)
{
  // Every failure below ends in Reset, so a bad stream never leaves a partial list.
  if (!Reset())
    return E_OUTOFMEMORY;
  RKMPolyCompactFieldReader reader;
  if (reader.SetFromCompactBuffer(bytes, size) != S_OK)
    return E_FAIL;
  std::int64_t n = 1;
  std::uint64_t consumed = 0;
  unsigned char b = 0;
  for (;;)
  {
    if (reader.ReadBit(b) != S_OK)
      return E_FAIL;
    ++consumed;
    if (!b)
      break;
    if (++n > kMaxIntervals)
      return E_FAIL;
  }
  // Every interval costs at least one more bit.
  if (static_cast<std::uint64_t>(n) > std::uint64_t{size} * 8 - consumed)
    return E_FAIL;
  // n intervals come from n − 1 uniform points.
  HRESULT hr = SplitUniform(static_cast<int>(n - 1));
  // A 1 splits the gap after node and stays on node, so the next bit concerns the new, narrower
  // gap; a 0 moves on. The walk stops at the last node, so trailing bits are not read.
  for (int node = m_first; hr == S_OK && m_nodes[node].next;)
  {
    hr = reader.ReadBit(b);
    if (hr != S_OK)
      break;
    int added = 0;
    if (b)
      hr = Split(node, added);
    else
      node = m_nodes[node].next;
  }
  if (FAILED(hr))
  {
    Reset();
    // Failures other than memory are reported as E_FAIL.
    return hr == E_OUTOFMEMORY ? hr : E_FAIL;
  }
  return S_OK;
}

HRESULT RKMPolyGenericSubdivision::ComputeFromCompactData(const unsigned char *bytes, unsigned int size,
                                                          RKMRawColldouble &params)
{
  const int before = params.Size();
  bool memory = true;
  // memory records whether the last Append succeeded, which tells a memory failure from a
  // malformed stream.
  const HRESULT hr = Decode(bytes, size, [&](double v) { return (memory = params.Append(v) != 0); });
  if (FAILED(hr))
  {
    // Everything appended by this call is removed again, keeping params' earlier content.
    while (params.Size() > before)
      params.RemovePosition(params.Size());
    return memory ? hr : E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT RKMPolyGenericSubdivision::ComputeFromCompactData(const unsigned char *bytes, unsigned int size,
                                                          double *params, unsigned int count)
{
  // The array must be exactly as long as the list the stream describes. More values stop the
  // decode and fewer fail the count check, both with E_FAIL and with params partly written.
  if (!params || count == 0)
    return E_FAIL;
  unsigned int written = 0;
  const HRESULT hr = Decode(bytes, size, [&](double v) {
    if (written == count)
      return false;
    params[written++] = v;
    return true;
  });
  return FAILED(hr) || written != count ? E_FAIL : S_OK;
}
