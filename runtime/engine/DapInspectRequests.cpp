// The requests that set breakpoints and read or change a stopped program.
#include "DapServer.h"

namespace vantra {

namespace {

// The members a variable and an evaluation result share.
void WriteValueMembers(CJsonOut& out, const DebugVariable& v) {
  // A variablesReference of 0 tells the client there is nothing to expand. The indexed and named
  // counts are sent only when they are nonzero.
  out.Key("type").Str(v.type).Key("variablesReference").Int(v.reference);
  if (v.indexed) out.Key("indexedVariables").Int(int64_t(v.indexed));
  if (v.named) out.Key("namedVariables").Int(int64_t(v.named));
}

}  // namespace

// Guards the requests that read or change program state. An ended program, or one that is running,
// gets a failure response, and the caller must return without answering again.
bool CDapServer::NeedStopped(const DapRequest& r) {
  if (terminated_) {
    Fail(r, u"the program has ended");
    return false;
  }
  if (!session_ || !session_->IsStopped()) {
    Fail(r, u"the program is not stopped");
    return false;
  }
  return true;
}

// The client sends the whole set of breakpoints for one source each time. The answers go back in
// the order they were asked for.
void CDapServer::SetBreakpoints(const DapRequest& r) {
  CJsonIn source = r.args.Obj(L"source");
  std::u16string path = source.Str(L"path");
  std::vector<BreakpointRequest> wanted;
  for (const CJsonIn& b : r.args.Objects(L"breakpoints")) {
    BreakpointRequest w;
    long long line = b.Int(L"line", 0);
    // A line outside 1..0x7FFFFFFE becomes 0 rather than being truncated into uint32_t: both -5
    // and 3000000000 give 0.
    w.line = line > 0 && line < 0x7FFFFFFF ? uint32_t(line) : 0;
    w.condition = b.Str(L"condition");
    w.hitCondition = b.Str(L"hitCondition");
    wanted.push_back(w);
  }
  // The older "lines" array is read only when "breakpoints" is absent, so a request carrying both
  // is not counted twice.
  if (!r.args.Has(L"breakpoints")) {
    for (long long line : r.args.Ints(L"lines")) {
      BreakpointRequest w;
      w.line = line > 0 && line < 0x7FFFFFFF ? uint32_t(line) : 0;
      wanted.push_back(w);
    }
  }
  // A path that is not one of the program's files gets one unverified answer per request, each
  // with a message, so the client still gets back as many entries as it sent.
  int file = session_->FileIndex(path);
  std::vector<BreakpointAnswer> answers;
  if (file >= 0) {
    answers = session_->SetBreakpoints(file, wanted);
  } else {
    for (const BreakpointRequest& w : wanted) {
      BreakpointAnswer a;
      a.line = w.line;
      a.message = u"not a file of this program";
      answers.push_back(a);
    }
  }
  CJsonOut b;
  b.Open().Key("breakpoints").OpenArray();
  for (const BreakpointAnswer& a : answers) {
    b.Open().Key("verified").Bool(a.verified).Key("line").Int(a.line);
    if (a.id) b.Key("id").Int(a.id);
    b.Key("source").Open().Key("path").Str(path).Close();
    if (!a.message.empty()) b.Key("message").Str(a.message);
    b.Close();
  }
  b.CloseArray().Close();
  Respond(r, b.Text());
}

void CDapServer::SetExceptionBreakpoints(const DapRequest& r) {
  bool thrown = false, uncaught = false;
  // "all" counts as "thrown", and unknown filters are ignored. An empty list turns both kinds of
  // stop off.
  for (const std::u16string& f : r.args.Strings(L"filters")) {
    if (f == u"thrown" || f == u"all") thrown = true;
    else if (f == u"uncaught") uncaught = true;
  }
  session_->SetExceptionStops(thrown, uncaught);
  Respond(r);
}

void CDapServer::StackTrace(const DapRequest& r) {
  if (!NeedStopped(r)) return;
  std::vector<DebugStackFrame> frames = inspector_->Frames(session_->StoppedFiber());
  // startFrame and levels page through the frames, and a levels of 0 or less means up to the end.
  // With 10 frames, start 2 and levels 3 give frames 2..4, start 8 and levels 5 give 8..9, and a
  // start of 12 gives none.
  long long start = r.args.Int(L"startFrame", 0), levels = r.args.Int(L"levels", 0);
  if (start < 0) start = 0;
  size_t end = levels > 0 && size_t(start + levels) < frames.size() ? size_t(start + levels) : frames.size();
  CJsonOut b;
  b.Open().Key("stackFrames").OpenArray();
  for (size_t i = size_t(start); i < end; ++i) {
    const DebugStackFrame& f = frames[i];
    // A label frame, which heads another fiber's frames, is sent with column 0, no source and the
    // "label" hint.
    b.Open().Key("id").Int(f.id).Key("name").Str(f.name).Key("line").Int(f.line).Key("column").Int(f.label ? 0 : 1);
    if (f.label) {
      b.Key("presentationHint").Str("label");
    } else {
      // The shown name is the text after the last slash or backslash: "dir\sub/main.vx" gives
      // "main.vx".
      size_t slash = f.path.find_last_of(u"\\/");
      b.Key("source").Open().Key("name").Str(slash == std::u16string::npos ? f.path : f.path.substr(slash + 1));
      b.Key("path").Str(f.path).Close();
    }
    b.Close();
  }
  // totalFrames is the full count, not the page size, so the client knows how many more it can ask
  // for.
  b.CloseArray().Key("totalFrames").Int(int64_t(frames.size())).Close();
  Respond(r, b.Text());
}

void CDapServer::Scopes(const DapRequest& r) {
  if (!NeedStopped(r)) return;
  std::vector<DebugScopeInfo> scopes;
  std::u16string error;
  // A frame id the inspector does not accept is answered with the inspector's own error text.
  if (!inspector_->Scopes(int(r.args.Int(L"frameId", 0)), &scopes, &error)) return Fail(r, error);
  CJsonOut b;
  b.Open().Key("scopes").OpenArray();
  for (const DebugScopeInfo& s : scopes) {
    b.Open().Key("name").Str(s.name).Key("variablesReference").Int(s.reference);
    if (s.count) b.Key("namedVariables").Int(int64_t(s.count));
    b.Key("expensive").Bool(false);
    // The hints are chosen by matching the scope names that the inspector returns.
    if (s.name == u"Locals") b.Key("presentationHint").Str("locals");
    if (s.name == u"Arguments") b.Key("presentationHint").Str("arguments");
    b.Close();
  }
  b.CloseArray().Close();
  Respond(r, b.Text());
}

void CDapServer::Variables(const DapRequest& r) {
  if (!NeedStopped(r)) return;
  std::u16string filterText = r.args.Str(L"filter");
  // Any filter text other than "indexed" or "named", including none, asks for all the children.
  VariableFilter filter = filterText == u"indexed" ? VF_INDEXED : filterText == u"named" ? VF_NAMED : VF_ALL;
  long long start = r.args.Int(L"start", 0), count = r.args.Int(L"count", 0);
  // Negative paging values are clamped to 0 before the cast to size_t, where -1 would wrap to a
  // huge number.
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  std::vector<DebugVariable> vars;
  std::u16string error;
  if (!inspector_->Variables(int(r.args.Int(L"variablesReference", 0)), filter, size_t(start), size_t(count), &vars, &error))
    return Fail(r, error);
  CJsonOut b;
  b.Open().Key("variables").OpenArray();
  for (const DebugVariable& v : vars) {
    b.Open().Key("name").Str(v.name).Key("value").Str(v.value).Key("evaluateName").Str(v.evaluateName);
    WriteValueMembers(b, v);
    b.Close();
  }
  b.CloseArray().Close();
  Respond(r, b.Text());
}

void CDapServer::Evaluate(const DapRequest& r) {
  if (!NeedStopped(r)) return;
  DebugVariable v;
  std::u16string error;
  // The expression is evaluated in the given frame. The result carries the same type and child
  // members as a variable.
  if (!inspector_->Evaluate(r.args.Str(L"expression"), int(r.args.Int(L"frameId", 0)), &v, &error)) return Fail(r, error);
  CJsonOut b;
  b.Open().Key("result").Str(v.value);
  WriteValueMembers(b, v);
  b.Close();
  Respond(r, b.Text());
}

void CDapServer::SetVariable(const DapRequest& r) {
  if (!NeedStopped(r)) return;
  DebugVariable v;
  std::u16string error;
  // The new value text is handed to the inspector as it was sent. The response reports the value
  // as it stands after the change.
  if (!inspector_->SetVariable(int(r.args.Int(L"variablesReference", 0)), r.args.Str(L"name"), r.args.Str(L"value"), &v, &error))
    return Fail(r, error);
  CJsonOut b;
  b.Open().Key("value").Str(v.value);
  WriteValueMembers(b, v);
  b.Close();
  Respond(r, b.Text());
}

}  // namespace vantra
