// The instruction set as one table: VX_OP(name, shape), one row per opcode. An opcode's number is
// its row, so rows never move within a major byte-code version; new opcodes go at the end. The
// includer defines VX_OP to make what it needs from the rows (the enum, the names, the shapes,
// the interpreter's dispatch table); the shape says which operands the instruction has and how
// the verifier checks them (Opcodes.h). docs/bytecode.md has the semantics.
// No include guard: included once per use.
VX_OP(NOP, NONE)           //          nothing
VX_OP(MOVE, AB)            // A B      R[A] = R[B]
VX_OP(LOADNULL, A_SPAN)    // A B      R[A..A+B-1] = null
VX_OP(LOADBOOL, A)         // A B      R[A] = (B != 0)
VX_OP(LOADI, A)            // A sBx    R[A] = int sBx
VX_OP(LOADK, A_CONST)      // A +X     R[A] = K[X]
VX_OP(GETGLOBAL, A_GLOBAL) // A +X     R[A] = G[X]
VX_OP(SETGLOBAL, A_GLOBAL) // A +X     G[X] = R[A]
VX_OP(GETUPV, A_UPV)       // A B      R[A] = U[B]
VX_OP(SETUPV, A_UPV)       // A B      U[B] = R[A]
VX_OP(GETFIELD, AB)        // A B C    R[A] = R[B].field[C]
VX_OP(SETFIELD, AC)        // A B C    R[A].field[B] = R[C]
VX_OP(GETMEMBER, AB_NAME)  // A B +X   R[A] = R[B].(K[X])
VX_OP(SETMEMBER, AB_NAME)  // A B +X   R[A].(K[X]) = R[B]
VX_OP(GETINDEX, ABC)       // A B C    R[A] = R[B][R[C]]
VX_OP(SETINDEX, ABC)       // A B C    R[A][R[B]] = R[C]
VX_OP(NEWARRAY, A_LIST)    // A B C    R[A] = [R[B], ..., R[B+C-1]]
VX_OP(APPEND, A_LIST)      // A B C    append R[B..B+C-1] to the array R[A]
VX_OP(NEWMAP, A_PAIRS)     // A B C    R[A] = {R[B]: R[B+1], ...} (C pairs)
VX_OP(NEWOBJ, A_CLASS)     // A +X     R[A] = new instance of class X, every field null
VX_OP(ADD, ABC)            // A B C    R[A] = R[B] + R[C]
VX_OP(SUB, ABC)
VX_OP(MUL, ABC)
VX_OP(DIV, ABC)
VX_OP(MOD, ABC)
VX_OP(BAND, ABC)
VX_OP(BOR, ABC)
VX_OP(BXOR, ABC)
VX_OP(SHL, ABC)
VX_OP(SHR, ABC)
VX_OP(EQ, ABC)             // A B C    R[A] = (R[B] == R[C])
VX_OP(NE, ABC)
VX_OP(LT, ABC)
VX_OP(LE, ABC)
VX_OP(NOT, AB)             // A B      R[A] = !truthy(R[B])
VX_OP(NEG, AB)             // A B      R[A] = -R[B]
VX_OP(BNOT, AB)            // A B      R[A] = ~R[B]
VX_OP(ADDI, AB)            // A B sC   R[A] = R[B] + sC (C read as signed 8 bits)
VX_OP(JMP, JUMP)           // +X       pc += int32(X)
VX_OP(JMPT, A_JUMP)        // A +X     if truthy(R[A]) pc += int32(X)
VX_OP(JMPF, A_JUMP)        // A +X     if !truthy(R[A]) pc += int32(X)
VX_OP(CALL, CALL)          // A B      R[A] = R[A](R[A+1..A+B])
VX_OP(CALLF, CALL_FUNC)    // A B +X   R[A] = function X (R[A] = this for methods, args R[A+1..A+B])
VX_OP(CALLM, CALL_NAME)    // A B +X   R[A] = R[A].(K[X])(R[A+1..A+B])
VX_OP(CALLB, CALL_BUILTIN) // A B C    R[A] = built-in C (R[A+1..A+B])
VX_OP(RETURN, A)           // A        return R[A]
VX_OP(RETNULL, NONE)       //          return null
VX_OP(CLOSURE, A_FUNC)     // A +X     R[A] = closure of function X with its captures
VX_OP(CONV, AB_CONV)       // A B C    R[A] = convert R[B] to declared type C
VX_OP(THROW, A)            // A        throw R[A]
VX_OP(ITER, AB)            // A B      R[A] = iterator over R[B]
VX_OP(NEXT, AB_JUMP)       // A B +X   if R[A] has more: R[B] = next item; else pc += int32(X)
VX_OP(DELINDEX, AB)        // A B      remove R[B] from the array or map R[A]
VX_OP(DELOBJ, A)           // A        dispose of the object R[A]
VX_OP(FIBER, CALL)         // A B      R[A] = new fiber calling R[A](R[A+1..A+B])
VX_OP(JLT, AB_JUMP)        // A B C +X if (R[A] < R[B]) == (C != 0): pc += int32(X)
VX_OP(JLE, AB_JUMP)        // A B C +X the same with <=
VX_OP(JEQ, AB_JUMP)        // A B C +X the same with ==
VX_OP(JNE, AB_JUMP)        // A B C +X the same with !=
