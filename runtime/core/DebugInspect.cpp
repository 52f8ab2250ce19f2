/*
 * Answers a debugger's questions about a stopped machine by handing out small integer ids. Frames
 * numbers every frame of the stopped fiber and of the other live fibers; Scopes and Describe
 * register references to scopes and containers; Variables, Evaluate and SetVariable resolve those
 * ids back through frames_ and refs_. Ids are one-based positions in those vectors, so 0 never
 * names anything. Frames must run before a frame id can resolve, and Reset drops every id at once.
 */
#include "DebugInspect.h"

#include "Vm.h"

namespace vantra {

namespace {

// Marks a FrameSlot that is a fiber's label rather than one of its frames.
constexpr size_t kNoFrame = size_t(-1);
constexpr size_t kShownText = 4096;  // longer strings show their start and their length

// Renders text as a double-quoted literal, escaping quotes, backslashes, newlines, returns and
// tabs. Past kShownText characters it stops and appends the full length, so a 5000-character
// string shows 4096 characters, then "... (5000 characters)".
std::u16string Quote(const std::u16string& text) {
  std::u16string out = u"\"";
  size_t n = text.size() < kShownText ? text.size() : kShownText;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c == '"' || c == '\\') { out += u'\\'; out += c; }
    else if (c == '\n') out += u"\\n";
    else if (c == '\r') out += u"\\r";
    else if (c == '\t') out += u"\\t";
    else out += c;
  }
  out += u"\"";
  if (n < text.size()) out += u"... (" + FormatInt(int64_t(text.size())) + u" characters)";
  return out;
}

// How a map key reads as a member name, and how it reads inside a path's brackets.
std::u16string KeyName(CVm& vm, const Value& key) {
  if (key.kind == VK_STRING) return static_cast<GcString*>(key.o)->text;
  std::u16string text;
  vm.AppendText(key, &text);
  return text;
}

// Inside brackets a string key is quoted so it cannot be taken for a number or a name, while other
// keys keep their plain text: key "a b" gives ["a b"] and key 7 gives [7].
std::u16string KeyPath(CVm& vm, const Value& key) {
  return key.kind == VK_STRING ? Quote(static_cast<GcString*>(key.o)->text) : KeyName(vm, key);
}

// Decides whether a key can follow a dot in a path: it must be nonempty, must not start with a
// digit, and may hold only ASCII letters, digits, underscores or characters above 0x7F.
bool IsPlainName(const std::u16string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char16_t c : s)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c > 0x7F)) return false;
  return true;
}

}  // namespace

// Forgets the stopped fiber and every frame id and variables reference, so ids handed out before
// this no longer resolve.
void CDebugInspector::Reset() {
  stopped_ = nullptr;
  frames_.clear();
  refs_.clear();
  refOf_.clear();
}

// Rebuilds the frame ids from scratch on each call. The stopped fiber, if any, comes first with no
// label; each other live fiber with at least one frame gets a label entry, then its frames,
// innermost first. With two other fibers the ids run: the stopped fiber's frames, label "fiber 2"
// and its frames, then label "fiber 3" and its frames.
std::vector<DebugStackFrame> CDebugInspector::Frames(GcFiber* stopped) {
  frames_.clear();
  stopped_ = stopped;
  std::vector<GcFiber*> fibers;
  if (stopped) fibers.push_back(stopped);
  for (GcFiber* f : vm_->LiveFibers())
    if (f != stopped && !f->frames.empty()) fibers.push_back(f);
  const Program& prog = vm_->Prog();
  std::vector<DebugStackFrame> out;
  for (size_t k = 0; k < fibers.size(); ++k) {
    GcFiber* f = fibers[k];
    if (k > 0) {
      // The other fibers' frames follow their own label, the way a thread's would.
      frames_.push_back(FrameSlot{f, kNoFrame});
      DebugStackFrame label;
      // The id is the slot's one-based position, so frames_[id - 1] finds it again.
      label.id = int(frames_.size());
      label.name = u"fiber " + FormatInt(int64_t(k + 1)) + (f->state == FS_WAITING ? u" (waiting)" : u" (ready)");
      label.label = true;
      out.push_back(label);
    }
    for (size_t i = f->frames.size(); i-- > 0;) {
      const Frame& fr = f->frames[i];
      frames_.push_back(FrameSlot{f, i});
      DebugStackFrame d;
      d.id = int(frames_.size());
      d.name = fr.fn->displayName;
      uint32_t file = 0, line = 0;
      // Maps the frame's current ipc to a file index and line; a file index outside prog.files
      // leaves the path empty.
      prog.LineOf(*fr.fn, fr.ipc, &file, &line);
      if (file < prog.files.size()) d.path = prog.files[file];
      d.line = line;
      out.push_back(d);
    }
  }
  return out;
}

// A label's id matches neither branch, and neither does an out-of-range positive id, so only the
// machine is set. An id of 0 or less falls back to the stopped fiber's innermost frame.
DebugFrameRef CDebugInspector::At(int frameId) const {
  DebugFrameRef at;
  at.vm = vm_;
  if (frameId > 0 && size_t(frameId) <= frames_.size() && frames_[size_t(frameId) - 1].frame != kNoFrame) {
    at.fiber = frames_[size_t(frameId) - 1].fiber;
    at.frame = frames_[size_t(frameId) - 1].frame;
  } else if (frameId <= 0 && stopped_ && !stopped_->frames.empty()) {
    at.fiber = stopped_;
    at.frame = stopped_->frames.size() - 1;
  }
  return at;
}

// Returns a one-based id. Only RK_VALUE entries are shared, so a container keeps the id and path
// of the first place it was described from, while each scope request makes a new id.
int CDebugInspector::Remember(RefKind kind, int frameId, const Value& v, const std::u16string& path) {
  if (kind == RK_VALUE) {
    // One reference per container, so a structure that holds itself expands to the same node.
    auto it = refOf_.find(v.o);
    if (it != refOf_.end()) return it->second;
  }
  refs_.push_back(Ref{kind, frameId, v, path});
  int id = int(refs_.size());
  if (kind == RK_VALUE) refOf_[v.o] = id;
  return id;
}

// Any id inside frames_ passes, but a label's id gets only the Globals scope, since At gives it no
// fiber.
bool CDebugInspector::Scopes(int frameId, std::vector<DebugScopeInfo>* out, std::u16string* error) {
  if (frameId <= 0 || size_t(frameId) > frames_.size()) {
    *error = u"no such frame";
    return false;
  }
  DebugFrameRef at = At(frameId);
  out->clear();
  if (at.fiber) {
    out->push_back(DebugScopeInfo{u"Locals", Remember(RK_LOCALS, frameId, Value(), u""), 0});
    out->push_back(DebugScopeInfo{u"Arguments", Remember(RK_ARGUMENTS, frameId, Value(), u""), 0});
  }
  // The count comes from the program's whole global table, including host functions that Variables
  // later skips.
  out->push_back(DebugScopeInfo{u"Globals", Remember(RK_GLOBALS, frameId, Value(), u""), vm_->Prog().globals.size()});
  return true;
}

// Containers show only their kind and size, so an array of 3 items shows as array[3]. An object
// shows its class name, marked when deleted, and any other value uses the machine's own text.
std::u16string CDebugInspector::Show(const Value& v) const {
  switch (v.kind) {
    case VK_STRING: return Quote(static_cast<GcString*>(v.o)->text);
    case VK_ARRAY: return u"array[" + FormatInt(int64_t(static_cast<GcArray*>(v.o)->items.size())) + u"]";
    case VK_MAP: return u"map[" + FormatInt(int64_t(static_cast<GcMap*>(v.o)->Size())) + u"]";
    case VK_OBJECT: {
      auto* in = static_cast<GcInstance*>(v.o);
      return in->deleted ? in->cls->displayName + u" (deleted)" : in->cls->displayName;
    }
    default: {
      std::u16string text;
      vm_->AppendText(v, &text);
      return text;
    }
  }
}

// Gives the row a reference only when it has members to expand. Arrays count indexed members, and
// maps and live objects count named ones; a deleted object gets none. The path becomes the
// evaluateName so the client can evaluate the row again.
DebugVariable CDebugInspector::Describe(const std::u16string& name, const Value& v, const std::u16string& path, int frameId) {
  DebugVariable d;
  d.name = name;
  d.value = Show(v);
  d.type = Widen(KindName(v.kind));
  d.evaluateName = path;
  if (v.kind == VK_ARRAY) {
    d.indexed = static_cast<GcArray*>(v.o)->items.size();
    d.reference = Remember(RK_VALUE, frameId, v, path);
  } else if (v.kind == VK_MAP) {
    d.named = static_cast<GcMap*>(v.o)->Size();
    d.reference = Remember(RK_VALUE, frameId, v, path);
  } else if (v.kind == VK_OBJECT && !static_cast<GcInstance*>(v.o)->deleted) {
    d.named = static_cast<GcInstance*>(v.o)->fields.size();
    d.type = static_cast<GcInstance*>(v.o)->cls->displayName;
    d.reference = Remember(RK_VALUE, frameId, v, path);
  }
  return d;
}

// Registers start at fr.base on the fiber's stack, and a method's register 0 holds this. A named
// local counts as an argument when its register is below args: for a method with 2 params args is
// 3, so registers 1 and 2 are arguments. Without names, the same split gives arguments r1 and r2
// and locals from r3 up to the frame's register count.
void CDebugInspector::Registers(const Ref& ref, std::vector<DebugVariable>* out) {
  DebugFrameRef at = At(ref.frameId);
  // A label or an unresolved frame has no registers to list.
  if (!at.fiber) return;
  const Frame& fr = at.fiber->frames[at.frame];
  Value* r = at.fiber->stack.data() + fr.base;
  size_t self = (fr.fn->flags & FF_METHOD) ? 1 : 0;
  size_t args = self + fr.fn->params;
  bool wantArguments = ref.kind == RK_ARGUMENTS;
  if (wantArguments && self) out->push_back(Describe(u"this", r[0], u"this", ref.frameId));
  if (!fr.fn->locals.empty()) {
    std::vector<const LocalRange*> live = LiveLocals(at);
    for (size_t i = live.size(); i-- > 0;) {  // in the order they were declared
      const LocalRange* l = live[i];
      if ((l->reg < args) == wantArguments) out->push_back(Describe(l->name, *LocalSlot(r, *l), l->name, ref.frameId));
    }
    return;
  }
  // Code compiled without names: the registers themselves.
  size_t from = wantArguments ? self : args;
  size_t to = wantArguments ? args : fr.fn->registers;
  for (size_t i = from; i < to; ++i) {
    std::u16string name = u"r" + FormatInt(int64_t(i));
    out->push_back(Describe(name, r[i], name, ref.frameId));
  }
}

// Filter and paging apply only to container references; the scopes always return all their
// entries.
bool CDebugInspector::Variables(int reference, VariableFilter filter, size_t start, size_t count,
                                std::vector<DebugVariable>* out, std::u16string* error) {
  if (reference <= 0 || size_t(reference) > refs_.size()) {
    *error = u"no such variables reference";
    return false;
  }
  Ref ref = refs_[size_t(reference) - 1];  // a copy: describing members adds references
  out->clear();
  const Program& prog = vm_->Prog();
  switch (ref.kind) {
    case RK_LOCALS: case RK_ARGUMENTS: Registers(ref, out); break;
    case RK_GLOBALS:
      for (size_t g = 0; g < prog.globals.size(); ++g) {
        // Host functions are not listed as variables.
        if (prog.globals[g].flags == GF_HOST_FUNCTION) continue;
        const std::u16string& name = prog.constants[prog.globals[g].name].s;
        out->push_back(Describe(name, vm_->Globals()[g], name, ref.frameId));
      }
      break;
    case RK_VALUE:
      if (ref.value.kind == VK_ARRAY) {
        if (filter == VF_NAMED) break;
        const std::vector<Value>& items = static_cast<GcArray*>(ref.value.o)->items;
        // A count of 0 means the rest of the array, and the end is clipped to its size. So start
        // 100 with count 50 over 120 items shows [100] to [119], and a start past the end shows
        // nothing.
        size_t end = count ? start + count : items.size();
        if (end > items.size()) end = items.size();
        for (size_t i = start; i < end; ++i) {
          std::u16string index = u"[" + FormatInt(int64_t(i)) + u"]";
          out->push_back(Describe(index, items[i], ref.path + index, ref.frameId));
        }
      } else if (ref.value.kind == VK_MAP) {
        if (filter == VF_INDEXED) break;
        for (const MapEntry& e : static_cast<GcMap*>(ref.value.o)->entries) {
          if (e.removed) continue;
          std::u16string name = KeyName(*vm_, e.key);
          // String keys that pass IsPlainName extend the path with a dot, and all others with
          // brackets: key x gives p.x and key "a b" gives p["a b"].
          std::u16string path = e.key.kind == VK_STRING && IsPlainName(name) ? ref.path + u"." + name
                                                                              : ref.path + u"[" + KeyPath(*vm_, e.key) + u"]";
          out->push_back(Describe(name, e.value, path, ref.frameId));
        }
      } else if (ref.value.kind == VK_OBJECT) {
        if (filter == VF_INDEXED) break;
        auto* in = static_cast<GcInstance*>(ref.value.o);
        // Stops at the shorter of the instance's values and its class's field names, so neither
        // list is read past its end.
        for (size_t i = 0; i < in->fields.size() && i < in->cls->fields.size(); ++i) {
          const std::u16string& name = prog.constants[in->cls->fields[i]].s;
          out->push_back(Describe(name, in->fields[i], ref.path + u"." + name, ref.frameId));
        }
      }
      break;
  }
  return true;
}

// The result gets an empty name, and the expression text itself serves as its path.
bool CDebugInspector::Evaluate(const std::u16string& text, int frameId, DebugVariable* out, std::u16string* error) {
  CDebugExpr expr;
  if (!expr.Compile(text, error)) return false;
  Value v;
  if (!expr.Evaluate(At(frameId), &v, error)) return false;
  *out = Describe(u"", v, text, frameId);
  return true;
}

// Takes member names in the forms Variables produces: frame and global names go through
// FindDebugName, "[i]" picks an array index, a map is searched by key text and an object by field
// name. On failure it sets error and returns null.
Value* CDebugInspector::Member(const Ref& ref, const std::u16string& name, std::u16string* error) {
  DebugFrameRef at = At(ref.frameId);
  switch (ref.kind) {
    case RK_LOCALS: case RK_ARGUMENTS: {
      Value* v = at.fiber ? FindDebugName(at, name) : nullptr;
      if (!v) *error = u"no variable " + name + u" in this frame";
      return v;
    }
    case RK_GLOBALS: {
      // Clearing the fiber makes the name lookup search the globals only.
      at.fiber = nullptr;
      Value* v = FindDebugName(at, name);
      if (!v) *error = u"no global " + name;
      return v;
    }
    case RK_VALUE: break;
  }
  if (ref.value.kind == VK_ARRAY) {
    int64_t i = -1;
    std::vector<Value>& items = static_cast<GcArray*>(ref.value.o)->items;
    // The name must be an integer within the array, wrapped in brackets. On a 3-item array "[2]"
    // gives the last item, while "[3]" or "2" find nothing.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']' && ParseInteger(name.substr(1, name.size() - 2), &i) &&
        i >= 0 && uint64_t(i) < items.size())
      return &items[size_t(i)];
  } else if (ref.value.kind == VK_MAP) {
    for (MapEntry& e : static_cast<GcMap*>(ref.value.o)->entries)
      if (!e.removed && KeyName(*vm_, e.key) == name) return &e.value;
  } else if (ref.value.kind == VK_OBJECT) {
    auto* in = static_cast<GcInstance*>(ref.value.o);
    const Program& prog = vm_->Prog();
    for (size_t i = 0; i < in->fields.size() && i < in->cls->fields.size(); ++i)
      if (prog.constants[in->cls->fields[i]].s == name) return &in->fields[i];
  }
  *error = u"no member " + name;
  return nullptr;
}

// Evaluates valueText in the reference's frame and stores the result in the named slot. It then
// describes the new value with a path built the way Variables builds one.
bool CDebugInspector::SetVariable(int reference, const std::u16string& name, const std::u16string& valueText,
                                  DebugVariable* out, std::u16string* error) {
  if (reference <= 0 || size_t(reference) > refs_.size()) {
    *error = u"no such variables reference";
    return false;
  }
  Ref ref = refs_[size_t(reference) - 1];
  // The slot is looked up before the value is evaluated, so an unknown name fails without running
  // the expression.
  Value* slot = Member(ref, name, error);
  if (!slot) return false;
  CDebugExpr expr;
  Value v;
  if (!expr.Compile(valueText, error) || !expr.Evaluate(At(ref.frameId), &v, error)) return false;
  *slot = v;
  // A scope member's path is its bare name. A container member starting with a bracket is appended
  // as an index; any other is appended after a dot.
  std::u16string path = ref.kind == RK_VALUE ? ref.path + (name[0] == '[' ? name : u"." + name) : name;
  *out = Describe(name, v, path, ref.frameId);
  return true;
}

}  // namespace vantra
