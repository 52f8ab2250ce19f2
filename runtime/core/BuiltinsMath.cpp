// The numeric built-ins. Functions of real numbers give Double; abs, min, max, sum keep the
// kind of their arguments; round, ceil and floor give Int when the result fits.
#include <cmath>

#include "Builtins.h"

namespace vantra {
namespace {

template <double (*F)(double)>
int Unary(CArgs& a) {
  double x;
  if (int st = a.Number(0, &x)) return st;
  return a.ReturnDouble(F(x));
}

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }
double Rad(double x) { return x * 3.14159265358979323846 / 180.0; }
double Deg(double x) { return x * 180.0 / 3.14159265358979323846; }
double Sqrt(double x) { return std::sqrt(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Exp(double x) { return std::exp(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Sinh(double x) { return std::sinh(x); }
double Cosh(double x) { return std::cosh(x); }
double Tanh(double x) { return std::tanh(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }

int Abs(CArgs& a) {
  const Value& v = a.a[0];
  if (v.kind == VK_INT) return a.ReturnInt(v.i < 0 ? int64_t(0 - uint64_t(v.i)) : v.i);
  // The smallest Money, like the smallest Int, has no positive twin and wraps to itself.
  if (v.kind == VK_MONEY) return a.Return(Value::Money(v.i < 0 ? int64_t(0 - uint64_t(v.i)) : v.i));
  double x;
  if (int st = a.Number(0, &x)) return st;
  return a.ReturnDouble(std::fabs(x));
}

int Hyp(CArgs& a) {
  double x, y;
  if (int st = a.Number(0, &x)) return st;
  if (int st = a.Number(1, &y)) return st;
  return a.ReturnDouble(std::hypot(x, y));
}

int Atan(CArgs& a) {
  double y, x = 1;
  if (int st = a.Number(0, &y)) return st;
  if (a.n < 2) return a.ReturnDouble(std::atan(y));
  if (int st = a.Number(1, &x)) return st;
  return a.ReturnDouble(std::atan2(y, x));
}

int Modf(CArgs& a) {
  double x, whole;
  if (int st = a.Number(0, &x)) return st;
  double frac = std::modf(x, &whole);
  GcArray* arr = a.vm.NewArray();
  arr->items.push_back(Value::Double(whole));
  arr->items.push_back(Value::Double(frac));
  return a.Return(Value::Object(VK_ARRAY, arr));
}

uint64_t NextRandom(CVm& vm) {
  // xorshift64*: fast, and the same sequence for the same srand seed on every machine.
  uint64_t x = vm.randomState;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  vm.randomState = x;
  return x * 0x2545F4914F6CDD1Dull;
}

int Rand(CArgs& a) {
  if (a.n == 0) return a.ReturnDouble(double(NextRandom(a.vm) >> 11) / 9007199254740992.0);
  int64_t n;
  if (int st = a.Integer(0, &n)) return st;
  if (n <= 0) return a.Fail("the range must be positive");
  return a.ReturnInt(int64_t(NextRandom(a.vm) % uint64_t(n)));
}

int Srand(CArgs& a) {
  int64_t seed;
  if (int st = a.Integer(0, &seed)) return st;
  a.vm.randomState = uint64_t(seed) * 0x9E3779B97F4A7C15ull + 0x853c49e6748fea9bull;
  if (!a.vm.randomState) a.vm.randomState = 1;
  return a.Return(Value());
}

int Dice(CArgs& a) {
  int64_t sides, count = 1;
  if (int st = a.Integer(0, &sides)) return st;
  if (a.Has(1))
    if (int st = a.Integer(1, &count)) return st;
  if (sides <= 0 || count < 0 || count > 1000000) return a.Fail("invalid dice");
  // The total wraps as Int addition does when huge dice overflow it.
  uint64_t total = 0;
  for (int64_t i = 0; i < count; ++i) total += 1 + NextRandom(a.vm) % uint64_t(sides);
  return a.ReturnInt(int64_t(total));
}

int IntOrDouble(CArgs& a, double d) {
  if (d == d && d > -9.2e18 && d < 9.2e18) return a.ReturnInt(int64_t(d));
  return a.ReturnDouble(d);
}

int Round(CArgs& a) {
  const Value& v = a.a[0];
  int64_t digits = 0;
  if (a.Has(1))
    if (int st = a.Integer(1, &digits)) return st;
  if (v.kind == VK_INT && digits >= 0) return a.Return(v);
  if (v.kind == VK_MONEY) {
    if (digits >= 4) return a.Return(v);
    int64_t unit = 1;
    for (int64_t i = digits < 0 ? 0 : digits; i < 4; ++i) unit *= 10;
    int64_t q = v.i / unit, r = v.i % unit;
    if (r * 2 >= unit) ++q;
    else if (r * 2 <= -unit) --q;
    int64_t rounded;
    if (__builtin_mul_overflow(q, unit, &rounded)) return a.Fail("result out of range");
    return a.Return(Value::Money(rounded));
  }
  double x;
  if (int st = a.Number(0, &x)) return st;
  if (digits == 0) return IntOrDouble(a, std::round(x));
  double scale = std::pow(10.0, double(digits));
  return a.ReturnDouble(std::round(x * scale) / scale);
}

int CeilFloor(CArgs& a, bool ceil) {
  if (a.a[0].kind == VK_INT) return a.Return(a.a[0]);
  double x;
  if (int st = a.Number(0, &x)) return st;
  return IntOrDouble(a, ceil ? std::ceil(x) : std::floor(x));
}

// sum adds with `+`, min and max order with `<`; an Array argument counts its elements.
int Fold(CArgs& a, int mode) {  // 0 sum, 1 min, 2 max
  Value acc;
  bool have = false;
  auto take = [&](const Value& v) -> int {
    if (!have) { acc = v; have = true; return ST_OK; }
    if (mode == 0) return a.vm.Arith(OP_ADD, acc, v, &acc);
    bool less;
    if (mode == 1 ? a.vm.Less(v, acc, false, &less) : a.vm.Less(acc, v, false, &less)) {
      std::u16string reason;
      a.vm.AppendText(a.vm.Exception(), &reason);
      return a.vm.ErrorText(Widen(a.Name()) + u": " + reason);
    }
    if (less) acc = v;
    return ST_OK;
  };
  // The running sum may be a value an operator of the script just made: keep it rooted while
  // further operators run.
  size_t rootAt = a.vm.tempRoots.size();
  a.vm.tempRoots.resize(rootAt + 2);
  int st = ST_OK;
  for (unsigned i = 0; i < a.n && st == ST_OK; ++i) {
    const Value& v = a.a[i];
    if (v.kind == VK_ARRAY) {
      auto* arr = static_cast<GcArray*>(v.o);
      for (size_t k = 0; k < arr->items.size() && st == ST_OK; ++k) {
        // A rooted copy: the script's operators may grow the array, which moves its elements,
        // or drop this element from it while it is being compared.
        Value item = arr->items[k];
        a.vm.tempRoots[rootAt + 1] = item;
        st = take(item);
        a.vm.tempRoots[rootAt] = acc;
      }
    } else {
      st = take(v);
      a.vm.tempRoots[rootAt] = acc;
    }
  }
  a.vm.tempRoots.resize(rootAt);
  if (st) return st;
  if (!have) return mode == 0 ? a.ReturnInt(0) : a.Return(Value());
  if (mode == 0 && acc.kind == VK_BOOL) acc = Value::Int(acc.b);
  return a.Return(acc);
}

int Ramp(CArgs& a) {
  const Value& v = a.a[0];
  if (v.kind == VK_INT || v.kind == VK_MONEY) return a.Return(v.i > 0 ? v : (v.kind == VK_INT ? Value::Int(0) : Value::Money(0)));
  double x;
  if (int st = a.Number(0, &x)) return st;
  return a.ReturnDouble(x > 0 ? x : 0);
}

// base to the power e (e >= 0) by squaring; false when it does not fit in an Int.
bool IntPower(int64_t base, int64_t e, int64_t* result) {
  *result = 1;
  while (e > 0) {
    if ((e & 1) && __builtin_mul_overflow(*result, base, result)) return false;
    e >>= 1;
    if (e > 0 && __builtin_mul_overflow(base, base, &base)) return false;
  }
  return true;
}

// Whole powers of Ints stay exact while they fit, and a negative one is the quotient of the
// exact power (the C library's pow(10, -2) is not the Double nearest 0.01 everywhere); anything
// else is a Double, as the C library gives it.
int Pow(CArgs& a) {
  const Value &x = a.a[0], &y = a.a[1];
  if (x.kind == VK_INT && y.kind == VK_INT) {
    int64_t p;
    if (y.i >= 0 && IntPower(x.i, y.i, &p)) return a.ReturnInt(p);
    if (y.i < 0 && y.i > INT64_MIN && IntPower(x.i, -y.i, &p) && p != 0 && p > -(int64_t(1) << 53) &&
        p < (int64_t(1) << 53))
      return a.ReturnDouble(1.0 / double(p));
  }
  double b, p;
  if (int st = a.Number(0, &b)) return st;
  if (int st = a.Number(1, &p)) return st;
  return a.ReturnDouble(std::pow(b, p));
}

}  // namespace

void RegisterMathBuiltins(BuiltinFunction* t) {
  t[BI_pow] = Pow;
  t[BI_sqrt] = Unary<Sqrt>;
  t[BI_log] = Unary<Log>;
  t[BI_log10] = Unary<Log10>;
  t[BI_exp] = Unary<Exp>;
  t[BI_abs] = Abs;
  t[BI_rand] = Rand;
  t[BI_srand] = Srand;
  t[BI_sin] = Unary<Sin>;
  t[BI_cos] = Unary<Cos>;
  t[BI_tan] = Unary<Tan>;
  t[BI_hyp] = Hyp;
  t[BI_modf] = Modf;
  t[BI_sigmoid] = Unary<Sigmoid>;
  t[BI_sinh] = Unary<Sinh>;
  t[BI_cosh] = Unary<Cosh>;
  t[BI_tanh] = Unary<Tanh>;
  t[BI_rad] = Unary<Rad>;
  t[BI_deg] = Unary<Deg>;
  t[BI_asin] = Unary<Asin>;
  t[BI_acos] = Unary<Acos>;
  t[BI_atan] = Atan;
  t[BI_nsn] = [](CArgs& a) { return a.ReturnDouble(NAN); };
  t[BI_inf] = [](CArgs& a) { return a.ReturnDouble(INFINITY); };
  t[BI_ramp] = Ramp;
  t[BI_dice] = Dice;
  t[BI_round] = Round;
  t[BI_ceil] = [](CArgs& a) { return CeilFloor(a, true); };
  t[BI_floor] = [](CArgs& a) { return CeilFloor(a, false); };
  t[BI_sum] = [](CArgs& a) { return Fold(a, 0); };
  t[BI_min] = [](CArgs& a) { return Fold(a, 1); };
  t[BI_max] = [](CArgs& a) { return Fold(a, 2); };
}

}  // namespace vantra
