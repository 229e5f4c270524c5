#pragma once

#include "RKMExport.h"
#include "RKMHTable_K_D.h"
#include "RKMIntegerSets.h"

/// Integer sets keyed by a caller's word. A set's handle is its entry in the key table: it dies when the
/// table grows (adding a set may grow it) and when any set is removed; take it again with Find.
class RKM_EXPORT RKMSetOfIntegerSets : public RKMIntegerSets
{
public:
  /// size is a hint for the number of sets; below 32 the key table starts inline.
  explicit RKMSetOfIntegerSets(int size = 0);
  ~RKMSetOfIntegerSets() override;

  /// S_OK and the new empty set's handle; S_FALSE and the handle of the set already under key;
  /// E_OUTOFMEMORY and null.
  HRESULT AddSet(RKMWord key, void *&set);
  /// The handle of the set under key, or null.
  void *Find(RKMWord key) const { return m_table.Find(key); }
  /// Frees the set's buffer and removes the key: S_OK, or S_FALSE when absent.
  HRESULT RemoveSet(RKMWord key);
  void RemoveAllSets();
  int GetNbSets() const { return m_table.Size(); }

  /// Walks the sets in table order, as they stand when it is built.
  class RKM_EXPORT SetIterator
  {
  public:
    explicit SetIterator(const RKMSetOfIntegerSets &sets) : m_it(sets.m_table) {}
    unsigned char End() const { return m_it.End(); }
    SetIterator &operator++()
    {
      ++m_it;
      return *this;
    }
    RKMWord GetKey() const { return m_it.GetKey(); }
    /// The set's handle.
    void *GetSet() const { return m_it.GetHandle(); }

  private:
    RKMHTable_K_D::Iterator m_it;
  };

private:
  bool FindBuffer(void *set, int *&buffer) const override;
  void UpdateBuffer(void *set, int *buffer) override;

  RKMHTable_K_D m_table;
};
