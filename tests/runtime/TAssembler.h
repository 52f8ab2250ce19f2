/*
 * Builds a complete byte-code image in memory from tables a test fills by hand: files, constants,
 * globals, functions and classes. TFunction collects one function's code words through chainable
 * emitters, along with its line and handler tables. TClass holds a class's fields and members.
 * Build first interns every name as a string constant, then writes each table as a tagged section
 * after eight reserved words, and patches the magic and header into those words last. Constants
 * are deduplicated by kind and value, so Int, Double, Money and Str return the same index for
 * equal input.
 */
#pragma once
// A small assembler for the tests: builds byte-code files by hand, so that the machine is tested
// on exactly the instructions a case needs, independent of the compiler.
#include <cstring>
#include <string>
#include <vector>

#include "ByteCodeFormat.h"
#include "Opcodes.h"

namespace vantra {

struct TFunction {
  std::u16string name = u"<chunk>";
  uint32_t flags = 0, cls = kNoIndex, params = 0, registers = 8, file = 0, line = 1;
  std::vector<uint32_t> captures, code;
  std::vector<uint32_t> lines;     // triples pc, file, line
  std::vector<uint32_t> handlers;  // quadruples start, end, handler, register

  uint32_t Pc() const { return uint32_t(code.size()); }
  // Each emitter appends to code and returns *this so calls chain; OpX writes x as a raw second
  // word after the instruction.
  TFunction& Op(unsigned op, unsigned a = 0, unsigned b = 0, unsigned c = 0) {
    code.push_back(Encode(op, a, b, c));
    return *this;
  }
  TFunction& OpX(unsigned op, unsigned a, unsigned b, uint32_t x) {
    code.push_back(Encode(op, a, b, 0));
    code.push_back(x);
    return *this;
  }
  // The immediate is narrowed to 16 bits, so only -32768..32767 survive unchanged; 40000, for
  // example, wraps to -25536.
  TFunction& LoadI(unsigned a, int v) {
    code.push_back(EncodeBx(OP_LOADI, a, uint16_t(int16_t(v))));
    return *this;
  }
  // The following instructions come from this source line.
  TFunction& Line(uint32_t line) {
    // The file slot of each triple is always written as 0, the only file entry by default.
    lines.insert(lines.end(), {Pc(), 0, line});
    return *this;
  }
  // A jump whose offset is patched by Land(); returns the word to patch.
  size_t Jump(unsigned op, unsigned a = 0, unsigned b = 0) {
    OpX(op, a, b, 0);
    return code.size() - 1;
  }
  // Offsets count from the word after the offset word, that is from the next instruction. Example:
  // a Jump emitted at pc 4 fills words 4 and 5, so patch is 5; Land called when Pc() is 9 stores 9
  // - 6 = 3.
  void Land(size_t patch) { code[patch] = uint32_t(int32_t(Pc()) - int32_t(patch + 1)); }
  void JumpBack(unsigned op, unsigned a, uint32_t target) {
    OpX(op, a, 0, 0);
    // Same origin as Land: after OpX, Pc() already points past the offset word, so jumping from
    // words 10 and 11 back to target 2 stores 2 - 12 = -10 as a two's-complement word.
    code.back() = uint32_t(int32_t(target) - int32_t(Pc()));
  }
};

struct TClass {
  std::u16string name;
  uint32_t base = kNoIndex, constructor = 0;
  std::vector<std::u16string> fields;
  struct Member { std::u16string name; uint32_t kind, function; };
  std::vector<Member> members;
};

class TAssembler {
 public:
  std::vector<std::u16string> files{u"C:\\test\\prog.vantra"};
  // Starts with the chunk at index 0, so AddFunction returns 1 for the first function added.
  std::vector<TFunction> functions{TFunction()};
  std::vector<TClass> classes;
  // Copied into the header by Build; stays kNoIndex unless a test sets it.
  uint32_t mainFunction = kNoIndex;
  struct Global { std::u16string name; uint32_t flags; std::u16string library; };
  std::vector<Global> globals;

  TFunction& Chunk() { return functions[0]; }
  uint32_t AddFunction(const std::u16string& name, uint32_t params, uint32_t registers, uint32_t flags = 0) {
    TFunction f;
    f.name = name;
    f.params = params;
    f.registers = registers;
    f.flags = flags;
    functions.push_back(f);
    return uint32_t(functions.size() - 1);
  }
  // Constant kinds: 1 integer, 2 double, 3 string, 4 money.
  uint32_t Int(int64_t v) { return Const(1, &v, nullptr); }
  uint32_t Money(int64_t units) { return Const(4, &units, nullptr); }
  // Stored as the raw bit pattern, so deduplication compares bits and 0.0 and -0.0 get separate
  // entries.
  uint32_t Double(double d) {
    int64_t bits;
    std::memcpy(&bits, &d, 8);
    return Const(2, &bits, nullptr);
  }
  uint32_t Str(const std::u16string& s) { return Const(3, nullptr, &s); }

  std::vector<uint8_t> Build() {
    // Names first, so that every name is a constant before the tables are written.
    for (auto& f : functions) Str(f.name);
    // The constants section is written before the sections that look names up, so a name first
    // interned inside them would get an index past the table already written.
    for (auto& g : globals) {
      Str(g.name);
      if (!g.library.empty()) Str(g.library);
    }
    for (auto& c : classes) {
      Str(c.name);
      for (auto& fl : c.fields) Str(fl);
      for (auto& m : c.members) Str(m.name);
    }
    // Eight zero words reserve 32 bytes: 4 for the magic and 28 for the seven header words patched
    // in at the end.
    std::vector<uint32_t> w(8, 0);
    Section(&w, kTagFile, [&](std::vector<uint32_t>& s) {
      s.push_back(uint32_t(files.size()));
      for (auto& f : files) PutString(&s, f);
    });
    Section(&w, kTagConstants, [&](std::vector<uint32_t>& s) {
      // Each constant is its kind, then a length-prefixed string for kind 3 or the 64-bit value as
      // low word then high word.
      s.push_back(uint32_t(consts_.size()));
      for (auto& c : consts_) {
        s.push_back(c.kind);
        if (c.kind == 3) {
          PutString(&s, c.s);
        } else {
          s.push_back(uint32_t(uint64_t(c.bits)));
          s.push_back(uint32_t(uint64_t(c.bits) >> 32));
        }
      }
    });
    Section(&w, kTagGlobals, [&](std::vector<uint32_t>& s) {
      s.push_back(uint32_t(globals.size()));
      for (auto& g : globals) s.insert(s.end(), {Str(g.name), g.flags, g.library.empty() ? kNoIndex : Str(g.library)});
    });
    Section(&w, kTagFunctions, [&](std::vector<uint32_t>& s) {
      s.push_back(uint32_t(functions.size()));
      for (auto& f : functions) {
        // Eleven fixed words, then captures, code, lines and handlers in that order; the line and
        // handler counts are entries, not words, hence the divisions by 3 and 4.
        s.insert(s.end(), {Str(f.name), f.flags, f.cls, f.params, f.registers, f.file, f.line,
                           uint32_t(f.captures.size()), uint32_t(f.code.size()),
                           uint32_t(f.lines.size() / 3), uint32_t(f.handlers.size() / 4)});
        s.insert(s.end(), f.captures.begin(), f.captures.end());
        s.insert(s.end(), f.code.begin(), f.code.end());
        s.insert(s.end(), f.lines.begin(), f.lines.end());
        s.insert(s.end(), f.handlers.begin(), f.handlers.end());
      }
    });
    Section(&w, kTagClasses, [&](std::vector<uint32_t>& s) {
      s.push_back(uint32_t(classes.size()));
      for (auto& c : classes) {
        // Six fixed words, the last always 0, then one name index per field and a name, kind,
        // function triple per member.
        s.insert(s.end(), {Str(c.name), c.base, c.constructor, uint32_t(c.fields.size()),
                           uint32_t(c.members.size()), 0});
        for (auto& fl : c.fields) s.push_back(Str(fl));
        for (auto& m : c.members) s.insert(s.end(), {Str(m.name), m.kind, m.function});
      }
    });
    std::vector<uint8_t> bytes(w.size() * 4);
    std::memcpy(bytes.data(), w.data(), bytes.size());
    std::memcpy(bytes.data(), kMagic, 4);
    // Slots 3 and 4 carry mainFunction and the total image size in bytes; the other slots are the
    // same for every image.
    uint32_t header[7] = {1, 0, 0, mainFunction, uint32_t(bytes.size()), 5, 0};
    std::memcpy(bytes.data() + 4, header, sizeof header);
    return bytes;
  }

 private:
  struct C { uint32_t kind; int64_t bits; std::u16string s; };
  std::vector<C> consts_;

  // Linear search: a hit needs the same kind and, for strings, the same text or, for numbers, the
  // same bits; so Int(5) and Money(5) are separate entries.
  uint32_t Const(uint32_t kind, const int64_t* bits, const std::u16string* s) {
    for (size_t i = 0; i < consts_.size(); ++i)
      if (consts_[i].kind == kind && (s ? consts_[i].s == *s : consts_[i].bits == *bits)) return uint32_t(i);
    consts_.push_back(C{kind, bits ? *bits : 0, s ? *s : std::u16string()});
    return uint32_t(consts_.size() - 1);
  }
  // Length in UTF-16 units, then two units per word with the first in the low half. Example:
  // u"abc" gives 3, then 'a' | 'b' << 16, then 'c' with a zero pad in the high half.
  static void PutString(std::vector<uint32_t>* s, const std::u16string& text) {
    s->push_back(uint32_t(text.size()));
    std::u16string padded = text;
    if (padded.size() & 1) padded.push_back(0);
    for (size_t i = 0; i < padded.size(); i += 2) s->push_back(uint32_t(padded[i]) | uint32_t(padded[i + 1]) << 16);
  }
  template <class F>
  static void Section(std::vector<uint32_t>* w, uint32_t tag, F fill) {
    std::vector<uint32_t> body;
    fill(body);
    w->push_back(tag);
    w->push_back(uint32_t(body.size() * 4));
    w->insert(w->end(), body.begin(), body.end());
  }
};

}  // namespace vantra
