/*
 * Builds the table of functions under test, each entry pairing the library's double and float
 * forms with an MPFR oracle, error bounds and a recipe for inputs. One-argument and two-argument
 * functions are brought to a single two-argument signature, so that the accuracy test can call
 * them all alike. Hard cases come from small generators, which are stored as callables and run
 * when a sample is drawn. The test draws from an entry's ranges in rotation, so the number and
 * order of ranges decide how the random inputs are spread.
 */
#include "math/accuracy_functions.h"

#include "host_compat.h"
#include "libc/math/exp.h"
#include "libc/math/log.h"
#include "libc/math/pow.h"
#include "libc/math/trig.h"
#include "libc/math/roots.h"
#include "libc/math/inverse_trig.h"
#include "libc/math/hyperbolic.h"
#include "libc/math/erf.h"
#include "libc/math/gamma.h"
#include "libc/math/lgamma_zeros_tables.h"
#include "libc/math/sqrt.h"

namespace rt_test {

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// One-argument functions: the library's double and float forms, the host's
// double form and MPFR's.
MathFunction unary(const char* name, double (*ours)(double), float (*ours_float)(float), double (*host)(double),
                   int (*oracle)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), std::vector<Range> ranges,
                   std::function<Pairs()> hard) {
  MathFunction f;
  f.name = name;
  f.arity = 1;
  f.ours = [ours](double x, double) { return ours(x); };
  // A null pointer must leave the member empty, since the test skips the float check on an empty
  // ours_float; a lambda around null would look like a function to call. host is wrapped without
  // that test, so callers pass a real one.
  if (ours_float) f.ours_float = [ours_float](float x, float) { return ours_float(x); };
  f.host = [host](double x, double) { return host(x); };
  f.oracle = [oracle](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr) { return oracle(r, a, MPFR_RNDN); };
  f.ranges = std::move(ranges);
  f.hard_cases = std::move(hard);
  return f;
}

// Each value and its neighbours, a few ulps either side.
Pairs around(std::vector<double> centres, int ulps = 3) {
  Pairs result;
  for (double c : centres) {
    // Steps down ulps times, then takes 2 * ulps + 1 values on the way up: 3 gives seven, the
    // centre fourth. The steps are double ulps, so the float check, which narrows each input,
    // mostly meets the same float again. Above the largest double the walk stays at infinity.
    double x = c;
    for (int i = 0; i < ulps; i++) x = std::nextafter(x, -INFINITY);
    for (int i = 0; i < 2 * ulps + 1; i++, x = std::nextafter(x, INFINITY)) result.push_back({x, 0});
  }
  return result;
}

Pairs integers(int low, int high) {
  Pairs result;
  for (int i = low; i <= high; i++) result.push_back({double(i), 0});
  return result;
}

Pairs join(Pairs a, const Pairs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<MathFunction> exponentials() {
  // The centres are mostly edges of the result's format. For exp2, 1024 overflows double, -1022
  // gives the smallest normal, -1074 the smallest subnormal and -1075 half of it; 128, -126, -149
  // and -150 are the same edges for float. The exp list holds natural logarithms of such edges,
  // and 0x1p-54 is small enough for exp to round to 1.
  const Range everywhere{-1100, 1100, true, true}, moderate{-745.2, 709.8}, small{-1, 1}, tiny{-60, 0, true, true};
  return {
      unary("exp", rt::exp, rt::expf, ::exp, mpfr_exp, {moderate, small, tiny, everywhere},
            [] { return join(around({709.782712893384, -708.3964185322641, -745.1332191019411, 88.72283935546875, -87.33654022216797, -103.97, 0x1p-54}), integers(-750, 712)); }),
      unary("exp2", rt::exp2, rt::exp2f, ::exp2, mpfr_exp2, {{-1080, 1025}, small, tiny, everywhere},
            [] { return join(around({1024, -1022, -1074, -1075, 128, -126, -149, -150}), integers(-1080, 1025)); }),
      unary("expm1", rt::expm1, rt::expm1f, ::expm1, mpfr_expm1, {{-40, 709.8}, small, {-0.3, 0.3}, tiny, everywhere},
            [] { return join(around({0.25, -0.25, 709.782712893384, -40, 0x1p-54, -0x1p-54, 88.72283935546875}), integers(-50, 50)); }),
  };
}

// Powers of the base and their neighbours: exact results and the
// cancellation around 1.
Pairs powers(double base, int low, int high) {
  std::vector<double> centres;
  // 1000 gives log10 the exact result 3, which the double check wants with no error at all, and
  // its two neighbours on each side fall just off it.
  for (int i = low; i <= high; i++) centres.push_back(std::pow(base, i));
  return around(centres, 2);
}

MathFunction sqrt_function() {
  MathFunction f = unary("sqrt", rt::sqrt, rt::sqrtf, ::sqrt, mpfr_sqrt, {{-1074, 1024, true}, {0, 100}, {-1, 1}}, [] { return powers(4, -537, 511); });
  f.bound = 0.5;  // correctly rounded
  return f;
}

std::vector<MathFunction> logarithms() {
  const Range positive{-1074, 1024, true}, near_one{0.99, 1.01}, moderate{0, 100}, unit{0.5, 2};
  const Range signed_small{-60, 0, true, true}, above_minus_one{-1, 1};
  return {
      unary("log", rt::log, rt::logf, ::log, mpfr_log, {positive, near_one, moderate, unit, {-1, 1, false, true}},
            [] { return join(powers(2, -1074, 1023), around({1, 0x1p-1022, 10, 0.1})); }),
      unary("log2", rt::log2, rt::log2f, ::log2, mpfr_log2, {positive, near_one, moderate, unit},
            [] { return join(powers(2, -1074, 1023), powers(10, -20, 20)); }),
      unary("log10", rt::log10, rt::log10f, ::log10, mpfr_log10, {positive, near_one, moderate, unit},
            [] { return join(powers(10, -300, 300), powers(2, -60, 60)); }),
      unary("log1p", rt::log1p, rt::log1pf, ::log1p, mpfr_log1p, {signed_small, above_minus_one, positive, {-1, -0.9}},
            [] { return join(around({-1, -0.5, 0x1p-9, -0x1p-9, 1, 0x1p-54}), integers(-2, 100)); }),
  };
}

// Near multiples of pi/2, where the reduction cancels: k pi/2 rounded, and
// the double nearest a multiple of pi/2 of all (Kahan and McDonald's).
Pairs trig_cases() {
  std::vector<double> centres;
  // Rounding puts these beside the true multiples: for k = 2 the centre is 3.141592653589793,
  // whose sine is about 1.2e-16, so nearly all leading bits cancel in the reduction. The next loop
  // scales pi/2 up in steps of 2^17, as far as 2^1003, to reach large arguments.
  for (int k = -200; k <= 200; k++) centres.push_back(k * 1.5707963267948966);
  for (int k = 1; k < 60; k++) centres.push_back(std::ldexp(1.5707963267948966, k * 17));
  centres.insert(centres.end(), {0x1.921fb54442d18p-1, 0x1p20, 0x1p20 - 1, 0x1.fffffffffffffp1023, 0x1.6ac5b262ca1ffp+849,
                                 0x1.9f9e19f1adc3cp+852, 0x1p-26, 0x1p-27, 22.0, 355.0, 103993.0});
  return around(centres, 2);
}

std::vector<MathFunction> trigonometric() {
  const Range everywhere{-1074, 1024, true, true}, small{-4, 4}, medium{-1e6, 1e6}, huge{20, 1024, true, true};
  return {
      unary("sin", rt::sin, rt::sinf, ::sin, mpfr_sin, {small, medium, huge, everywhere}, trig_cases),
      unary("cos", rt::cos, rt::cosf, ::cos, mpfr_cos, {small, medium, huge, everywhere}, trig_cases),
      unary("tan", rt::tan, rt::tanf, ::tan, mpfr_tan, {small, medium, huge, everywhere}, trig_cases),
  };
}

MathFunction binary(const char* name, double (*ours)(double, double), float (*ours_float)(float, float),
                    int (*oracle)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), std::vector<Range> first,
                    std::vector<Range> second, std::function<Pairs()> hard) {
  // host stays unset: it serves the exhaustive pass, which runs for one-argument functions only.
  // Floats may be 1 ulp off here. The test picks from first and second with the same counter, so
  // lists of equal length are paired entry by entry, while hypot's 2 and 3 ranges meet in all 6
  // combinations.
  MathFunction f;
  f.name = name;
  f.arity = 2;
  f.ours = ours;
  f.ours_float = ours_float;
  f.oracle = [oracle](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { return oracle(r, a, b, MPFR_RNDN); };
  f.ranges = std::move(first);
  f.second_ranges = std::move(second);
  f.hard_cases = std::move(hard);
  f.float_bound = 1.0;
  return f;
}

// A tenth of the sample: MPFR takes ten times longer over these.
MathFunction slow(MathFunction f) {
  // A sample of 1000000 becomes 100000. Special values and hard cases count towards it but are not
  // dropped.
  f.share = 0.1;
  return f;
}

// Within 1 ulp for float too.
MathFunction loose(MathFunction f) {
  f.float_bound = 1.0;
  return f;
}

// |lgamma|: MPFR's lgamma gives the sign apart.
int mpfr_lngamma_abs(mpfr_ptr r, mpfr_srcptr a, mpfr_rnd_t mode) {
  int sign;
  return mpfr_lgamma(r, &sign, a, mode);
}

Pairs gamma_cases() {
  // Zero and the negative integers are poles, and positive ones give factorials, as 24 for 5.
  // tgamma overflows double at about 171.624; lgamma does so between 2.5563e305 and 1e306.
  Pairs c = join(integers(-5, 175), around({0.5, 1.5, 2.5, -0.5, -1.5, 171.62437695630272, -184, 12, 0x1p-54, 0x1p60, 2.5563e305, 1e306}));
  for (int k = -30; k < 0; k++) c.push_back({k + 0.5, 0}), c.push_back({std::nextafter(double(k), 0.0), 0});
  return c;
}

// Below zero the reflection cancels near lgamma's zeros (two between each
// pair of negative integers from -2 on, closing in on them): each zero and
// its neighbours, and the ends of the stretch around it that its own series
// serves.
Pairs lgamma_zero_cases() {
  std::vector<double> centres;
  for (int i = 0; i < rt::LgammaZeroCount; i++) {
    const double* row = rt::LgammaZeros + rt::LgammaZeroRows[i];
    // row[0] is taken as the middle and row[3] as the half-width of the stretch: 0.99 stays inside
    // and 1.01 falls just outside, so both sides of the switch are tried. Seven centres of seven
    // values make 49 inputs for each zero.
    for (double f : {0.0, 0.5, -0.5, 0.99, -0.99, 1.01, -1.01}) centres.push_back(row[0] + f * row[3]);
  }
  return around(centres, 3);
}

MathFunction negative_lgamma() {
  MathFunction f = loose(unary("lgamma<0", rt::lgamma, rt::lgammaf, ::lgamma, mpfr_lngamma_abs,
                               {{-20, 0}, {-190, 0}, {-60, 8, true, true}}, lgamma_zero_cases));
  f.ranges = {{-20, 0}, {-190, 0}, {-3, -2}, {-1, 0}, {-6, -4}};
  return f;
}

std::vector<MathFunction> others() {
  const Range everywhere{-1074, 1024, true, true}, unit{-1, 1}, moderate{-30, 30}, tiny{-60, 0, true, true};
  const Range beyond_one{0, 1024, true}, near_one{1, 1.01}, wide{-800, 800};
  auto none = [] { return Pairs{}; };
  auto cube_cases = [] {
    Pairs c;
    for (int k = -300; k <= 300; k++) c.push_back({double(k) * k * k, 0});
    return join(c, powers(2, -1074, 1023));
  };
  auto hypot_cases = [] {
    // The pairs 3, 4 and 5, 12 have exact results. The largest and smallest pairs have squares
    // that overflow or vanish although the result, 1.414 times 2^1023 for the first, is still in
    // range. An infinity beats a NaN in the other argument.
    Pairs c{{3, 4}, {5, 12}, {0x1p1023, 0x1p1023}, {0x1p-1074, 0x1p-1074}, {1e308, 1e308}, {1, 0x1p-60}, {INFINITY, NAN}, {NAN, -INFINITY}};
    for (int k = 1; k < 200; k++) c.push_back({double(k), double(k + 1)});
    return c;
  };
  auto atan2_cases = [] {
    Pairs c;
    for (double y : rt_test::special_doubles())
      for (double x : std::vector<double>{0.0, -0.0, 1.0, -1.0, INFINITY, -INFINITY, 0x1p-1074, -0x1p1023}) c.push_back({y, x});
    return c;
  };
  auto unit_cases = [] { return around({1, -1, 0.5, -0.5, 0x1p-27, 0.9999999999999999, 0x1p-1074}); };
  return {
      loose(unary("cbrt", rt::cbrt, rt::cbrtf, ::cbrt, mpfr_cbrt, {everywhere, moderate, tiny}, cube_cases)),
      binary("hypot", rt::hypot, rt::hypotf, mpfr_hypot, {everywhere, moderate}, {everywhere, moderate, tiny}, hypot_cases),
      loose(unary("atan", rt::atan, rt::atanf, ::atan, mpfr_atan, {everywhere, moderate, unit, tiny}, [] { return around({1, -1, 0x1p60, 0x1p-27, 1.0 / 32}); })),
      binary("atan2", rt::atan2, rt::atan2f, mpfr_atan2, {everywhere, moderate, unit}, {everywhere, moderate, unit}, atan2_cases),
      loose(unary("asin", rt::asin, rt::asinf, ::asin, mpfr_asin, {unit, {0.9, 1}, tiny}, unit_cases)),
      loose(unary("acos", rt::acos, rt::acosf, ::acos, mpfr_acos, {unit, {0.9, 1}, {-1, -0.9}, tiny}, unit_cases)),
      loose(unary("sinh", rt::sinh, rt::sinhf, ::sinh, mpfr_sinh, {unit, moderate, wide, tiny, everywhere}, [] { return around({1, -1, 40, 710.4758600739439, 22, 0x1p-26}); })),
      loose(unary("cosh", rt::cosh, rt::coshf, ::cosh, mpfr_cosh, {unit, moderate, wide, tiny, everywhere}, [] { return around({1, -1, 40, 710.4758600739439, 0x1p-27}); })),
      loose(unary("tanh", rt::tanh, rt::tanhf, ::tanh, mpfr_tanh, {unit, moderate, tiny, everywhere}, [] { return around({1, 22, -22, 0x1p-27, 0.55}); })),
      loose(unary("asinh", rt::asinh, rt::asinhf, ::asinh, mpfr_asinh, {unit, moderate, tiny, everywhere}, [] { return around({0x1p28, 0x1p-26, 1, -1}); })),
      loose(unary("acosh", rt::acosh, rt::acoshf, ::acosh, mpfr_acosh, {near_one, beyond_one, {1, 30}}, [] { return around({1, 0x1p28, 2}); })),
      slow(loose(unary("erf", rt::erf, rt::erff, ::erf, mpfr_erf, {unit, {-7, 7}, tiny}, [] { return around({1, -1, 6, 0.5, 1.5, 2.25, 3.5, 12, 1e300, -1e300}); }))),
      slow(loose(unary("erfc", rt::erfc, rt::erfcf, ::erfc, mpfr_erfc, {unit, {-7, 28}, {1, 6}, {6, 28}, tiny}, [] { return around({1, -1, 6, -6, 0.5, -0.5, 0.7, 1.5, 2.25, 3.5, 12, 26.5, 27.2, 27.3, 10.0542, 1e300, -1e300}); }))),
      loose(unary("lgamma", rt::lgamma, rt::lgammaf, ::lgamma, mpfr_lngamma_abs, {{0, 12}, {-1074, 1024, true}, {12, 200}, {0, 3}}, gamma_cases)),
      negative_lgamma(),
      loose(unary("tgamma", rt::tgamma, rt::tgammaf, ::tgamma, mpfr_gamma, {{0, 12}, {0, 172}, {-190, 0}, {-60, 0, true, true}, {-5, 5}}, gamma_cases)),
      loose(unary("atanh", rt::atanh, rt::atanhf, ::atanh, mpfr_atanh, {unit, {0.9, 1}, tiny}, unit_cases)),
  };
  (void)none;
}

// Exact results: squares to the power one half, powers of two and ten,
// small integers to small powers; and the overflow and underflow edges.
Pairs pow_cases() {
  Pairs cases;
  for (int k = 1; k < 3000; k += 7) cases.push_back({double(k) * k, 0.5});
  for (int k = 1; k < 200; k++) cases.push_back({double(k) * k * k, 1.5});
  for (int n = -1074; n <= 1023; n += 3) cases.push_back({2.0, double(n)});
  for (int n = -22; n <= 22; n++) cases.push_back({10.0, double(n)});
  for (int b = 2; b < 40; b++)
    for (int n = 1; n < 12; n++) cases.push_back({double(b), double(n)}), cases.push_back({-double(b), double(n)});
  // Bases next to 1 with large exponents magnify any error in the logarithm: 1 + 2^-52 to the
  // power 2^53 is about e squared, 7.39. The exponents near 2^53 are even integers, so a negative
  // base gives a positive result; 0.5 with a negative base gives NaN.
  for (double y : {0.5, 1.5, 2.0, 3.0, -1.0, -0.5, 1e10, -1e10, 1e300, 0x1p53, 0x1p53 + 2})
    for (double x : {1 + 0x1p-52, 1 - 0x1p-53, 1 + 0x1p-12, 1 + 0x1p-8, -1 - 0x1p-52, 0.5, 2.0}) cases.push_back({x, y});
  for (auto [x, _] : around({0x1p-1074, 0x1.fffffffffffffp1023, 1.0})) cases.push_back({x, 1e5}), cases.push_back({x, -3.5});
  return cases;
}

MathFunction pow_function() {
  // Built without binary, which would set the float bound to 1; here it keeps the default of
  // MathFunction.
  MathFunction f;
  f.name = "pow";
  f.arity = 2;
  f.ours = [](double x, double y) { return rt::pow(x, y); };
  f.ours_float = [](float x, float y) { return rt::powf(x, y); };
  f.oracle = [](mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) { return mpfr_pow(r, a, b, MPFR_RNDN); };
  // Five ranges on each side, so entry i here is always drawn with entry i of second_ranges: bases
  // from 0.99 to 1.01 meet exponents up to 1100 in size. Adding to one list alone would change the
  // pairing.
  f.ranges = {{-1074, 1024, true}, {0.5, 2}, {0.99, 1.01}, {-100, 100}, {-1074, 1024, true, true}};
  f.second_ranges = {{-20, 11, true, true}, {-100, 100}, {-1100, 1100}, {-4, 4}, {0, 30}};
  f.hard_cases = pow_cases;
  return f;
}

}  // namespace

std::vector<MathFunction> math_functions() {
  // The order here is that of the report. Each family() result lives until its inner loop ends, so
  // its entries can be moved out.
  std::vector<MathFunction> all{sqrt_function()};
  for (auto family : {exponentials, logarithms, trigonometric, others}) {
    for (MathFunction& f : family()) all.push_back(std::move(f));
  }
  all.push_back(pow_function());
  return all;
}

}  // namespace rt_test
