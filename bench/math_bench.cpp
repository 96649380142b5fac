// The math library against the host's glibc libm, function by function, on
// the same inputs in one run: the time per call of each, and ours / glibc's
// with the goal (1.0 for exp, log, sin, cos, pow and sqrt, 1.5 for the rest),
// each miss marked.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "tests/host_compat.h"
#include "libc/math/erf.h"
#include "libc/math/exp.h"
#include "libc/math/fma.h"
#include "libc/math/gamma.h"
#include "libc/math/hyperbolic.h"
#include "libc/math/inverse_trig.h"
#include "libc/math/log.h"
#include "libc/math/manipulate.h"
#include "libc/math/min_max.h"
#include "libc/math/pow.h"
#include "libc/math/remainder.h"
#include "libc/math/roots.h"
#include "libc/math/rounding.h"
#include "libc/math/sqrt.h"
#include "libc/math/trig.h"

namespace {

// The number of argument pairs in a table, and so the number of calls in one benchmark iteration.
// PrintRatios divides by it to get back to the time of one call.
constexpr size_t Count = 1024;

// One row of the comparison. Rows are filled by position, so reordering the members would silently
// change the meaning of the numbers in the table below.
struct Subject {
  const char* name;
  // Both sides share one signature so that a single loop can time every function. One-argument
  // functions ignore the second value, and integer or float results are converted to double, at
  // the same cost on both sides.
  double (*ours)(double, double);
  double (*glibc)(double, double);
  double low, high;          // the inputs: uniform in [low, high]
  // The range of y. Left at 0 for one-argument functions, which makes every y exactly 0.
  double low2 = 0, high2 = 0;
  // The largest accepted ratio of our time to glibc's; rows that give no goal get this one.
  double goal = 1.5;
};

// One argument (y unused) or two; the calls with an output argument or an
// integer result are wrapped alike for both sides.
#define RT_BENCH_1(name, low, high, goal) \
  {#name, [](double x, double) { return double(rt::name(x)); }, [](double x, double) { return double(::name(x)); }, low, high, 0, 0, goal}
// Takes no goal, so its rows keep the default of 1.5. That is why pow, whose goal is 1.0, is
// written out in full below.
#define RT_BENCH_2(name, low, high, low2, high2) \
  {#name, [](double x, double y) { return double(rt::name(x, y)); }, [](double x, double y) { return double(::name(x, y)); }, low, high, low2, high2}
// A float function of one or two float arguments, ours and glibc's, on the
// inputs converted to float.
#define RT_FLOAT_1(f, low, high) \
  {#f, [](double x, double) { return double(rt::f(float(x))); }, [](double x, double) { return double(::f(float(x))); }, low, high}
// Narrowing the arguments to float happens inside the timed call, for ours and glibc's alike, so
// it adds the same work to both and draws their ratio slightly towards 1.
#define RT_FLOAT_2(f, low, high, low2, high2)                                                     \
  {#f, [](double x, double y) { return double(rt::f(float(x), float(y))); },                     \
   [](double x, double y) { return double(::f(float(x), float(y))); }, low, high, low2, high2}

// The registered benchmarks hold references to these elements, so nothing may be added or removed
// once registration has begun: a reallocation would leave them dangling.
std::vector<Subject>& subjects() {
  // The ranges keep to ordinary arguments, so that the times are not those of error or overflow
  // paths: exp stops at 700, short of the overflow near 709.8, asin stays within -1 to 1, acosh
  // starts at 1, and fmod's divisor starts at 0.5 and so is never zero. A new row should be given
  // its range with the same care.
  static std::vector<Subject> list = {
      RT_BENCH_1(sqrt, 0, 1e6, 1.0),
      RT_BENCH_1(exp, -700, 700, 1.0),
      RT_BENCH_1(log, 1e-10, 1e10, 1.0),
      RT_BENCH_1(sin, -10, 10, 1.0),
      RT_BENCH_1(cos, -10, 10, 1.0),
      {"pow", [](double x, double y) { return rt::pow(x, y); }, [](double x, double y) { return ::pow(x, y); }, 0.01, 100, -10, 10, 1.0},
      RT_BENCH_1(tan, -10, 10, 1.5),
      RT_BENCH_1(exp2, -1000, 1000, 1.5),
      RT_BENCH_1(expm1, -2, 2, 1.5),
      RT_BENCH_1(log2, 1e-10, 1e10, 1.5),
      RT_BENCH_1(log10, 1e-10, 1e10, 1.5),
      RT_BENCH_1(log1p, -0.5, 10, 1.5),
      RT_BENCH_1(asin, -1, 1, 1.5),
      RT_BENCH_1(acos, -1, 1, 1.5),
      RT_BENCH_1(atan, -20, 20, 1.5),
      RT_BENCH_2(atan2, -10, 10, -10, 10),
      RT_BENCH_1(sinh, -20, 20, 1.5),
      RT_BENCH_1(cosh, -20, 20, 1.5),
      RT_BENCH_1(tanh, -5, 5, 1.5),
      RT_BENCH_1(asinh, -1e3, 1e3, 1.5),
      RT_BENCH_1(acosh, 1, 1e3, 1.5),
      RT_BENCH_1(atanh, -0.99, 0.99, 1.5),
      RT_BENCH_1(erf, -4, 4, 1.5),
      RT_BENCH_1(erfc, -4, 20, 1.5),
      RT_BENCH_1(tgamma, 0.1, 30, 1.5),
      RT_BENCH_1(lgamma, 0.1, 1e3, 1.5),
      RT_BENCH_1(cbrt, -1e6, 1e6, 1.5),
      RT_BENCH_2(hypot, -1e6, 1e6, -1e6, 1e6),
      RT_BENCH_2(fmod, -1e6, 1e6, 0.5, 100),
      RT_BENCH_2(remainder, -1e6, 1e6, 0.5, 100),
      {"remquo", [](double x, double y) { int q; return rt::remquo(x, y, &q) + q; }, [](double x, double y) { int q; return ::remquo(x, y, &q) + q; }, -1e6, 1e6, 0.5, 100},
      {"ldexp", [](double x, double y) { return rt::ldexp(x, int(y)); }, [](double x, double y) { return ::ldexp(x, int(y)); }, -1e6, 1e6, -100, 100},
      {"scalbn", [](double x, double y) { return rt::scalbn(x, int(y)); }, [](double x, double y) { return ::scalbn(x, int(y)); }, -1e6, 1e6, -100, 100},
      {"scalbln", [](double x, double y) { return rt::scalbln(x, long(y)); }, [](double x, double y) { return ::scalbln(x, long(y)); }, -1e6, 1e6, -100, 100},
      {"frexp", [](double x, double) { int e; return rt::frexp(x, &e) + e; }, [](double x, double) { int e; return ::frexp(x, &e) + e; }, -1e6, 1e6},
      {"modf", [](double x, double) { double i; return rt::modf(x, &i) + i; }, [](double x, double) { double i; return ::modf(x, &i) + i; }, -1e6, 1e6},
      RT_BENCH_1(ilogb, -1e6, 1e6, 1.5),
      RT_BENCH_1(logb, -1e6, 1e6, 1.5),
      RT_BENCH_2(nextafter, -1e6, 1e6, -1e6, 1e6),
      {"nexttoward", [](double x, double y) { return rt::nexttoward(x, y); }, [](double x, double y) { return ::nexttoward(x, (long double)y); }, -1e6, 1e6, -1e6, 1e6},
      RT_BENCH_2(copysign, -1e6, 1e6, -1, 1),
      RT_BENCH_1(fabs, -1e6, 1e6, 1.5),
      RT_BENCH_2(fmin, -1e6, 1e6, -1e6, 1e6),
      RT_BENCH_2(fmax, -1e6, 1e6, -1e6, 1e6),
      RT_BENCH_2(fdim, -1e6, 1e6, -1e6, 1e6),
      RT_BENCH_1(floor, -1e6, 1e6, 1.5),
      RT_BENCH_1(ceil, -1e6, 1e6, 1.5),
      RT_BENCH_1(trunc, -1e6, 1e6, 1.5),
      RT_BENCH_1(round, -1e6, 1e6, 1.5),
      RT_BENCH_1(lround, -1e6, 1e6, 1.5),
      RT_BENCH_1(llround, -1e6, 1e6, 1.5),
      RT_BENCH_1(rint, -1e6, 1e6, 1.5),
      RT_BENCH_1(lrint, -1e6, 1e6, 1.5),
      RT_BENCH_1(llrint, -1e6, 1e6, 1.5),
      RT_BENCH_1(nearbyint, -1e6, 1e6, 1.5),
      {"fma", [](double x, double y) { return rt::fma(x, y, x); }, [](double x, double y) { return ::fma(x, y, x); }, -1e6, 1e6, -1e6, 1e6},
      RT_BENCH_1(expf, -80, 80, 1.5),
      RT_BENCH_1(logf, 1e-10, 1e10, 1.5),
      RT_BENCH_1(sinf, -10, 10, 1.5),
      {"powf", [](double x, double y) { return double(rt::powf(float(x), float(y))); }, [](double x, double y) { return double(::powf(float(x), float(y))); }, 0.01, 100, -10, 10},
      RT_FLOAT_1(cosf, -10, 10),
      RT_FLOAT_1(tanf, -10, 10),
      RT_FLOAT_1(exp2f, -120, 120),
      RT_FLOAT_1(log2f, 1e-10, 1e10),
      RT_FLOAT_1(log10f, 1e-10, 1e10),
      RT_FLOAT_1(sqrtf, 0, 1e6),
      RT_FLOAT_1(expm1f, -2, 2),
      RT_FLOAT_1(log1pf, -0.5, 10),
      RT_FLOAT_1(cbrtf, -1e6, 1e6),
      RT_FLOAT_1(asinf, -1, 1),
      RT_FLOAT_1(acosf, -1, 1),
      RT_FLOAT_1(atanf, -10, 10),
      RT_FLOAT_1(sinhf, -10, 10),
      RT_FLOAT_1(coshf, -10, 10),
      RT_FLOAT_1(tanhf, -10, 10),
      RT_FLOAT_1(asinhf, -10, 10),
      RT_FLOAT_1(acoshf, 1, 100),
      RT_FLOAT_1(atanhf, -0.99, 0.99),
      RT_FLOAT_1(erff, -4, 4),
      RT_FLOAT_1(erfcf, -4, 10),
      RT_FLOAT_1(lgammaf, -10, 30),
      RT_FLOAT_1(tgammaf, 0.1, 30),
      RT_FLOAT_1(ceilf, -1e6, 1e6),
      RT_FLOAT_1(floorf, -1e6, 1e6),
      RT_FLOAT_1(truncf, -1e6, 1e6),
      RT_FLOAT_1(roundf, -1e6, 1e6),
      RT_FLOAT_1(rintf, -1e6, 1e6),
      RT_FLOAT_1(nearbyintf, -1e6, 1e6),
      RT_FLOAT_1(lroundf, -1e6, 1e6),
      RT_FLOAT_1(llroundf, -1e6, 1e6),
      RT_FLOAT_1(lrintf, -1e6, 1e6),
      RT_FLOAT_1(llrintf, -1e6, 1e6),
      RT_FLOAT_1(fabsf, -1e6, 1e6),
      RT_FLOAT_1(logbf, -1e6, 1e6),
      RT_FLOAT_1(ilogbf, -1e6, 1e6),
      {"frexpf", [](double x, double) { int e; return double(rt::frexpf(float(x), &e)) + e; },
       [](double x, double) { int e; return double(::frexpf(float(x), &e)) + e; }, -1e6, 1e6},
      {"modff", [](double x, double) { float i; return double(rt::modff(float(x), &i)) + i; },
       [](double x, double) { float i; return double(::modff(float(x), &i)) + i; }, -1e6, 1e6},
      {"ldexpf", [](double x, double y) { return double(rt::ldexpf(float(x), int(y))); },
       [](double x, double y) { return double(::ldexpf(float(x), int(y))); }, -1e6, 1e6, -20, 20},
      {"scalbnf", [](double x, double y) { return double(rt::scalbnf(float(x), int(y))); },
       [](double x, double y) { return double(::scalbnf(float(x), int(y))); }, -1e6, 1e6, -20, 20},
      {"scalblnf", [](double x, double y) { return double(rt::scalblnf(float(x), long(y))); },
       [](double x, double y) { return double(::scalblnf(float(x), long(y))); }, -1e6, 1e6, -20, 20},
      {"nanf", [](double, double) { return double(rt::nanf("")); }, [](double, double) { return double(::nanf("")); }, 0, 1},
      RT_FLOAT_2(atan2f, -10, 10, -10, 10),
      RT_FLOAT_2(hypotf, -1e6, 1e6, -1e6, 1e6),
      RT_FLOAT_2(fmodf, -1e6, 1e6, 0.5, 100),
      RT_FLOAT_2(remainderf, -1e6, 1e6, 0.5, 100),
      RT_FLOAT_2(fdimf, -1e6, 1e6, -1e6, 1e6),
      RT_FLOAT_2(fminf, -1e6, 1e6, -1e6, 1e6),
      RT_FLOAT_2(fmaxf, -1e6, 1e6, -1e6, 1e6),
      RT_FLOAT_2(copysignf, -1e6, 1e6, -1e6, 1e6),
      RT_FLOAT_2(nextafterf, -1e6, 1e6, -1e6, 1e6),
      {"nexttowardf", [](double x, double y) { return double(rt::nexttowardf(float(x), y)); },
       [](double x, double y) { return double(::nexttowardf(float(x), y)); }, -1e6, 1e6, -1e6, 1e6},
      {"remquof", [](double x, double y) { int q; return double(rt::remquof(float(x), float(y), &q)) + q; },
       [](double x, double y) { int q; return double(::remquof(float(x), float(y), &q)) + q; }, -1e6, 1e6, 0.5, 100},
      {"fma-nounit", [](double x, double y) { return rt::fma_without_unit(x, y, x); }, [](double x, double y) { return ::fma(x, y, x); }, -1e6, 1e6, -1e6, 1e6},
      {"fmaf", [](double x, double y) { return double(rt::fmaf(float(x), float(y), float(x))); },
       [](double x, double y) { return double(::fmaf(float(x), float(y), float(x))); }, -1e6, 1e6, -1e6, 1e6},
  };
  return list;
}

#undef RT_BENCH_1
#undef RT_BENCH_2

// Parallel tables: x[i] and y[i] are the arguments of one call, and both hold Count values.
struct Inputs {
  std::vector<double> x, y;
};

// Draws the argument table of one subject. The result depends on nothing but the four range
// limits.
Inputs inputs_of(const Subject& s) {
  Inputs in;
  // The generator starts from the same state on each call. Ours and glibc's runs build their
  // tables separately, and this is what makes the two tables identical.
  uint64_t state = 0x9e3779b97f4a7c15ull;
  auto uniform = [&](double low, double high) {
    // A linear congruential step modulo 2^64; the wrap of the unsigned arithmetic is part of the
    // method.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor 2^-53
    // brings them into [0, 1). The low bits of such a generator repeat quickly and are dropped. A
    // state of 2^63 gives 2^52 after the shift, then 0.5, so the range -10 to 10 yields 0.
    return low + (high - low) * double(state >> 11) * 0x1p-53;
  };
  for (size_t i = 0; i < Count; i++) {
    in.x.push_back(uniform(s.low, s.high));
    // y is drawn even where it is unused, so the sequence advances two steps per pair for each
    // subject. Functions with the same x range therefore see the same x values, whether they take
    // one argument or two.
    in.y.push_back(uniform(s.low2, s.high2));
  }
  return in;
}

// Per call, over the table of inputs: the calls are independent, so this is
// the throughput of a loop of them, as an application's loop sees it.
void run(benchmark::State& state, const Subject& s, bool ours) {
  // Built before the timed loop, so drawing the inputs costs the measurement nothing.
  const Inputs in = inputs_of(s);
  // Chosen once, outside the loop. Both sides are then called through the same kind of pointer and
  // pay the same overhead, which weighs most on the cheapest functions, such as fabs.
  double (*f)(double, double) = ours ? s.ours : s.glibc;
  for (auto _ : state) {
    // Adding up the results makes each call's value needed. The additions form a chain, but no
    // call waits for the sum, so the calls can still overlap.
    double sum = 0;
    for (size_t i = 0; i < Count; i++) sum += f(in.x[i], in.y[i]);
    // Without a use of the sum the compiler could remove the whole inner loop.
    benchmark::DoNotOptimize(sum);
  }
  // Makes the library's items per second a rate of calls. The reported time still covers a whole
  // iteration of Count calls.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Count));
}

// Runs before main, so the benchmarks exist when the library starts. Each subject gets two, told
// apart by the suffix of the name.
const bool Registered = [] {
  for (const Subject& s : subjects()) {
    // The lambda runs long after this loop has ended. Capturing s by reference still works because
    // s refers to an element of the static list, not to a copy local to the loop.
    benchmark::RegisterBenchmark((std::string("BM_math_") + s.name + "_ours").c_str(), [&s](benchmark::State& st) { run(st, s, true); });
    benchmark::RegisterBenchmark((std::string("BM_math_") + s.name + "_glibc").c_str(), [&s](benchmark::State& st) { run(st, s, false); });
  }
  return true;
}();

void PrintRatios(const bench::Times& results) {
  printf("\nmath: ns per call, ours and glibc's libm, ours / glibc (goal)\n");
  for (const Subject& s : subjects()) {
    // The key has to be spelled exactly as in the registration above; a mismatch would not fail
    // but drop the row from the output.
    auto ours = results.find(std::string("BM_math_") + s.name + "_ours");
    auto glibc = results.find(std::string("BM_math_") + s.name + "_glibc");
    // A subject is printed only when both sides were measured, so a filtered run shows just its
    // complete pairs.
    if (ours == results.end() || glibc == results.end()) continue;
    // Both times cover Count calls, so the factor cancels and the ratio needs no division by it.
    double ratio = ours->second / glibc->second;
    // An iteration of 10240 ns is printed as 10.00 ns per call. The mark compares the unrounded
    // ratio, so 1.503 against a goal of 1.5 shows as 1.50 and is still a miss. The name column is
    // 11 wide, the length of nexttowardf, the longest name in the table.
    printf("math: %-11s ours %7.2f  glibc %7.2f  ratio %5.2f (%.1f)%s\n", s.name, ours->second / Count,
           glibc->second / Count, ratio, s.goal, ratio > s.goal ? "  MISS" : "");
  }
}

// Only the initializer matters: it registers PrintRatios before main, and the value is not read
// here.
const bool SummaryAdded = bench::AddSummary(PrintRatios);

}  // namespace
