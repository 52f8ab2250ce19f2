#pragma once
#include "TArray.h"

// Sorted pools of small integer IDs; a pool is null until its first allocation.
typedef TArray<unsigned int> ControlIdPool;   // control IDs 1124..32767
typedef TArray<unsigned long long> TimerIdPool;  // timer IDs 1000..9999

constexpr unsigned int kFirstControlId = 1124;
constexpr unsigned int kLastControlId = 0x7FFF;
constexpr unsigned long long kFirstTimerId = 1000;
constexpr unsigned long long kLastTimerId = 9999;

// Takes the lowest free ID, creating the pool on first use; E_FAIL when the range is used up.
HRESULT AllocateIdFromPool(ControlIdPool** pool, unsigned int* id);
HRESULT AllocateIdFromPool(TimerIdPool** pool, unsigned long long* id);
// S_OK when removed, S_FALSE when not in the pool, E_UNEXPECTED when the pool was never created.
HRESULT ReleaseIdToPool(ControlIdPool* pool, unsigned int id);
HRESULT ReleaseIdToPool(TimerIdPool* pool, unsigned long long id);
