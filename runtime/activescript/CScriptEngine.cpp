/*
 * Runs the Active Scripting engine's life cycle: the host sets a site, adds named items and parses
 * blocks, and starting or connecting compiles the blocks not yet run into one program and runs it
 * on a fresh machine. Each such program stays in runs_ as a Run, so later blocks form newer
 * programs beside older ones, and the script dispatch resolves names against all of them. Compile
 * and runtime failures become ScriptErrorInfo placed in the host's line numbering and go to the
 * site. runsLock_ guards runs_ and interrupted_ against InterruptScriptThread.
 */
#include "CScriptEngine.h"

#include "CForeignDispatch.h"
#include "CScriptDispatch.h"
#include "ModuleLife.h"
#include "VariantBridge.h"

namespace vantra {
namespace {

constexpr HRESULT kReported = static_cast<HRESULT>(0x80020101);  // SCRIPT_E_REPORTED

// Relies on wchar_t being 16 bits on Windows, so the UTF-16 units carry over unchanged; the copy
// stops at the first null unit.
std::wstring Wide(const std::u16string& s) { return std::wstring(reinterpret_cast<const wchar_t*>(s.c_str())); }

// The text of line `line` (1-based) of a block.
std::wstring LineOf(const std::wstring& text, ULONG line) {
  size_t start = 0;
  for (ULONG n = 1; n < line; ++n) {
    start = text.find(L'\n', start);
    if (start == std::wstring::npos) return std::wstring();
    ++start;
  }
  size_t end = text.find(L'\n', start);
  std::wstring result = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  if (!result.empty() && result.back() == L'\r') result.pop_back();
  return result;
}

// Methods, lambdas and chunks are not reachable by name from the host; only the remaining
// functions count as script globals.
bool TopLevelFunction(const FunctionInfo& fn) { return !(fn.flags & (FF_METHOD | FF_LAMBDA | FF_CHUNK)); }

}  // namespace

// The module count keeps the DLL loaded while any engine lives and is balanced in the destructor.
CScriptEngine::CScriptEngine() : baseThread_(GetCurrentThreadId()) { ModuleAddRef(); }

CScriptEngine::~CScriptEngine() {
  // Runs are dropped first, while the items and the site are still held.
  DropRuns();
  ReleaseItems();
  if (site_) site_->Release();
  ModuleRelease();
}

HRESULT CScriptEngine::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown maps to the IActiveScript base, so both interfaces give the same identity pointer.
  if (iid == IID_IUnknown || iid == IID_IActiveScript) *out = static_cast<IActiveScript*>(this);
  else if (iid == IID_IActiveScriptParse) *out = static_cast<IActiveScriptParse*>(this);
  else *out = nullptr;
  if (!*out) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CScriptEngine::AddRef() { return InterlockedIncrement(&refs_); }

// refs_ starts at 1, so whoever created the engine owns the first reference.
ULONG CScriptEngine::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

void CScriptEngine::ChangeState(SCRIPTSTATE state) {
  // A request for the current state does not notify the site again.
  if (state_ == state) return;
  state_ = state;
  if (site_) site_->OnStateChange(state);
}

void CScriptEngine::DropRuns() {
  std::vector<Run> dropped;
  {
    std::lock_guard<std::mutex> hold(runsLock_);
    // Swapping empties runs_ at once, so an interrupt arriving now finds no machine being torn
    // down.
    dropped.swap(runs_);
    // An interrupt ends what ran; a reset engine runs its blocks again.
    interrupted_ = false;
  }
  // The machines release their host objects as they go: outside the lock.
  dropped.clear();
}

void CScriptEngine::ReleaseItems() {
  // Each cached dispatch holds the reference QueryInterface gave it in ItemDispatch, released once
  // here.
  for (Item& item : items_)
    if (item.dispatch) item.dispatch->Release();
  items_.clear();
}

HRESULT CScriptEngine::SetScriptSite(IActiveScriptSite* site) {
  if (!site) return E_POINTER;
  // Only one site per engine; a second call fails until ForgetAll has released the first.
  if (site_) return E_UNEXPECTED;
  site_ = site;
  site_->AddRef();
  baseThread_ = GetCurrentThreadId();
  // The state is set directly, so the site is not sent OnStateChange for this step.
  if (state_ == SCRIPTSTATE_UNINITIALIZED) state_ = SCRIPTSTATE_INITIALIZED;
  return S_OK;
}

HRESULT CScriptEngine::GetScriptSite(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // With no site the result is S_FALSE and a null pointer, not an error.
  if (!site_) return S_FALSE;
  return site_->QueryInterface(iid, out);
}

HRESULT CScriptEngine::InitNew() {
  if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
  if (state_ == SCRIPTSTATE_UNINITIALIZED) state_ = SCRIPTSTATE_INITIALIZED;
  return S_OK;
}

HRESULT CScriptEngine::SetScriptState(SCRIPTSTATE state) {
  if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
  switch (state) {
    case SCRIPTSTATE_STARTED: case SCRIPTSTATE_CONNECTED: {
      // Running needs a site, because enter and leave notices and errors go through it.
      if (!site_) return E_UNEXPECTED;
      ChangeState(state);
      HRESULT hr = RunPending();
      // kReported means the failure already reached the site, so the state change itself still
      // counts as success.
      return hr == kReported ? S_OK : hr;
    }
    case SCRIPTSTATE_DISCONNECTED:
      // Disconnecting is allowed only from a running state.
      if (state_ != SCRIPTSTATE_CONNECTED && state_ != SCRIPTSTATE_STARTED) return E_UNEXPECTED;
      ChangeState(state);
      return S_OK;
    case SCRIPTSTATE_INITIALIZED:
      // Back to the parsed blocks: what ran is forgotten, the blocks run again on the next start.
      DropRuns();
      // Resetting ranBlocks_ makes the next start compile every block again; DISPIDs are cleared
      // because they named globals of the dropped programs.
      ranBlocks_ = 0;
      dispNames_.clear();
      ChangeState(state);
      return S_OK;
    case SCRIPTSTATE_UNINITIALIZED:
      ForgetAll(state);
      return S_OK;
    default: return E_INVALIDARG;
  }
}

HRESULT CScriptEngine::GetScriptState(SCRIPTSTATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  return S_OK;
}

void CScriptEngine::ForgetAll(SCRIPTSTATE state) {
  DropRuns();
  ReleaseItems();
  blocks_.clear();
  ranBlocks_ = 0;
  dispNames_.clear();
  // The state changes before the site is released, so the site still hears of it.
  ChangeState(state);
  if (site_) {
    site_->Release();
    site_ = nullptr;
  }
}

HRESULT CScriptEngine::Close() {
  ForgetAll(SCRIPTSTATE_CLOSED);
  return S_OK;
}

HRESULT CScriptEngine::AddNamedItem(LPCOLESTR name, DWORD flags) {
  if (!name || !*name) return E_INVALIDARG;
  if (state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
  std::u16string key(reinterpret_cast<const char16_t*>(name));
  // A repeated name only updates its flags and keeps any dispatch already fetched; items reach the
  // compiler only at the next RunPending.
  for (Item& item : items_)
    if (item.name == key) {
      item.flags = flags;
      return S_OK;
    }
  Item item;
  item.name = key;
  item.flags = flags;
  items_.push_back(item);
  return S_OK;
}

HRESULT CScriptEngine::AddTypeLib(REFGUID, DWORD, DWORD, DWORD) { return E_NOTIMPL; }

HRESULT CScriptEngine::GetScriptDispatch(LPCOLESTR, IDispatch** out) {
  if (!out) return E_POINTER;
  if (state_ == SCRIPTSTATE_CLOSED || state_ == SCRIPTSTATE_UNINITIALIZED) {
    *out = nullptr;
    return E_UNEXPECTED;
  }
  *out = NewScriptDispatch(this);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CScriptEngine::GetCurrentScriptThreadID(SCRIPTTHREADID* id) {
  if (!id) return E_POINTER;
  *id = GetCurrentThreadId();
  return S_OK;
}

HRESULT CScriptEngine::GetScriptThreadID(DWORD win32Id, SCRIPTTHREADID* id) {
  if (!id) return E_POINTER;
  *id = win32Id;
  return S_OK;
}

HRESULT CScriptEngine::GetScriptThreadState(SCRIPTTHREADID, SCRIPTTHREADSTATE* state) {
  if (!state) return E_POINTER;
  *state = inScript_ ? SCRIPTTHREADSTATE_RUNNING : SCRIPTTHREADSTATE_NOTINSCRIPT;
  return S_OK;
}

HRESULT CScriptEngine::InterruptScriptThread(SCRIPTTHREADID, const EXCEPINFO*, DWORD) {
  // Any thread may ask: the machines see the request at their next safe point.
  std::lock_guard<std::mutex> hold(runsLock_);
  // The flag also makes the next RunPending start its machine interrupted, until DropRuns clears
  // it.
  interrupted_ = true;
  for (Run& run : runs_) run.vm->Interrupt();
  return S_OK;
}

HRESULT CScriptEngine::Clone(IActiveScript** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT CScriptEngine::AddScriptlet(LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, LPCOLESTR, DWORDLONG,
                                    ULONG, DWORD, BSTR* name, EXCEPINFO*) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}

HRESULT CScriptEngine::ParseScriptText(LPCOLESTR code, LPCOLESTR, IUnknown*, LPCOLESTR, DWORDLONG context,
                                       ULONG startLine, DWORD flags, VARIANT* result, EXCEPINFO* info) {
  if (result) VariantInit(result);
  if (info) *info = EXCEPINFO();
  if (state_ == SCRIPTSTATE_UNINITIALIZED || state_ == SCRIPTSTATE_CLOSED) return E_UNEXPECTED;
  // An expression's value has no place in a program of statements.
  if (flags & SCRIPTTEXT_ISEXPRESSION) return E_NOTIMPL;
  ScriptBlock block;
  // A null code pointer is taken as an empty block.
  block.text = code ? code : L"";
  // The path lets BlockOf find this block again from a file name the compiler or a stack trace
  // reports.
  block.path = BlockPath(block.text, unsigned(blocks_.size()));
  block.context = context;
  block.startLine = startLine;
  blocks_.push_back(std::move(block));
  // Outside a running state the block waits for the next start.
  if (state_ != SCRIPTSTATE_STARTED && state_ != SCRIPTSTATE_CONNECTED) return S_OK;
  return RunPending();
}

IDispatch* CScriptEngine::ItemDispatch(const std::u16string& name) {
  for (Item& item : items_) {
    if (item.name != name) continue;
    // The item's dispatch is fetched from the site only once; a failed fetch leaves it null, so
    // the next call asks again.
    if (!item.dispatch && site_) {
      IUnknown* unknown = nullptr;
      if (SUCCEEDED(site_->GetItemInfo(reinterpret_cast<LPCOLESTR>(name.c_str()), SCRIPTINFO_IUNKNOWN, &unknown,
                                       nullptr)) && unknown) {
        unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&item.dispatch));
        unknown->Release();
      }
    }
    // Each non-null result carries a reference the caller must release.
    if (item.dispatch) item.dispatch->AddRef();
    return item.dispatch;
  }
  return nullptr;
}

long CScriptEngine::BlockOf(const std::wstring& file, size_t firstBlock) const {
  for (size_t i = firstBlock; i < blocks_.size(); ++i)
    if (lstrcmpiW(blocks_[i].path.c_str(), file.c_str()) == 0) return long(i);
  return -1;
}

void CScriptEngine::Report(ScriptErrorInfo info) {
  // Without a site, or if the error object cannot be allocated, the error is dropped.
  if (!site_) return;
  IActiveScriptError* error = NewScriptError(info);
  if (!error) return;
  site_->OnScriptError(error);
  error->Release();
}

// Where a failure lies in a block, it is placed at the host's line; in a file the block
// included, at the block's first line with the file and line in the message.
void CScriptEngine::ReportCompileError(const CompileFailure& failure, size_t firstBlock) {
  ScriptErrorInfo info;
  info.source = L"VantraScript compile error";
  info.description = failure.message;
  long block = BlockOf(failure.file, firstBlock);
  // A failure in no known block is placed at the program's first block.
  const ScriptBlock& where = blocks_[block >= 0 ? size_t(block) : firstBlock];
  info.context = where.context;
  if (block >= 0) {
    info.line = where.startLine + (failure.line ? failure.line - 1 : 0);
    info.lineText = LineOf(where.text, failure.line);
  } else {
    info.line = where.startLine;
    if (!failure.file.empty())
      info.description += L" (" + failure.file + L"(" + std::to_wstring(failure.line) + L"))";
  }
  Report(info);
}

void CScriptEngine::ReportRuntimeError(CVm& vm, size_t firstBlock) {
  ScriptErrorInfo info;
  info.source = L"VantraScript runtime error";
  std::u16string message;
  vm.AppendText(vm.Exception(), &message);
  info.description = Wide(message);
  // The innermost call that stands in one of the host's blocks gives the position.
  const std::vector<TraceLine>& trace = vm.ExceptionTrace();
  // With no frame inside a host block, the position falls back to the program's first block.
  const ScriptBlock* where = &blocks_[firstBlock];
  bool placed = false;
  for (const TraceLine& t : trace) {
    long block = BlockOf(Wide(t.file), firstBlock);
    if (block < 0) continue;
    where = &blocks_[size_t(block)];
    info.line = where->startLine + (t.line ? t.line - 1 : 0);
    info.lineText = LineOf(where->text, t.line);
    placed = true;
    break;
  }
  if (!placed) info.line = where->startLine;
  // When the innermost frame lies outside the host's blocks, its file and line are added to the
  // message.
  if (!trace.empty() && BlockOf(Wide(trace.front().file), firstBlock) < 0 && !trace.front().file.empty())
    info.description += L" (" + Wide(trace.front().file) + L"(" + std::to_wstring(trace.front().line) + L"))";
  info.context = where->context;
  Report(info);
}

HRESULT CScriptEngine::RunPending() {
  if (ranBlocks_ >= blocks_.size()) return S_OK;
  size_t first = ranBlocks_;
  // ranBlocks_ moves ahead before compiling, so a group that fails is not tried again on the next
  // start; with 3 blocks run and 2 new, first is 3 and blocks 3 and 4 compile together.
  ranBlocks_ = blocks_.size();
  std::vector<ScriptBlock> pending(blocks_.begin() + long(first), blocks_.end());
  std::vector<std::wstring> names;
  for (const Item& item : items_) names.push_back(Wide(item.name));
  std::vector<uint8_t> bytes;
  CompileFailure failure;
  HRESULT hr = CompileBlocks(pending, names, &bytes, &failure);
  if (FAILED(hr)) {
    ReportCompileError(failure, first);
    return kReported;
  }
  Program program;
  std::string loadError;
  if (!LoadProgram(bytes.data(), bytes.size(), &program, &loadError)) {
    CompileFailure bad;
    // The loader's narrow message is widened so it can go out as a compile error.
    bad.message = Wide(Widen(loadError.c_str()));
    ReportCompileError(bad, first);
    return kReported;
  }
  // The host's text runs as a script; a `main` in it is an ordinary function.
  program.mainFunction = kNoIndex;
  Run run;
  run.firstBlock = first;
  // The host is given this engine as the source of named items.
  run.host.reset(new CEmbeddedHost(this));
  run.vm.reset(new CVm(run.host.get()));
  CVm* vm = run.vm.get();
  CEmbeddedHost* host = run.host.get();
  {
    // The Run is added before it starts, so an interrupt during Run reaches this machine.
    std::lock_guard<std::mutex> hold(runsLock_);
    if (interrupted_) vm->Interrupt();
    runs_.push_back(std::move(run));
  }
  // The counter nests with InvokeId calls, so thread state reads as running until the outermost
  // entry leaves.
  InterlockedIncrement(&inScript_);
  if (site_) site_->OnEnterScript();
  vm->Load(std::move(program));
  vm->Run(std::vector<std::u16string>());
  // The host's output is flushed before the site hears that script has left.
  host->Flush();
  if (site_) site_->OnLeaveScript();
  InterlockedDecrement(&inScript_);
  // After an uncaught error the Run stays in runs_, so its globals can still be reached through
  // the dispatch.
  if (!vm->UncaughtReport().empty()) {
    ReportRuntimeError(*vm, first);
    return kReported;
  }
  return S_OK;
}

HRESULT CScriptEngine::NameId(const std::u16string& name, DISPID* id) {
  bool known = false;
  for (const Run& run : runs_) {
    const Program& prog = run.vm->Prog();
    // A name is known if any program has it as a global or as a top-level function.
    known = known || run.vm->GlobalIndex(name) != kNoIndex;
    for (const FunctionInfo& fn : prog.functions) known = known || (TopLevelFunction(fn) && fn.displayName == name);
  }
  if (!known) return DISP_E_UNKNOWNNAME;
  // DISPIDs are 1-based indexes into dispNames_ and stay stable until a reset; the first new name
  // gets 1, the next 2.
  for (size_t i = 0; i < dispNames_.size(); ++i)
    if (dispNames_[i] == name) {
      *id = DISPID(i + 1);
      return S_OK;
    }
  dispNames_.push_back(name);
  *id = DISPID(dispNames_.size());
  return S_OK;
}

HRESULT CScriptEngine::InvokeId(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info) {
  // Zero and negative ids, DISPID_VALUE included, are refused.
  if (id < 1 || size_t(id) > dispNames_.size()) return DISP_E_MEMBERNOTFOUND;
  const std::u16string& name = dispNames_[size_t(id) - 1];
  unsigned argc = params ? params->cArgs : 0;
  // The newest program that knows the name answers.
  for (size_t r = runs_.size(); r-- > 0;) {
    CVm& vm = *runs_[r].vm;
    Value target;
    uint32_t global = vm.GlobalIndex(name);
    if (global != kNoIndex) {
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // A put takes the new value from rgvarg[0].
        if (argc < 1) return DISP_E_BADPARAMCOUNT;
        Value v;
        if (FromVariant(vm, params->rgvarg[0], &v) != ST_OK) return DISP_E_TYPEMISMATCH;
        vm.SetGlobal(global, v);
        return S_OK;
      }
      target = vm.Global(global);
      // A global read without the method flag, or one that is not a function, answers as a
      // property get; a function global called as a method falls through to the call below.
      if (!(flags & DISPATCH_METHOD) || target.kind != VK_FUNCTION) {
        // The host may ask for no result, and the read then just succeeds.
        if (!result) return S_OK;
        return ToVariant(vm, target, result) == ST_OK ? S_OK : DISP_E_TYPEMISMATCH;
      }
    } else {
      const Program& prog = vm.Prog();
      for (size_t f = 0; f < prog.functions.size() && target.IsNull(); ++f)
        if (TopLevelFunction(prog.functions[f]) && prog.functions[f].displayName == name)
          target = vm.FunctionValue(uint32_t(f));
      if (target.IsNull()) continue;
      // A top-level function can only be called, not read or set.
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    }
    // A call: the arguments come last first.
    std::vector<Value> args(argc);
    // tempRoots keeps the target and converted arguments reachable for the machine while
    // converting and calling; resizing to rooted - 1 pops them all, target included.
    vm.tempRoots.push_back(target);
    size_t rooted = vm.tempRoots.size();
    for (unsigned i = 0; i < argc; ++i) {
      // With argc 2, args[0] is taken from rgvarg[1] and args[1] from rgvarg[0].
      if (FromVariant(vm, params->rgvarg[argc - 1 - i], &args[i]) != ST_OK) {
        vm.tempRoots.resize(rooted - 1);
        return DISP_E_TYPEMISMATCH;
      }
      vm.tempRoots.push_back(args[i]);
    }
    Value out;
    InterlockedIncrement(&inScript_);
    if (site_) site_->OnEnterScript();
    int st = vm.CallFromHost(target, args.data(), argc, &out);
    runs_[r].host->Flush();
    if (site_) site_->OnLeaveScript();
    InterlockedDecrement(&inScript_);
    vm.tempRoots.resize(rooted - 1);
    if (st != ST_OK) {
      // The error goes to the site and also into EXCEPINFO, whose scode kReported says it was
      // already reported.
      ReportRuntimeError(vm, runs_[r].firstBlock);
      if (info) {
        std::u16string message;
        vm.AppendText(vm.Exception(), &message);
        *info = EXCEPINFO();
        info->bstrSource = SysAllocString(L"VantraScript runtime error");
        info->bstrDescription = SysAllocString(Wide(message).c_str());
        info->scode = kReported;
      }
      return DISP_E_EXCEPTION;
    }
    if (result && ToVariant(vm, out, result) != ST_OK) return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace vantra
