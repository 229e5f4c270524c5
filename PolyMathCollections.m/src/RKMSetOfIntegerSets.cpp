/*
 * Maps keys to int buffers held as the data of hash-table entries. AddSet hands out the entry
 * itself as an opaque set, and FindBuffer and UpdateBuffer then use that set without a lookup.
 * RemoveSet and RemoveAllSets pass each stored buffer to Release before dropping the entries.
 */
#include "RKMSetOfIntegerSets.h"

RKMSetOfIntegerSets::RKMSetOfIntegerSets(int size) : m_table(size) {}

RKMSetOfIntegerSets::~RKMSetOfIntegerSets() = default;

HRESULT RKMSetOfIntegerSets::AddSet(RKMWord key, void *&set)
{
  set = nullptr;
  // An existing key yields its entry and S_FALSE, so its buffer is kept as it is.
  if (RKMWord *present = m_table.Find(key))
  {
    set = present;
    return S_FALSE;
  }
  RKMWord *handle;
  // A new entry holds data 0, which reads back as a null buffer until UpdateBuffer stores one.
  const HRESULT hr = m_table.Insert(key, 0, handle);
  if (FAILED(hr))
    return E_OUTOFMEMORY;
  set = handle;
  return S_OK;
}

HRESULT RKMSetOfIntegerSets::RemoveSet(RKMWord key)
{
  RKMWord *handle = m_table.Find(key);
  if (!handle)
    return S_FALSE;
  int *buffer = reinterpret_cast<int *>(RKMHTable_K_D::GetData(handle));
  Release(buffer);
  m_table.Remove(key);
  return S_OK;
}

void RKMSetOfIntegerSets::RemoveAllSets()
{
  for (RKMHTable_K_D::Iterator it(m_table); !it.End(); ++it)
  {
    int *buffer = reinterpret_cast<int *>(it.GetData());
    Release(buffer);
  }
  m_table.RemoveAll();
}

bool RKMSetOfIntegerSets::FindBuffer(void *set, int *&buffer) const
{
  // A null set, as a failed AddSet leaves it, gives false and leaves buffer untouched.
  if (!set)
    return false;
  buffer = reinterpret_cast<int *>(RKMHTable_K_D::GetData(static_cast<const RKMWord *>(set)));
  return true;
}

void RKMSetOfIntegerSets::UpdateBuffer(void *set, int *buffer)
{
  RKMHTable_K_D::Update(static_cast<RKMWord *>(set), reinterpret_cast<RKMWord>(buffer));
}
