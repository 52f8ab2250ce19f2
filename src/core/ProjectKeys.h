#pragma once
// The members of a project file: each key is named once, with the JSON type its value holds, so
// that no reader misspells a key or asks a boolean member for a string.
#include <windows.h>
#include "Dovrix.h"
#include "KorrelCore.h"

template <typename T>
struct TProjectKey {
  const wchar_t* name;
};

namespace ProjectKey {
// The top-level object.
constexpr TProjectKey<RStr> kTarget{L"target"};  // the engine: "vrx", "wvrx" or "web"
constexpr TProjectKey<RStr> kArgs{L"args"};
constexpr TProjectKey<RStr> kArgsEmbedded{L"argsEmbedded"};
constexpr TProjectKey<RStr> kStartDir{L"startDir"};
constexpr TProjectKey<RStr> kWebHost{L"webHost"};
constexpr TProjectKey<RStr> kCopyPath{L"copyPath"};
constexpr TProjectKey<bool> kCopyWebPath{L"copyWebPath"};
constexpr TProjectKey<RStr> kIcon{L"icon"};  // the icon file's bytes in base64
constexpr TProjectKey<IJSONArray*> kFiles{L"files"};
// Each entry of "files".
constexpr TProjectKey<RStr> kPath{L"path"};
constexpr TProjectKey<bool> kDefault{L"default"};
}  // namespace ProjectKey

inline HRESULT GetProjectValue(IJSONObject* object, TProjectKey<RStr> key, RStr* value) {
  return object->GetString(key.name, value);
}
inline HRESULT GetProjectValue(IJSONObject* object, TProjectKey<bool> key, bool* value) {
  return object->GetBoolean(key.name, value);
}
template <typename T>
HRESULT FindProjectValue(IJSONObject* object, TProjectKey<T> key, IJSONValue** value) {
  return object->FindMember(key.name, value);
}
template <typename T>
HRESULT SetProjectValue(IJSONObject* object, TProjectKey<T> key, IJSONValue* value) {
  return object->SetMember(key.name, value);
}
template <typename T>
HRESULT RemoveProjectValue(IJSONObject* object, TProjectKey<T> key, IJSONValue** removed) {
  return object->RemoveMember(key.name, removed);
}
