/*
 * Implements the read-only string collection. The constructor keeps the name-value pairs and
 * builds the list of distinct names, compared without case, in first-arrival order. Lookup joins
 * every value of one name. Call answers Count and Key from the distinct names, and Item by name,
 * by position or for the whole collection. Any put is refused.
 */
#include "StringCollection.h"

#include <strings.h>

#include "SiteFiles.h"

namespace {
enum : DISPID { kItem = DISPID_VALUE, kCount = 1, kKey = 2 };
const DISPATCH_MEMBER kMembers[] = {{L"Item", kItem}, {L"Count", kCount}, {L"Key", kKey}};
}  // namespace

CStringCollection::CStringCollection(NamedValues values)
    : CDispatchBase(kMembers, sizeof(kMembers) / sizeof(kMembers[0])), values_(std::move(values)) {
  for (const auto& entry : values_) {
    bool seen = false;
    // A name differing only in case, like ID after id, is not added again.
    for (const std::string& key : keys_) seen = seen || strcasecmp(key.c_str(), entry.first.c_str()) == 0;
    if (!seen) keys_.push_back(entry.first);
  }
}

bool CStringCollection::Lookup(const std::wstring& name, std::string* value) const {
  std::string key = WideToUtf8(name);
  bool found = false;
  value->clear();
  for (const auto& entry : values_) {
    if (strcasecmp(entry.first.c_str(), key.c_str()) != 0) continue;
    // Repeated names join in arrival order: pairs a=1 and A=2, asked for a, give "1, 2".
    if (found) *value += ", ";
    *value += entry.second;
    found = true;
  }
  return found;
}

HRESULT CStringCollection::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return Fail(L"this collection is read-only");
  switch (id) {
    case kCount:
      ReturnLong(result, static_cast<long>(keys_.size()));
      return S_OK;
    case kKey: {
      long index = 0;
      if (!args.Integer(0, &index)) return Fail(L"Key needs a number");
      // An index outside 1..Count leaves the result untouched and still succeeds.
      if (index >= 1 && static_cast<size_t>(index) <= keys_.size()) ReturnUtf8(result, keys_[index - 1]);
      return S_OK;
    }
    case kItem: {
      const VARIANT* which = args.At(0);
      if (!which) {  // the collection itself, as a value: all of it, like a query string
        std::string all;
        // With no argument, the pairs are joined as name=value with '&', values as stored.
        for (const auto& entry : values_) all += (all.empty() ? "" : "&") + entry.first + "=" + entry.second;
        ReturnUtf8(result, all);
        return S_OK;
      }
      if (which->vt == VT_I4 || which->vt == VT_I2 || which->vt == VT_R8 || which->vt == VT_UI4 || which->vt == VT_INT) {
        long index = 0;
        args.Integer(0, &index);
        if (index >= 1 && static_cast<size_t>(index) <= keys_.size()) {
          std::string value;
          std::wstring key;
          Utf8ToWide(keys_[index - 1], &key);
          // A position picks a distinct name, so the answer is the join of all of that name's
          // values.
          Lookup(key, &value);
          ReturnUtf8(result, value);
        }
        return S_OK;
      }
      std::wstring name;
      if (!args.String(0, &name)) return Fail(L"an item is named by a text or a number");
      std::string value;
      if (Lookup(name, &value)) ReturnUtf8(result, value);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
