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

constexpr size_t Count = 1024;

struct Subject {
  const char* name;
  double (*ours)(double, double);
  double (*glibc)(double, double);
  double low, high;          // the inputs: uniform in [low, high]
  double low2 = 0, high2 = 0;
  double goal = 1.5;
};

// A float function of one or two float arguments, ours and glibc's, on the
// inputs converted to float.
#define RT_FLOAT_1(f, low, high) \
  {#f, [](double x, double) { return double(rt::f(float(x))); }, [](double x, double) { return double(::f(float(x))); }, low, high}
#define RT_FLOAT_2(f, low, high, low2, high2)                                                     \
  {#f, [](double x, double y) { return double(rt::f(float(x), float(y))); },                     \
   [](double x, double y) { return double(::f(float(x), float(y))); }, low, high, low2, high2}

std::vector<Subject>& subjects() {
  static std::vector<Subject> list = {
      {"sqrt", [](double x, double) { return rt::sqrt(x); }, [](double x, double) { return ::sqrt(x); }, 0, 1e6, 0, 0, 1.0},
      {"exp", [](double x, double) { return rt::exp(x); }, [](double x, double) { return ::exp(x); }, -700, 700, 0, 0, 1.0},
      {"log", [](double x, double) { return rt::log(x); }, [](double x, double) { return ::log(x); }, 1e-10, 1e10, 0, 0, 1.0},
      {"sin", [](double x, double) { return rt::sin(x); }, [](double x, double) { return ::sin(x); }, -10, 10, 0, 0, 1.0},
      {"cos", [](double x, double) { return rt::cos(x); }, [](double x, double) { return ::cos(x); }, -10, 10, 0, 0, 1.0},
      {"pow", [](double x, double y) { return rt::pow(x, y); }, [](double x, double y) { return ::pow(x, y); }, 0.01, 100, -10, 10, 1.0},
      {"tan", [](double x, double) { return rt::tan(x); }, [](double x, double) { return ::tan(x); }, -10, 10},
      {"exp2", [](double x, double) { return rt::exp2(x); }, [](double x, double) { return ::exp2(x); }, -1000, 1000},
      {"expm1", [](double x, double) { return rt::expm1(x); }, [](double x, double) { return ::expm1(x); }, -2, 2},
      {"log2", [](double x, double) { return rt::log2(x); }, [](double x, double) { return ::log2(x); }, 1e-10, 1e10},
      {"log10", [](double x, double) { return rt::log10(x); }, [](double x, double) { return ::log10(x); }, 1e-10, 1e10},
      {"log1p", [](double x, double) { return rt::log1p(x); }, [](double x, double) { return ::log1p(x); }, -0.5, 10},
      {"expf", [](double x, double) { return double(rt::expf(float(x))); }, [](double x, double) { return double(::expf(float(x))); }, -80, 80},
      {"logf", [](double x, double) { return double(rt::logf(float(x))); }, [](double x, double) { return double(::logf(float(x))); }, 1e-10, 1e10},
      {"sinf", [](double x, double) { return double(rt::sinf(float(x))); }, [](double x, double) { return double(::sinf(float(x))); }, -10, 10},
      {"powf", [](double x, double y) { return double(rt::powf(float(x), float(y))); }, [](double x, double y) { return double(::powf(float(x), float(y))); }, 0.01, 100, -10, 10},
      {"floor", [](double x, double) { return rt::floor(x); }, [](double x, double) { return ::floor(x); }, -1e6, 1e6},
      {"rint", [](double x, double) { return rt::rint(x); }, [](double x, double) { return ::rint(x); }, -1e6, 1e6},
      {"fmod", [](double x, double y) { return rt::fmod(x, y); }, [](double x, double y) { return ::fmod(x, y); }, -1e6, 1e6, 0.5, 100},
      {"fma", [](double x, double y) { return rt::fma(x, y, x); }, [](double x, double y) { return ::fma(x, y, x); }, -1e6, 1e6, -1e6, 1e6},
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

struct Inputs {
  std::vector<double> x, y;
};

Inputs inputs_of(const Subject& s) {
  Inputs in;
  uint64_t state = 0x9e3779b97f4a7c15ull;
  auto uniform = [&](double low, double high) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return low + (high - low) * double(state >> 11) * 0x1p-53;
  };
  for (size_t i = 0; i < Count; i++) {
    in.x.push_back(uniform(s.low, s.high));
    in.y.push_back(uniform(s.low2, s.high2));
  }
  return in;
}

// Per call, over the table of inputs: the calls are independent, so this is
// the throughput of a loop of them, as an application's loop sees it.
void run(benchmark::State& state, const Subject& s, bool ours) {
  const Inputs in = inputs_of(s);
  double (*f)(double, double) = ours ? s.ours : s.glibc;
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < Count; i++) sum += f(in.x[i], in.y[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Count));
}

const bool Registered = [] {
  for (const Subject& s : subjects()) {
    benchmark::RegisterBenchmark((std::string("BM_math_") + s.name + "_ours").c_str(), [&s](benchmark::State& st) { run(st, s, true); });
    benchmark::RegisterBenchmark((std::string("BM_math_") + s.name + "_glibc").c_str(), [&s](benchmark::State& st) { run(st, s, false); });
  }
  return true;
}();

void PrintRatios(const bench::Times& results) {
  printf("\nmath: ns per call, ours and glibc's libm, ours / glibc (goal)\n");
  for (const Subject& s : subjects()) {
    auto ours = results.find(std::string("BM_math_") + s.name + "_ours");
    auto glibc = results.find(std::string("BM_math_") + s.name + "_glibc");
    if (ours == results.end() || glibc == results.end()) continue;
    double ratio = ours->second / glibc->second;
    printf("math: %-11s ours %7.2f  glibc %7.2f  ratio %5.2f (%.1f)%s\n", s.name, ours->second / Count,
           glibc->second / Count, ratio, s.goal, ratio > s.goal ? "  MISS" : "");
  }
}

const bool SummaryAdded = bench::AddSummary(PrintRatios);

}  // namespace
