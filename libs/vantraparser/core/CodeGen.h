#pragma once
// Resolves the declarations of a parsed program and generates its byte code.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Diagnostics.h"
#include "Opcodes.h"
#include "Parser.h"
#include "CompileUnit.h"

namespace vantra {

struct LocalVar {
  Str name;  // empty for hidden registers (loop iterators, switch values)
  uint8_t reg;
  uint8_t type;
  uint32_t range = 0xFFFFFFFFu;  // its entry in FuncState::ranges
  // The register holds a cell (a one-element Array) that inner functions share with this one.
  bool cell = false;
  // A shared variable whose declaration further down the block has not been reached: only the
  // inner functions, created at the block's start, may name it yet.
  bool hidden = false;
  const FunctionDecl* fn = nullptr;  // an inner function's declaration, for checking its calls
};

struct LoopContext {
  bool isSwitch;
  std::vector<uint32_t> breaks;     // X words to patch to the loop's end
  std::vector<uint32_t> continues;  // X words to patch to the continue target
};

// A try statement being generated. A return, break or continue that leaves it runs its finally
// block first, inlined at the exit; that copy is no longer inside the try, so it is a gap in the
// ranges of the try's handlers.
struct TryContext {
  Stmt* finallyBody;   // null: a try without finally
  size_t loopDepth;    // the loops (and switches) around the try
  std::vector<std::pair<uint32_t, uint32_t>> gaps;  // code ranges [first, end) of inlined copies
};

struct PendingGoto {
  Str name;
  uint32_t xWord;
  uint32_t line;
};

// One function being generated.
struct FuncState {
  FuncState* parent;
  FuncEntry* entry;  // pointer into CompileUnit::functions: only valid while no function is added
  uint32_t entryIndex;
  ClassEntry* cls;
  bool hasThis;      // register 0 is this
  bool isStatic;     // a static method: the class's instance members are out of reach
  FunctionKind kind;
  uint8_t returnType;
  std::vector<uint32_t> code;
  std::vector<LineEntry> lines;
  std::vector<HandlerEntry> handlers;
  std::vector<LocalVar> locals;
  std::vector<LocalRange> ranges;  // every named local with the code it lives in
  std::vector<uint32_t> blockStarts;
  std::vector<std::u16string> captureNames;  // lambdas: what each upvalue captured
  std::vector<uint32_t> captures;
  std::vector<bool> captureCells;  // each upvalue: whether it holds a shared cell
  std::vector<uint8_t> cellTypes;  // each upvalue: the declared type of a shared variable
  std::vector<const FunctionDecl*> captureFns;  // each upvalue: the inner function it names, or null
  // Names that inner functions in this function's body use: locals of these names live in cells.
  std::unordered_set<std::u16string> shared;
  std::vector<std::pair<unsigned, unsigned>> refCells;  // ref parameter register, its cell
  std::vector<LoopContext> loops;
  std::vector<TryContext*> tries;  // innermost last
  std::vector<std::pair<Str, uint32_t>> labels;
  std::vector<PendingGoto> gotos;
  uint32_t freeReg;
  uint32_t maxReg;
  uint32_t file;
  uint32_t line;
  bool tooManyRegisters;
};

// What a plain name means where it is used.
enum RefKind : uint8_t {
  R_NONE, R_LOCAL, R_UPVALUE, R_FIELD, R_MEMBER, R_GLOBAL, R_FUNCTION, R_STATIC_METHOD,
  R_METHOD, R_CONSTANT, R_BUILTIN, R_CLASS, R_ENUM, R_NAMESPACE, R_HOST_FUNCTION, R_THIS_STATIC
};

// What Resolve found a plain name to be where it is used.
struct ResolvedName {
  RefKind kind;
  uint8_t type;       // declared type of locals, globals and fields
  bool cell;          // R_LOCAL, R_UPVALUE: the register or upvalue holds the variable's cell
  uint32_t index;     // register, upvalue, slot, global, function, builtin, class index
  int64_t value;      // R_CONSTANT
  const MemberInfo* member;
  const Symbol* symbol;
  const FunctionDecl* fn;    // R_LOCAL, R_UPVALUE: the inner function it names, if it is one
  std::u16string qualified;  // R_NAMESPACE, R_CLASS, R_ENUM: the qualified name
};

// A place a value can be stored: a local, upvalue, global, field, named member or element.
struct LValue {
  RefKind kind;   // R_LOCAL, R_UPVALUE, R_GLOBAL, R_FIELD, R_MEMBER (by name), R_NONE (element)
  bool isIndex;
  uint8_t type;   // declared type to convert to on store
  unsigned obj;   // object register (fields, members, elements)
  unsigned key;   // element key register
  uint32_t index; // register, upvalue, global, slot or name constant
};

class CodeGen {
 public:
  CodeGen(CompileUnit* program, DiagSink* diag);
  // Declares, resolves and generates everything; false when errors were reported.
  bool Run();
  uint32_t ErrorCount() const { return errors_; }
  const std::vector<ClassEntry*>& ClassesByIndex() const;

 private:
  // Declarations (Declarations.cpp).
  void DeclareItems(Stmt* items, Scope* scope, uint32_t file);
  void DeclareSymbol(const std::u16string& name, const Symbol& symbol, uint32_t file, uint32_t line);
  uint32_t AddFunction(const std::u16string& name, uint32_t flags, FunctionDecl* decl, ClassEntry* owner,
                       Scope* scope, uint32_t file, uint32_t line);
  uint32_t AddGlobal(const std::u16string& name, uint32_t flags, uint8_t type, uint32_t library);
  void DeclareEnum(EnumDecl* e, Scope* scope, uint32_t file);
  void ResolveClass(ClassEntry* c);
  void ResolveClassMembers(ClassEntry* c);
  void CheckInterfaces(ClassEntry* c);
  const Symbol* Lookup(const std::u16string& name, Scope* scope, std::u16string* qualified);
  const Symbol* LookupDotted(Str dotted, Scope* scope, std::u16string* qualified);
  Scope* NewScope(const std::u16string& prefix, Scope* parent);

  // Functions (GenFunction.cpp).
  void CompileChunk();
  void CompileItems(Stmt* items, Scope* scope, uint32_t file, FuncState* fs);
  void CompileFunction(uint32_t index);
  Stmt* BodyOf(FunctionDecl* fn, Arena* scratch);
  void CompileConstructor(uint32_t index, ClassEntry* c);
  uint32_t CompileLambda(FunctionDecl* fn, FuncState* parent);
  void BeginFunction(FuncState* fs, uint32_t index, FuncState* parent);
  void EndFunction(FuncState* fs);
  void DeclareParams(FuncState* fs, FunctionDecl* fn);
  void StaticInitializers(ClassDecl* decl, Scope* scope, FuncState* fs);
  ResolvedName Resolve(Str name, FuncState* fs, uint32_t line);
  int FindCapture(FuncState* fs, Str name);

  // Inner functions and the variables they share (GenInner.cpp).
  void CollectShared(Stmt* body, FuncState* fs);
  void HoistInnerFunctions(Stmt* list, FuncState* fs);
  bool DeclareSharedLocal(FuncState* fs, Stmt* s, VarItem* v);
  void ShareParams(FuncState* fs, FunctionDecl* fn);
  void WriteBackRefCells(FuncState* fs);
  void NewCell(FuncState* fs, unsigned cell, int value);
  void LoadCell(FuncState* fs, unsigned dst, unsigned cell);
  void StoreCell(FuncState* fs, unsigned cell, unsigned src);
  unsigned CellKey(FuncState* fs);
  int CaptureThis(FuncState* fs);
  bool StaticPath(Expr* e, FuncState* fs, ResolvedName* out);

  // Emitting (CodeGenEmit.cpp).
  uint32_t Emit(FuncState* fs, uint32_t word);
  uint32_t EmitX(FuncState* fs, uint32_t word, uint32_t x);  // returns the X word's position
  uint32_t EmitJump(FuncState* fs, unsigned op, unsigned a);  // X to patch later
  void PatchHere(FuncState* fs, uint32_t xWord);
  void PatchTo(FuncState* fs, uint32_t xWord, uint32_t target);
  void EmitJumpBack(FuncState* fs, uint32_t target);
  uint32_t Temp(FuncState* fs);
  void SetLine(FuncState* fs, uint32_t line);
  void LoadConstant(FuncState* fs, unsigned reg, uint32_t k);
  void LoadInt(FuncState* fs, unsigned reg, int64_t v);
  void LoadDefault(FuncState* fs, unsigned reg, uint8_t type);
  void EnterBlock(FuncState* fs);
  void LeaveBlock(FuncState* fs);
  unsigned DeclareLocal(FuncState* fs, Str name, uint8_t type, uint32_t line);
  void BindLocal(FuncState* fs, Str name, uint8_t type, unsigned reg, uint32_t line);
  int FindLocal(FuncState* fs, Str name, bool withHidden = false);
  void AlreadyDeclared(FuncState* fs, Str name, uint32_t line);
  unsigned ThisReg(FuncState* fs);

  // Statements (GenStmt.cpp).
  void Statement(Stmt* s, FuncState* fs);
  void StatementList(Stmt* s, FuncState* fs);
  void VarStatement(Stmt* s, FuncState* fs, Scope* globalScope);
  void InitialValue(FuncState* fs, Expr* init, uint8_t type, unsigned reg);
  void IfStatement(Stmt* s, FuncState* fs);
  void LoopStatement(Stmt* s, FuncState* fs);
  void ForEachStatement(Stmt* s, FuncState* fs);
  void SwitchStatement(Stmt* s, FuncState* fs);
  void TryStatement(Stmt* s, FuncState* fs);
  void AddHandler(FuncState* fs, uint32_t start, uint32_t end,
                  const std::vector<std::pair<uint32_t, uint32_t>>& gaps, uint32_t handler, unsigned reg);
  void RunFinallyBlocks(FuncState* fs, size_t outermost, uint32_t line);
  void ReturnStatement(Stmt* s, FuncState* fs);
  void JumpStatement(Stmt* s, FuncState* fs);
  void PrintStatement(Stmt* s, FuncState* fs);

  // Expressions (GenExpr.cpp, GenCall.cpp, GenAssign.cpp).
  void ExprTo(Expr* e, FuncState* fs, unsigned dst);
  unsigned ExprReg(Expr* e, FuncState* fs);
  void Discard(Expr* e, FuncState* fs);
  void NameTo(Expr* e, FuncState* fs, unsigned dst);
  void MemberTo(Expr* e, FuncState* fs, unsigned dst);
  void BinaryTo(Expr* e, FuncState* fs, unsigned dst);
  void LogicalTo(Expr* e, FuncState* fs, unsigned dst);
  // limitReg, when not -1, holds the value of e->b (a loop's hoisted limit).
  void CondJump(Expr* e, FuncState* fs, bool jumpIf, std::vector<uint32_t>* jumps, int limitReg = -1);
  int HoistLoopLimit(Expr* cond, FuncState* fs);
  void CollectionTo(Expr* e, FuncState* fs, unsigned dst);
  void CallTo(Expr* e, FuncState* fs, unsigned dst);
  void NewTo(Expr* e, FuncState* fs, unsigned dst);
  void FiberTo(Expr* e, FuncState* fs, unsigned dst);
  unsigned Arguments(Expr* args, FuncState* fs, unsigned base);
  void CheckCall(FuncState* fs, Expr* call, const FunctionDecl* fn, const std::u16string& name, bool checkRefs);
  void StoreRefArguments(Expr* args, FuncState* fs, unsigned base);
  void AssignTo(Expr* e, FuncState* fs, int dst);
  void IncDecTo(Expr* e, FuncState* fs, int dst);
  void StoreTo(Expr* target, FuncState* fs, unsigned src, uint32_t line);
  bool MakeLValue(Expr* target, FuncState* fs, LValue* lv);
  void LoadLValue(FuncState* fs, const LValue& lv, unsigned dst);
  void StoreLValue(FuncState* fs, const LValue& lv, unsigned src);
  bool ConstantValue(Expr* e, FuncState* fs, int64_t* value);

  void ErrorAt(uint32_t file, uint32_t line, const std::u16string& message);
  void Error(FuncState* fs, uint32_t line, const std::u16string& message);
  std::u16string NameText(Str s) const { return std::u16string(s.p, s.n); }

  CompileUnit* p_;
  DiagSink* diag_;
  uint32_t errors_ = 0;
  Scope* root_ = nullptr;
  Scope* currentScope_ = nullptr;  // namespace of the code being generated
  uint32_t nextClassIndex_ = 0;
  Arena scratch_;  // the tree of the function being generated, when its body was parsed lazily
  std::vector<ClassEntry*> classOrder_;  // by class index
};

unsigned BinaryOpcode(uint8_t tokenKind, bool* swap);

}  // namespace vantra
