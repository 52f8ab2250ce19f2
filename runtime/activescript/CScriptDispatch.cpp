/*
 * Gives the host an IDispatch over the running script by passing names and calls to the engine's
 * NameId and InvokeId, which hold the DISPID table and the compiled programs. Each dispatch object
 * holds a reference on the engine from construction to destruction, so the engine lives at least
 * as long as any dispatch it handed out.
 */
#include "CScriptDispatch.h"

#include <new>
#include <string>

#include "CScriptEngine.h"
#include "TComObject.h"

namespace vantra {
namespace {

class CScriptDispatch final : public TComObject<IDispatch> {
 public:
  explicit CScriptDispatch(CScriptEngine* engine) : engine_(engine) { engine_->AddRef(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  // Only the first name can resolve; each name that does not resolve gets DISPID_UNKNOWN, and the
  // call then fails with DISP_E_UNKNOWNNAME.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      // Only the first name is a member; the rest would name arguments, which scripts do not have.
      if (i > 0 || !names[i] || FAILED(engine_->NameId(reinterpret_cast<const char16_t*>(names[i]), &ids[i]))) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
      }
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT* badArg) override {
    // No argument position is ever blamed: conversion and call failures come back as the engine's
    // HRESULT, and script errors also reach the site through the engine.
    if (badArg) *badArg = 0;
    return engine_->InvokeId(id, flags, params, result, info);
  }

 private:
  ~CScriptDispatch() override { engine_->Release(); }
  bool Answers(REFIID iid) const override { return iid == IID_IDispatch; }
  CScriptEngine* engine_;
};

}  // namespace

// The new object starts with the single reference the caller owns; null means allocation failed.
IDispatch* NewScriptDispatch(CScriptEngine* engine) { return new (std::nothrow) CScriptDispatch(engine); }

}  // namespace vantra
