#pragma once
// VantraScript as an Active Scripting engine: the host hands it script text and named items
// (IActiveScript, IActiveScriptParse); it compiles the text with our compiler and runs it on
// our machine, reaching the host's objects through IDispatch.
#include <windows.h>
#include <activscp.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BlockCompiler.h"
#include "CScriptError.h"
#include "CEmbeddedHost.h"
#include "VantraScriptClass.h"

namespace vantra {

class CScriptEngine final : public IActiveScript, public IActiveScriptParse, private IItemSource {
 public:
  CScriptEngine();
  CScriptEngine(const CScriptEngine&) = delete;
  CScriptEngine& operator=(const CScriptEngine&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IActiveScript
  HRESULT STDMETHODCALLTYPE SetScriptSite(IActiveScriptSite* site) override;
  HRESULT STDMETHODCALLTYPE GetScriptSite(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE SetScriptState(SCRIPTSTATE state) override;
  HRESULT STDMETHODCALLTYPE GetScriptState(SCRIPTSTATE* state) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE AddNamedItem(LPCOLESTR name, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE AddTypeLib(REFGUID lib, DWORD major, DWORD minor, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetScriptDispatch(LPCOLESTR itemName, IDispatch** out) override;
  HRESULT STDMETHODCALLTYPE GetCurrentScriptThreadID(SCRIPTTHREADID* id) override;
  HRESULT STDMETHODCALLTYPE GetScriptThreadID(DWORD win32Id, SCRIPTTHREADID* id) override;
  HRESULT STDMETHODCALLTYPE GetScriptThreadState(SCRIPTTHREADID id, SCRIPTTHREADSTATE* state) override;
  HRESULT STDMETHODCALLTYPE InterruptScriptThread(SCRIPTTHREADID id, const EXCEPINFO* info, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Clone(IActiveScript** out) override;
  // IActiveScriptParse
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE AddScriptlet(LPCOLESTR defaultName, LPCOLESTR code, LPCOLESTR itemName,
                                         LPCOLESTR subItemName, LPCOLESTR eventName, LPCOLESTR delimiter,
                                         DWORDLONG context, ULONG startLine, DWORD flags, BSTR* name,
                                         EXCEPINFO* info) override;
  HRESULT STDMETHODCALLTYPE ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* contextObject,
                                            LPCOLESTR delimiter, DWORDLONG context, ULONG startLine, DWORD flags,
                                            VARIANT* result, EXCEPINFO* info) override;

  // For the script dispatch: names of the script's global functions and variables as DISPIDs.
  HRESULT NameId(const std::u16string& name, DISPID* id);
  HRESULT InvokeId(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info);

 private:
  ~CScriptEngine();
  // One compiled program and its machine. Blocks parsed after a program ran form a new one.
  struct Run {
    std::unique_ptr<CEmbeddedHost> host;
    std::unique_ptr<CVm> vm;
    size_t firstBlock = 0;
  };
  struct Item {
    std::u16string name;
    DWORD flags = 0;
    IDispatch* dispatch = nullptr;  // from the site, at first use
  };

  IDispatch* ItemDispatch(const std::u16string& name) override;
  // Compiles and runs the blocks not run yet; reports failures to the site.
  HRESULT RunPending();
  void ReportCompileError(const CompileFailure& failure, size_t firstBlock);
  void ReportRuntimeError(CVm& vm, size_t firstBlock);
  void Report(ScriptErrorInfo info);
  // The block whose path this is (from firstBlock on), or -1.
  long BlockOf(const std::wstring& file, size_t firstBlock) const;
  void ChangeState(SCRIPTSTATE state);
  void DropRuns();
  // Drops what ran, the blocks, the items and the site (Close, or back to uninitialised).
  void ForgetAll(SCRIPTSTATE state);
  void ReleaseItems();

  LONG refs_ = 1;
  SCRIPTSTATE state_ = SCRIPTSTATE_UNINITIALIZED;
  IActiveScriptSite* site_ = nullptr;
  std::vector<Item> items_;
  std::vector<ScriptBlock> blocks_;
  size_t ranBlocks_ = 0;
  std::vector<Run> runs_;
  std::vector<std::u16string> dispNames_;  // DISPID - 1
  DWORD baseThread_ = 0;
  volatile LONG inScript_ = 0;
  std::mutex runsLock_;  // InterruptScriptThread comes from other threads
  bool interrupted_ = false;
};

}  // namespace vantra
